// Without -unat the uninstaller asks before it changes anything; declining removes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>

#include <cwchar>

#include "core/UninstallResult.h"
#include "programs/uninst/UninstallProgram.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/MessageBoxSeam.h"
#include "testsupport/TempDir.h"

namespace {

// Runs the uninstaller's entry function inside the test process, with message boxes answered by
// the test and console output captured. One test stores a real uninstall entry under
// HKEY_LOCAL_MACHINE whose command list would delete a file, answers No and checks that the file
// is still there. The other names an entry that was not created and checks that the run ends with
// an error code before a question is shown. Both key names end in the process id, so test
// processes running side by side do not share an entry.
const std::wstring UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// An uninstall entry of its own whose list deletes one file.
class ConfirmationEntry
{
public:
    ConfirmationEntry() : keyName_(L"TnTest-programs-confirm-" + std::to_wstring(GetCurrentProcessId()))
    {
        testsupport::WriteFileBytes(file_.Join(L"kept.txt"), "x");
        // The quotes enclose the whole option, name and value, so a temporary path with spaces
        // stays one argument when the list is split.
        const std::wstring list = L" -feedback=0 \"-delFile=" + file_.Join(L"kept.txt") + L"\"";
        // The size is in bytes and includes the terminating null: a list of 40 characters is
        // stored as 82 bytes. The call also creates the key when it does not exist yet.
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, (UninstallRoot + keyName_).c_str(), L"UninstallParam", REG_SZ, list.c_str(),
                        static_cast<DWORD>((list.size() + 1) * sizeof(wchar_t)));
    }
    ~ConfirmationEntry() { SHDeleteKeyW(HKEY_LOCAL_MACHINE, (UninstallRoot + keyName_).c_str()); }

    const std::wstring& KeyName() const { return keyName_; }
    bool FileStays() const { return GetFileAttributesW(file_.Join(L"kept.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    testsupport::TempDir file_;
    std::wstring keyName_;
};

} // namespace

// Declined without a result channel: the deployment tools' "cancelled" (1602).
TEST(UninstallConfirmation, DecliningRemovesNothing)
{
    ConfirmationEntry entry;
    testsupport::ConsoleCapture console;
    testsupport::MessageBoxSeam boxes(IDNO);
    const wchar_t* argv[] = {L"uninst.exe", entry.KeyName().c_str()};

    EXPECT_EQ(RunUninstallProgram(2, argv), 1602u);

    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Do you want to remove " + entry.KeyName() + L" and all of its components?");
    // The mask keeps the button bits, so an icon or default-button flag can change without
    // breaking this test.
    EXPECT_EQ(boxes.Calls()[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_TRUE(entry.FileStays());
    EXPECT_EQ(console.Lines().back(), L"Uninstallation cancelled.");
}

TEST(UninstallConfirmation, AListThatCannotBeReadEndsBeforeTheQuestion)
{
    testsupport::ConsoleCapture console;
    testsupport::MessageBoxSeam boxes(IDNO);
    const std::wstring missing = L"TnTest-programs-missing-" + std::to_wstring(GetCurrentProcessId());
    const wchar_t* argv[] = {L"uninst.exe", missing.c_str()};
    // No such site (1605); with a result channel the protocol's value, bit 0 clear.
    EXPECT_EQ(RunUninstallProgram(2, argv), 1605u);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // A section of four bytes backed by the paging file, room for one DWORD result.
    const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, 4, nullptr);
    const HANDLE event = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    wchar_t result[32], done[32];
    // Handles travel as hexadecimal text: 0x1A4 becomes "-result=1A4". The cut to 32 bits loses
    // nothing, because Windows handles have 32 significant bits even in a 64-bit process.
    swprintf(result, 32, L"-result=%lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(mapping)));
    swprintf(done, 32, L"-done=%lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(event)));
    const wchar_t* withChannel[] = {L"uninst.exe", missing.c_str(), result, done};
    EXPECT_EQ(RunUninstallProgram(4, withChannel), UninstallResult::LoadingFailed);
    CloseHandle(event);
    CloseHandle(mapping);
    // One check covers both runs above, since the seam collects calls for the whole test.
    EXPECT_TRUE(boxes.Calls().empty());
}
