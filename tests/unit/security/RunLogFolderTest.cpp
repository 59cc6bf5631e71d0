// The run log's folder: made for Administrators and SYSTEM alone, and a folder that anyone else may change
// (or that someone else owns) gets no log at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "core/RunLog.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

namespace {

// The real per-machine data folder, so these tests act on the product's actual folder and not on a
// temporary one.
std::wstring ProductDataFolder()
{
    wchar_t common[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    return std::wstring(common) + L"\\Tandrel";
}

// The space after the site name ends the match: "TnTest-log-12 *.log" does not pick up a file that
// begins with "TnTest-log-123 ".
std::vector<std::wstring> LogFilesOf(const std::wstring& site)
{
    return testsupport::NamesIn(ProductDataFolder() + L"\\Logs", site + L" *.log");
}

// The hook function below has no other way to get the SDDL, so this is set before the hook is
// installed.
const wchar_t* answeredSddl = nullptr;
// Gives the same descriptor for any path asked about. Owner and list point into the one block
// handed out through descriptor, which the caller frees with LocalFree, as with the real function.
DWORD WINAPI AnswerDescriptor(LPCWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID*, PACL* dacl, PACL*,
                              PSECURITY_DESCRIPTOR* descriptor)
{
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(answeredSddl, SDDL_REVISION_1, &made, nullptr))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    if (owner)
        GetSecurityDescriptorOwner(made, owner, &defaulted);
    if (dacl)
        GetSecurityDescriptorDacl(made, &present, dacl, &defaulted);
    *descriptor = made;
    return ERROR_SUCCESS;
}

TN_SEAM_CALL std::vector<testsupport::CreatedDirectory> LogOneRun(const std::wstring& site)
{
    testsupport::DirectoryCreations created;
    StartRunLog(InstallerLogName, site);
    PrintLine(L"a line of the run");
    EndRunLog(7);
    return created.Calls();
}

// The hook lasts until this function returns, so the whole logged run sees the given descriptor,
// and the search for log files afterwards runs without it.
TN_SEAM_CALL void LogOneRunAnswering(const wchar_t* sddl, const std::wstring& site)
{
    answeredSddl = sddl;
    testsupport::ImportHook<decltype(&::GetNamedSecurityInfoW)> hook("GetNamedSecurityInfoW", &AnswerDescriptor);
    StartRunLog(InstallerLogName, site);
    PrintLine(L"a line of the run");
    EndRunLog(7);
}

} // namespace

TEST(RunLogFolder, IsMadeForAdministratorsAndSystemAloneAndHoldsTheRun)
{
    // With the folder gone, both levels have to be created during this run, which the count of 2
    // below depends on.
    testsupport::RemoveTree(ProductDataFolder());
    testsupport::ConsoleCapture console;
    const std::wstring site = L"TnTest-log-" + std::to_wstring(GetCurrentProcessId());

    const std::vector<testsupport::CreatedDirectory> created = LogOneRun(site);

    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].path, ProductDataFolder());
    EXPECT_EQ(created[1].path, ProductDataFolder() + L"\\Logs");
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    for (const testsupport::CreatedDirectory& folder : created)
    {
        EXPECT_TRUE(folder.daclProtected);
        std::vector<std::wstring> sids;
        for (const testsupport::AllowedAce& ace : folder.allowed)
        {
            sids.push_back(ace.sid);
            EXPECT_EQ(ace.mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
            EXPECT_EQ(ace.flags, inherited);
        }
        // The order of the entries is not under test. As text S-1-5-18 sorts before S-1-5-32-544,
        // since 1 comes before 3.
        std::sort(sids.begin(), sids.end());
        EXPECT_EQ(sids, (std::vector<std::wstring>{L"S-1-5-18", L"S-1-5-32-544"}));
    }
    const std::vector<std::wstring> files = LogFilesOf(site);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = testsupport::ContentOf(ProductDataFolder() + L"\\Logs\\" + files[0]);
    // The line breaks on both sides show that the text is a whole line of its own.
    EXPECT_NE(text.find("\r\na line of the run\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nExit code: 7\r\n"), std::string::npos) << text;
    // The console shows the line once, as without a log.
    EXPECT_EQ(console.Lines(), std::vector<std::wstring>{L"a line of the run"});
}

TEST(RunLogFolder, AFolderOthersMayChangeOrOwnGetsNoLog)
{
    // The results are ignored, since the folders may be left from an earlier test; they just have
    // to exist.
    CreateDirectoryW(ProductDataFolder().c_str(), nullptr);
    CreateDirectoryW((ProductDataFolder() + L"\\Logs").c_str(), nullptr);
    testsupport::ConsoleCapture console;
    struct Case
    {
        const wchar_t* sddl;
        bool logged;
    };
    // The first row shows that reading rights for Users do not cost the log, so the two refusals
    // come from the wider rights and from the owner.
    const Case cases[] = {
        {L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
        // Users may add and delete entries in it.
        {L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", false},
        // An ordinary account owns it.
        {L"O:S-1-5-21-1-2-3-1001D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        const std::wstring site =
            L"TnTest-hostile-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(i++);
        LogOneRunAnswering(c.sddl, site);
        EXPECT_EQ(LogFilesOf(site).size(), c.logged ? 1u : 0u) << std::string(site.begin(), site.end());
    }
    // Three cases, three lines: the console still gets the run's output where no log is written.
    EXPECT_EQ(console.Lines(), std::vector<std::wstring>(3, L"a line of the run"));
}
