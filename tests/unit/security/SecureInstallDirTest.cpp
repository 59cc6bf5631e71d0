#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "InstallLib/SecureInstallDir.h"
#include "foundation/WException.h"
#include "core/ExitCodes.h"
#include "core/SilentExit.h"
#include "testsupport/MessageBoxSeam.h"
#include "testsupport/TempDir.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/sites/InstallerStateScope.h"

namespace {

const std::vector<DecodedAce> InstallDirDacl = {
    {L"S-1-5-18", 0x001F01FF, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    {L"S-1-5-32-544", 0x001F01FF, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    {L"S-1-5-11", 0xA0000000, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
};

const std::wstring NoAclsLine =
    L"Securing installation directory failed: Access control is not supported by the underlaying file system.";

// Captures the directory calls of the code under test and answers its security and volume queries.
class DirectorySecuritySeam
{
public:
    struct CreateCall
    {
        std::wstring path;
        std::optional<CapturedDescriptor> descriptor;
    };
    struct SetCall
    {
        std::wstring path;
        SECURITY_INFORMATION information;
        std::vector<DecodedAce> dacl;
    };

    DirectorySecuritySeam()
        : create_("CreateDirectoryW", &Create), set_("SetNamedSecurityInfoW", &Set),
          get_("GetNamedSecurityInfoW", &Get), volume_("GetVolumeInformationW", &Volume)
    {
        active = this;
    }
    ~DirectorySecuritySeam() { active = nullptr; }

    std::vector<CreateCall> creates;
    std::vector<SetCall> sets;
    std::wstring existingSddl = L"D:PAI(A;OICI;FA;;;SY)"; // what GetNamedSecurityInfoW reports
    DWORD getResult = ERROR_SUCCESS;
    DWORD setResult = ERROR_SUCCESS;
    std::optional<DWORD> volumeFlags = FILE_PERSISTENT_ACLS | FILE_CASE_PRESERVED_NAMES; // none: the call fails

private:
    static BOOL WINAPI Create(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
    {
        CreateCall call{path, std::nullopt};
        if (attributes && attributes->lpSecurityDescriptor)
            call.descriptor = CapturedDescriptor::Of(attributes->lpSecurityDescriptor);
        active->creates.push_back(call);
        return active->create_.Original()(path, nullptr);
    }
    static DWORD WINAPI Set(LPWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID, PSID, PACL dacl,
                            PACL)
    {
        EXPECT_EQ(type, SE_FILE_OBJECT);
        active->sets.push_back({path, information, DecodeAcl(dacl)});
        return active->setResult;
    }
    static DWORD WINAPI Get(LPCWSTR, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner, PSID* group,
                            PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
    {
        EXPECT_EQ(type, SE_FILE_OBJECT);
        EXPECT_EQ(information, DWORD(DACL_SECURITY_INFORMATION));
        if (active->getResult != ERROR_SUCCESS)
            return active->getResult;
        PSECURITY_DESCRIPTOR made = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(active->existingSddl.c_str(), SDDL_REVISION_1, &made,
                                                                  nullptr))
            return GetLastError();
        BOOL present = FALSE, defaulted = FALSE;
        PACL made_dacl = nullptr;
        GetSecurityDescriptorDacl(made, &present, &made_dacl, &defaulted);
        if (owner)
            *owner = nullptr;
        if (group)
            *group = nullptr;
        if (sacl)
            *sacl = nullptr;
        if (dacl)
            *dacl = present ? made_dacl : nullptr;
        *descriptor = made;
        return ERROR_SUCCESS;
    }
    static BOOL WINAPI Volume(LPCWSTR root, LPWSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maxComponent,
                              LPDWORD flags, LPWSTR fsName, DWORD fsNameSize)
    {
        if (!active->volumeFlags)
        {
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        BOOL result = active->volume_.Original()(root, name, nameSize, serial, maxComponent, flags, fsName, fsNameSize);
        if (flags)
            *flags = *active->volumeFlags;
        return result;
    }

    static inline DirectorySecuritySeam* active = nullptr;
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> create_;
    testsupport::ImportHook<decltype(&::SetNamedSecurityInfoW)> set_;
    testsupport::ImportHook<decltype(&::GetNamedSecurityInfoW)> get_;
    testsupport::ImportHook<decltype(&::GetVolumeInformationW)> volume_;
};

class SecureInstallDirTest : public ::testing::Test
{
protected:
    SecureInstallDirTest()
    {
        state->interactive = false;
        state->force = false;
        state->abortOnWarningMask = 0;
        state->warnings = 0;
        state->noRollback = false;
        state->installDir = temp.Join(L"Programs\\Tandrel SSH Server - Sec");
    }

    // Runs the securing steps as the installation run does; the exit code of an abort, else 0.
    DWORD Run(SecureInstallDir& secure)
    {
        try
        {
            secure.CheckFileSystem();
            dirOperation = secure.MakeSecuredDir();
        }
        catch (const SilentExit& exit)
        {
            return exit.exitCode;
        }
        return 0;
    }

    InstallerStateScope state;
    testsupport::TempDir temp;
    std::unique_ptr<MakeInstallDir> dirOperation;
    DirectorySecuritySeam seam;
    ConsoleCapture console;
};

TEST_F(SecureInstallDirTest, ANewDirectoryGetsTheProtectedThreeEntryDacl)
{
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    ASSERT_NE(dirOperation, nullptr);
    EXPECT_FALSE(secure.Failed());

    // The missing parent is created without a descriptor, the directory itself with the protected DACL.
    ASSERT_EQ(seam.creates.size(), 2u);
    EXPECT_EQ(seam.creates[0].path, temp.Join(L"Programs"));
    EXPECT_FALSE(seam.creates[0].descriptor);
    EXPECT_EQ(seam.creates[1].path, state->installDir);
    ASSERT_TRUE(seam.creates[1].descriptor);
    const CapturedDescriptor& descriptor = *seam.creates[1].descriptor;
    EXPECT_EQ(descriptor.Control() & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
    EXPECT_EQ(descriptor.Dacl(), InstallDirDacl);

    // Read back as protected, the DACL is not applied a second time.
    EXPECT_TRUE(seam.sets.empty());
    EXPECT_EQ(state->warnings, 0u);
}

TEST_F(SecureInstallDirTest, TheDirectoryIsRemovedAgainUnlessCommitted)
{
    {
        SecureInstallDir secure;
        ASSERT_EQ(Run(secure), 0u);
        EXPECT_NE(GetFileAttributesW(state->installDir.c_str()), INVALID_FILE_ATTRIBUTES);
        dirOperation.reset();
    }
    EXPECT_EQ(GetFileAttributesW(state->installDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

struct ExistingCase
{
    const wchar_t* sddl;
    bool replaced;
};

TEST_F(SecureInstallDirTest, AnExistingDirectoryIsSecuredOnlyWhenItMerelyInherits)
{
    const ExistingCase cases[] = {
        {L"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)", true},
        {L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)", true}, // not marked auto-inherited
        {L"D:AI", true}, // no entries at all
        {L"D:AI(A;OICI;FA;;;S-1-5-21-1-2-3-1000)(A;OICIID;FA;;;SY)", false},
        {L"D:AI(D;OICI;FA;;;WD)", false},
        {L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {L"D:PAI", false},
    };
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    for (const ExistingCase& c : cases)
    {
        seam.existingSddl = c.sddl;
        seam.sets.clear();
        seam.creates.clear();
        SecureInstallDir secure;
        ASSERT_EQ(Run(secure), 0u) << c.sddl;
        EXPECT_TRUE(seam.creates.empty()) << c.sddl;
        if (!c.replaced)
        {
            EXPECT_TRUE(seam.sets.empty()) << c.sddl;
            continue;
        }
        ASSERT_EQ(seam.sets.size(), 1u) << c.sddl;
        EXPECT_EQ(seam.sets[0].path, state->installDir);
        EXPECT_EQ(seam.sets[0].information, DWORD(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_EQ(seam.sets[0].dacl, InstallDirDacl) << c.sddl;
    }
    EXPECT_TRUE(console.Text().find(L"Warning") == std::wstring::npos);
}

TEST_F(SecureInstallDirTest, AnUnreadableDaclIsReplaced)
{
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    seam.getResult = ERROR_ACCESS_DENIED;
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    ASSERT_EQ(seam.sets.size(), 1u);
    EXPECT_EQ(seam.sets[0].dacl, InstallDirDacl);
}

TEST_F(SecureInstallDirTest, AVolumeWithoutPersistentAclsAbortsUnattendedRuns)
{
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    SecureInstallDir secure;
    EXPECT_EQ(Run(secure), 108u);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{L"ERROR: " + NoAclsLine, L"Note: use -force flag to override such failures",
                                         L"Aborting...", L""}));
    EXPECT_TRUE(seam.creates.empty());
}

TEST_F(SecureInstallDirTest, WithForceAVolumeWithoutPersistentAclsGetsAnUnsecuredDirectory)
{
    state->force = true;
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    EXPECT_EQ(console.Lines().at(0), L"Warning: " + NoAclsLine);
    EXPECT_EQ(console.Text().find(NoAclsLine, 1 + console.Text().find(NoAclsLine)), std::wstring::npos);
    EXPECT_EQ(state->warnings, DWORD(WarningBit::ForcedContinue));
    ASSERT_EQ(seam.creates.size(), 2u);
    EXPECT_FALSE(seam.creates[1].descriptor);
    EXPECT_TRUE(seam.sets.empty());
    EXPECT_NE(dirOperation, nullptr);
}

TEST_F(SecureInstallDirTest, InteractiveRunsAskWhetherToContinue)
{
    state->interactive = true;
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    for (int answer : {IDYES, IDNO})
    {
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        state->warnings = 0;
        SecureInstallDir secure;
        DWORD exitCode = Run(secure);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, std::wstring(SecureInstallDirText::NoPersistentAcls) +
                                             L"\n\nDo you want to continue with the installation anyway?");
        EXPECT_EQ(boxes.Calls()[0].caption, L"Securing installation directory failed");
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(exitCode, answer == IDYES ? 0u : 108u);
        EXPECT_EQ(state->warnings, answer == IDYES ? DWORD(WarningBit::ForcedContinue) : 0u);
    }
    // Interactive aborts carry no -force note.
    EXPECT_EQ(console.Text().find(L"Note: use -force"), std::wstring::npos);
}

TEST_F(SecureInstallDirTest, AnUnreadableVolumeIsNoFailure)
{
    seam.volumeFlags.reset();
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    EXPECT_FALSE(secure.Failed());
    ASSERT_EQ(seam.creates.size(), 2u);
    EXPECT_TRUE(seam.creates[1].descriptor);
}

TEST_F(SecureInstallDirTest, AFailedApplyAbortsWithItsReason)
{
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    seam.existingSddl = L"D:AI(A;OICIID;FA;;;SY)";
    seam.setResult = ERROR_ACCESS_DENIED;
    SecureInstallDir secure;
    EXPECT_EQ(Run(secure), 108u);
    const std::wstring reason(SystemError(L"SetNamedSecurityInfoW()", ERROR_ACCESS_DENIED).Description());
    const std::vector<std::wstring> lines = console.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], L"ERROR: Securing installation directory failed: " + reason);
}

TEST(SecureInstallDirDacl, HoldsExactlyTheThreeEntries)
{
    OwnedAcl acl;
    SecureInstallDir::BuildInstallDirDacl(acl);
    EXPECT_EQ(DecodeAcl(acl.Get()), InstallDirDacl);
}

} // namespace
