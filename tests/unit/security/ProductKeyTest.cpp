/*
 * Runs CreateProductKey against a scratch registry key and checks the console lines, the exit code
 * and the security written. The fixture puts installer state, registry redirection, the
 * RegSetKeySecurity hook and console capture in place before a test body starts; Run then turns a
 * SilentExit into its exit code, with 0 for a normal return. Tests inject failures through
 * FailCreate or setResult, and the interactive and force flags, together with NotAdministrator,
 * decide whether the run is expected to abort, warn or ask.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/WindowsErrorText.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/SilentExit.h"
#include "InstallLib/ProductKey.h"
#include "testsupport/MessageBoxSeam.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/sites/InstallerStateScope.h"
#include "tests/unit/sites/RegistryRedirect.h"

namespace {

const std::wstring CreatingLine = L"Creating Tandrel registry key";
const std::wstring CreateFailure = L"RegCreateKeyEx() failed: " + WindowsErrorText(ERROR_ACCESS_DENIED);
const std::wstring RunAsAdministrator = L"Try running installer as Administrator.";

// Captures RegSetKeySecurity and can make it fail; makes the process look like a non-administrator.
class KeySecuritySeam
{
public:
    struct SetCall
    {
        SECURITY_INFORMATION information;
        CapturedDescriptor descriptor;
    };

    // The hook is a plain function without a context argument and finds its seam through active.
    // One seam may exist at a time, since the destructor clears the pointer rather than restoring
    // an earlier one.
    KeySecuritySeam() : set_("RegSetKeySecurity", &Set) { active = this; }
    ~KeySecuritySeam() { active = nullptr; }

    std::vector<SetCall> sets;
    LONG setResult = ERROR_SUCCESS;

private:
    // Records the call before deciding its result, so a refused call is in sets too. With
    // setResult at ERROR_SUCCESS the real function runs and the scratch key really gets the
    // descriptor.
    static LONG WINAPI Set(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor)
    {
        active->sets.push_back({information, CapturedDescriptor::Of(descriptor)});
        if (active->setResult != ERROR_SUCCESS)
            return active->setResult;
        return active->set_.Original()(key, information, descriptor);
    }

    static inline KeySecuritySeam* active = nullptr;
    testsupport::ImportHook<decltype(&::RegSetKeySecurity)> set_;
};

// The administrator test fails, so the process counts as a non-administrator.
class NotAdministrator
{
public:
    NotAdministrator() : hook_("OpenProcessToken", &Open) {}

private:
    static BOOL WINAPI Open(HANDLE, DWORD, PHANDLE)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    testsupport::ImportHook<decltype(&::OpenProcessToken)> hook_;
};

// Reads the list of the machine's own HKLM\SOFTWARE key, so the expectation follows that key
// instead of a fixed list. READ_CONTROL is the right that reading a DACL needs. The buffer offers
// 0x32000 (204800) bytes at once; a larger descriptor would fail the second check.
std::vector<DecodedAce> SoftwareDacl()
{
    HKEY software = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, READ_CONTROL, &software), ERROR_SUCCESS);
    std::vector<BYTE> buffer(0x32000);
    DWORD size = DWORD(buffer.size());
    EXPECT_EQ(RegGetKeySecurity(software, DACL_SECURITY_INFORMATION, buffer.data(), &size), ERROR_SUCCESS);
    RegCloseKey(software);
    return CapturedDescriptor::Of(buffer.data()).Dacl();
}

class ProductKeyTest : public ::testing::Test
{
protected:
    // Starts a test as an unattended run without -force and with no warnings recorded; the tests
    // change just the flags they are about.
    ProductKeyTest()
    {
        state->interactive = false;
        state->force = false;
        state->abortOnWarningMask = 0;
        state->warnings = 0;
    }

    DWORD Run()
    {
        try
        {
            CreateProductKey();
        }
        catch (const SilentExit& exit)
        {
            return exit.exitCode;
        }
        return 0;
    }

    bool ProductKeyExists() const
    {
        // The product's key is redirected to a scratch key below HKEY_CURRENT_USER, so that is
        // where to look for it.
        HKEY key = nullptr;
        std::wstring path = redirect.ScratchKey();
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    InstallerStateScope state;
    RegistryRedirect redirect{L"SOFTWARE\\Tandrel", L"Software\\TnTest\\security\\ProductKey\\Tandrel"};
    KeySecuritySeam security;
    ConsoleCapture console;
};

TEST_F(ProductKeyTest, ANewKeyCarriesTheDaclOfSoftwareAsItsOwn)
{
    ASSERT_EQ(Run(), 0u);
    EXPECT_TRUE(ProductKeyExists());
    EXPECT_EQ(console.Lines(), std::vector<std::wstring>{CreatingLine});
    ASSERT_EQ(redirect.CreateCalls().size(), 1u);
    EXPECT_EQ(redirect.CreateCalls()[0].disposition, DWORD(REG_CREATED_NEW_KEY));
    ASSERT_EQ(security.sets.size(), 1u);
    EXPECT_EQ(security.sets[0].information, DWORD(DACL_SECURITY_INFORMATION));
    const std::vector<DecodedAce> expected = SoftwareDacl();
    // Two empty lists would compare equal, so a failed read of SOFTWARE must not get as far as the
    // comparison.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(security.sets[0].descriptor.Dacl(), expected);
}

TEST_F(ProductKeyTest, AnExistingKeyKeepsItsSecurity)
{
    // Made before the run, so CreateProductKey meets a key that is already there; the console line
    // is the same, but no security is written.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, redirect.ScratchKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(console.Lines(), std::vector<std::wstring>{CreatingLine});
    EXPECT_TRUE(security.sets.empty());
}

TEST_F(ProductKeyTest, AnAdministratorCannotCreateTheKeyUnattended)
{
    redirect.FailCreate(ERROR_ACCESS_DENIED);
    EXPECT_EQ(Run(), 106u);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{CreatingLine, L"ERROR: Creating Tandrel registry key failed: " + CreateFailure,
                                         L"Aborting...", L""}));
}

// The same failure turns from an error into a warning under -force: the run goes on with 0, and
// the ForcedContinue bit keeps a trace of it.
TEST_F(ProductKeyTest, ForceLetsAnAdministratorContinue)
{
    state->force = true;
    redirect.FailCreate(ERROR_ACCESS_DENIED);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(console.Lines(), (std::vector<std::wstring>{
                                   CreatingLine, L"Warning: Creating Tandrel registry key failed: " + CreateFailure}));
    EXPECT_EQ(state->warnings, DWORD(WarningBit::ForcedContinue));
}

// For a non-administrator -force changes nothing: the message stays an error, the hint to run as
// Administrator comes before the abort, and no warning bit is set.
TEST_F(ProductKeyTest, ForceDoesNotHelpANonAdministrator)
{
    state->force = true;
    redirect.FailCreate(ERROR_ACCESS_DENIED);
    NotAdministrator notAdministrator;
    EXPECT_EQ(Run(), 106u);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{CreatingLine, L"ERROR: Creating Tandrel registry key failed: " + CreateFailure,
                                         RunAsAdministrator, L"Aborting...", L""}));
    EXPECT_EQ(state->warnings, 0u);
}

TEST_F(ProductKeyTest, AnInteractiveNonAdministratorIsToldOnceAndTheRunEnds)
{
    state->interactive = true;
    NotAdministrator notAdministrator;
    for (bool force : {false, true})
    {
        SCOPED_TRACE(force ? "with -force" : "without -force");
        state->force = force;
        redirect.FailCreate(ERROR_ACCESS_DENIED);
        ConsoleCapture runConsole;
        // IDYES is given, yet 106 is expected: the box has just an OK button, so no answer lets
        // the run go on.
        testsupport::MessageBoxSeam boxes(IDYES);
        EXPECT_EQ(Run(), 106u);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, L"Creating Tandrel registry key failed.\n" + CreateFailure +
                                             L"\nTry running installer as Administrator.");
        EXPECT_EQ(boxes.Calls()[0].caption, L"Creating Tandrel registry key failed");
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(
            runConsole.Lines(),
            (std::vector<std::wstring>{CreatingLine, L"ERROR: Creating Tandrel registry key failed: " + CreateFailure,
                                       RunAsAdministrator, L"Aborting...", L""}));
    }
}

TEST_F(ProductKeyTest, AnInteractiveAdministratorMayContinue)
{
    state->interactive = true;
    redirect.FailCreate(ERROR_ACCESS_DENIED);
    for (int answer : {IDYES, IDNO})
    {
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        redirect.FailCreate(ERROR_ACCESS_DENIED);
        // The pass answered with IDYES leaves ForcedContinue set, which would spoil the 0 expected
        // after IDNO.
        state->warnings = 0;
        EXPECT_EQ(Run(), answer == IDYES ? 0u : 106u);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text,
                  L"Creating Tandrel registry key failed.\n" + CreateFailure + std::wstring(NotRecommendedQuestion));
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(state->warnings, answer == IDYES ? DWORD(WarningBit::ForcedContinue) : 0u);
    }
}

TEST_F(ProductKeyTest, AFailedCopyOfTheDaclHasItsOwnTitle)
{
    security.setResult = ERROR_ACCESS_DENIED;
    EXPECT_EQ(Run(), 106u);
    EXPECT_EQ(console.Lines().at(1), L"ERROR: Setting access control for Tandrel registry key failed: "
                                     L"RegSetKeySecurity() failed: " +
                                         WindowsErrorText(ERROR_ACCESS_DENIED));
}

} // namespace
