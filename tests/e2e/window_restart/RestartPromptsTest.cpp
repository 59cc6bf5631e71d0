// The interactive questions that can end in a Windows restart: the rename prompt's Abort, Retry and Reboot
// Windows (after which Windows moves the folder and the installer continues by itself), and the offer to
// restart when the previous uninstaller needs one.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "testsupport/MachineRead.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "testsupport/UninstallEntryWrite.h"
#include "testsupport/WindowDriver.h"
#include "tests/e2e/sitelife/SiteMachine.h"

namespace {

using namespace testsupport;

const std::wstring PromptCaption = L"Renaming installation directory failed";
const std::wstring CompletedCaption = L"Installation completed - Windows restart is recommended";
const std::wstring RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD RenameRejected = 116;
constexpr DWORD RestartRequired = 300;
constexpr DWORD RestartRecommended = 16;
constexpr DWORD LongWaitMs = 240000;

// An uninstall entry; without an uninstall command nothing is removed before the move.
void WriteEntry(const std::wstring& site, const std::wstring& dir, const std::wstring& uninstallString = L"")
{
    std::vector<EntryValue> values = {{L"Version", L"6.31"}, {L"InstallDir", dir}};
    if (!uninstallString.empty())
        values.insert(values.end(), {{L"UninstallString", uninstallString}, {L"UninstallParam", L"-delRegKey=x"}});
    ASSERT_TRUE(WriteUninstallEntry(site, values));
}

void DeleteEntry(const std::wstring& site)
{
    DeleteUninstallEntry(site);
}

std::wstring RunValue(const std::wstring& name)
{
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != 0)
        return L"(absent)";
    return buffer;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The installer a continuation starts: the quoted path at the start of its command line, when that is a copy
// of the installer in a folder of its own under the common application data; empty otherwise.
std::wstring ContinuationCopy(const std::wstring& commandLine)
{
    wchar_t commonAppData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, commonAppData);
    const std::wstring escaped = std::regex_replace(std::wstring(commonAppData), std::wregex(LR"([\\.()])"), L"\\$&");
    std::wsmatch match;
    if (!std::regex_search(
            commandLine, match,
            std::wregex(L"^\"(" + escaped + LR"re(\\Tandrel-Continuation-[0-9A-F]{8}\\TnSshServer-Inst\.exe)" )re",
                        std::regex::icase)))
        return {};
    return match[1].str();
}

// Whether "PendingFileRenameOperations" deletes path at the next restart, and where.
bool DeletedAtRestart(const std::wstring& path, size_t& at)
{
    const std::vector<std::wstring> pending = PendingFileRenameOperations();
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
        if (_wcsicmp(pending[i].c_str(), (L"\\??\\" + path).c_str()) == 0 && pending[i + 1].empty())
        {
            at = i;
            return true;
        }
    return false;
}

void CreateDirectories(const std::wstring& path)
{
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

void CloseControlPanel(const std::wstring& site)
{
    if (HWND panel = FindTopWindow(0, L"#32770", site + L" Control Panel", 20000))
    {
        PressCloseBox(panel);
        WaitUntilGone(panel);
    }
}

// A site whose folder is to be moved while the test holds the old folder open, so the move fails.
class RenamePrompt : public ::testing::Test
{
protected:
    void Name(const std::wstring& id)
    {
        site = L"Tandrel SSH Server - " + id;
        oldDir = L"C:\\TnOld\\" + site;
        newDir = L"C:\\TnNew\\" + site;
    }
    void Prepare(const std::wstring& id)
    {
        Name(id);
        CreateDirectories(oldDir);
        CreateDirectories(L"C:\\TnNew");
        WriteEntry(site, oldDir);
        HoldAndStartMove();
    }
    // Holds the old folder open and starts the interactive installer that moves the site to the new one.
    void HoldAndStartMove()
    {
        held.reset(CreateFileW(oldDir.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(held);
        installer = std::make_unique<InteractiveProgram>(
            QuoteArgument(TestEnv::InstallerPath()) + L" -interactive -acceptEULA " +
            QuoteArgument(L"-installDir=" + newDir) + L" " + QuoteArgument(L"-renameExistingDir=" + oldDir));
    }
    void SetUp() override
    {
        // After the restart only the test that asked for it goes on.
        if (RestartPhase() > 0 && !IsRestartTest())
            GTEST_SKIP();
    }
    static bool IsRestartTest()
    {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).rfind("Reboot", 0) == 0;
    }
    void TearDown() override
    {
        if (site.empty())
            return;
        Release();
        installer.reset();
        CloseControlPanel(site);
        if (sitelife::UninstallValue(site, L"UninstallString"))
            sitelife::RunUninstallEntry(site);
        DeleteEntry(site);
    }
    void Release() { held.reset(); }
    // The prompt, checked for its buttons and text.
    HWND Prompt()
    {
        HWND box = FindTopWindow(installer->ProcessId(), L"#32770", PromptCaption, LongWaitMs);
        EXPECT_NE(box, nullptr) << installer->Output() << DescribeWindows(installer->ProcessId());
        if (!box)
            return nullptr;
        EXPECT_EQ(ButtonTexts(box), (std::vector<std::wstring>{L"Abort", L"Retry", L"Reboot Windows"}));
        const std::wstring text = MessageBoxText(box);
        EXPECT_NE(text.find(L"Unable to rename Tandrel SSH Server installation directory:"), std::wstring::npos)
            << text;
        EXPECT_NE(text.find(L"MoveFileEx() failed: Windows error "), std::wstring::npos) << text;
        return box;
    }
    void Answer(const std::wstring& button) { AnswerMessageBox(installer->ProcessId(), PromptCaption, button); }

    std::wstring site, oldDir, newDir;
    testsupport::ScopedHandle held;
    std::unique_ptr<InteractiveProgram> installer;
};

TEST_F(RenamePrompt, AbortEndsWith116AndLeavesTheFolder)
{
    Prepare(L"Abort");
    ASSERT_NE(Prompt(), nullptr);
    Answer(L"Abort");
    EXPECT_EQ(installer->Wait(), RenameRejected) << installer->Output();
    const std::vector<std::wstring> lines = installer->OutputLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(lines.end() - 2, lines.end()),
              (std::vector<std::wstring>{L"Aborting...", L""}));
    EXPECT_TRUE(Exists(oldDir));
    EXPECT_FALSE(Exists(newDir));
    EXPECT_EQ(RunValue(site + L" Installer"), L"(absent)");
}

// A real site whose folder keeps a file of the user's: its previous uninstaller removes the installation, the
// move fails on the held folder, and Abort puts the site's settings and host keys back where they were.
TEST_F(RenamePrompt, AbortPutsTheSettingsAndHostKeysBackIntoTheOldFolder)
{
    Name(L"Keys");
    CreateDirectories(L"C:\\TnOld");
    CreateDirectories(L"C:\\TnNew");
    const ProcessResult install = sitelife::RunInstaller(L"-acceptEULA " + QuoteArgument(L"-installDir=" + oldDir));
    ASSERT_EQ(install.exitCode, RestartRecommended) << sitelife::Printable(install);
    const std::wstring hostKeys = oldDir + L"\\Config\\TnSshServer-HostKeys.wst";
    const std::wstring settings = oldDir + L"\\Config\\TnSshServer-Settings.wst";
    const std::string keysBefore = ContentOf(hostKeys), settingsBefore = ContentOf(settings);
    ASSERT_FALSE(keysBefore.empty());
    WriteFileBytes(oldDir + L"\\notes.txt", "the user's own");
    ASSERT_NO_FATAL_FAILURE(HoldAndStartMove());

    ASSERT_NE(Prompt(), nullptr);
    Answer(L"Abort");
    EXPECT_EQ(installer->Wait(), RenameRejected) << installer->Output();
    Release();
    EXPECT_EQ(ContentOf(hostKeys), keysBefore) << installer->Output();
    EXPECT_EQ(ContentOf(settings), settingsBefore);
    EXPECT_FALSE(Exists(newDir));
    EXPECT_FALSE(sitelife::MachineKeyExists(L"SOFTWARE\\Tandrel\\ConfigurationAside"));
}

TEST_F(RenamePrompt, RetryAfterTheFolderIsLetGoMovesItAndInstalls)
{
    Prepare(L"Retry");
    ASSERT_NE(Prompt(), nullptr);
    Answer(L"Retry");
    // Still held: the prompt comes again.
    ASSERT_NE(Prompt(), nullptr);
    Release();
    Answer(L"Retry");
    AnswerMessageBox(installer->ProcessId(), CompletedCaption, L"OK", LongWaitMs);
    EXPECT_EQ(installer->Wait(), RestartRecommended) << installer->Output();
    EXPECT_FALSE(Exists(oldDir));
    EXPECT_TRUE(Exists(newDir + L"\\uninst.exe"));
    EXPECT_NE(sitelife::UninstallValue(site, L"UninstallString").value_or(L"").find(newDir), std::wstring::npos);
}

TEST_F(RenamePrompt, RebootWindowsMovesTheFolderAtTheRestartAndTheInstallerContinues)
{
    if (RestartPhase() == 0)
    {
        Prepare(L"Reboot");
        ASSERT_NE(Prompt(), nullptr);
        // The restart ends every program, and with it the handle on the folder.
        Release();
        Answer(L"Reboot Windows");
        EXPECT_EQ(installer->Wait(), RenameRejected) << installer->Output();
        // The continuation does not move the folder again: Windows does that during the restart.
        const std::wstring continuation = RunValue(site + L" Installer");
        EXPECT_NE(continuation.find(L" -interactive -acceptEULA -installDir=\"" + newDir + L"\""), std::wstring::npos)
            << continuation;
        EXPECT_EQ(continuation.find(L"-renameExistingDir"), std::wstring::npos) << continuation;
        // It starts a copy of the installer that nobody but an administrator can replace.
        const std::wstring copy = ContinuationCopy(continuation);
        EXPECT_FALSE(copy.empty()) << continuation;
        EXPECT_EQ(ContentOf(copy), ContentOf(TestEnv::InstallerPath()));
        const std::vector<std::wstring> lines = installer->OutputLines();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), L"Aborting..."), lines.end()) << installer->Output();
        installer.reset();
        // The existing site's uninstaller, run before the move, removes its entry; this stand-in site has
        // none, so its entry goes here (else the continuation finds the site registered elsewhere).
        DeleteEntry(site);
        RequestRestartAndRerun();
    }
    // After the restart and the logon, which starts the registered continuation.
    Name(L"Reboot");
    // The continuation is an interactive run without the window, which ends with the completion box.
    HWND completed = FindTopWindow(0, L"#32770", CompletedCaption, LongWaitMs);
    ASSERT_NE(completed, nullptr) << DescribeWindows(0) << "old " << Exists(oldDir) << " new " << Exists(newDir)
                                  << " run " << RunValue(site + L" Installer");
    EXPECT_EQ(FindTopWindow(0, L"#32770", L"Tandrel SSH Server 6.31 Installer", 0), nullptr);
    DWORD continuation = 0;
    GetWindowThreadProcessId(completed, &continuation);
    ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, continuation));
    AnswerMessageBox(continuation, CompletedCaption, L"OK");
    ASSERT_TRUE(process && WaitForSingleObject(process.get(), LongWaitMs) == WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(exitCode, RestartRecommended);

    EXPECT_FALSE(Exists(oldDir));
    EXPECT_TRUE(Exists(newDir + L"\\uninst.exe"));
    EXPECT_NE(sitelife::UninstallValue(site, L"UninstallString").value_or(L"").find(newDir), std::wstring::npos);
    // The continuation removes its Run value when it starts, and its own copy at the next restart.
    EXPECT_EQ(RunValue(site + L" Installer"), L"(absent)");
    const std::vector<std::wstring> pending = PendingFileRenameOperations();
    size_t fileAt = 0;
    size_t folderAt = 0;
    std::wstring copy;
    for (size_t i = 0; i + 1 < pending.size() && copy.empty(); i += 2)
        copy = ContinuationCopy(L"\"" + pending[i].substr(std::min<size_t>(4, pending[i].size())) + L"\" ");
    ASSERT_FALSE(copy.empty()) << "no continuation copy is deleted at the restart";
    EXPECT_TRUE(DeletedAtRestart(copy, fileAt));
    EXPECT_TRUE(DeletedAtRestart(copy.substr(0, copy.rfind(L'\\')), folderAt));
    EXPECT_LT(fileAt, folderAt);
}

// Runs after the restart: the first phase ends with the rename prompt's restart, before this test's turn.
TEST(RestartOffer, UninstallerNeedingARestartRegistersTheContinuationAndAsks)
{
    if (RestartPhase() != 1)
        GTEST_SKIP();
    const std::wstring site = L"Tandrel SSH Server - Offer";
    const std::wstring dir = L"C:\\TnOffer\\" + site;
    CreateDirectories(dir);
    WriteEntry(site, dir, L"\"" + TestEnv::TestProgram(L"tn-fake-uninst.exe") + L"\"");
    SetEnvironmentVariableW(L"TN_FAKE_UNINST_MODE", L"exit:4");
    InteractiveProgram installer(QuoteArgument(TestEnv::InstallerPath()) + L" -interactive -acceptEULA " +
                                 QuoteArgument(L"-installDir=" + dir));
    SetEnvironmentVariableW(L"TN_FAKE_UNINST_MODE", nullptr);
    HWND box = FindTopWindow(installer.ProcessId(), L"#32770", L"Windows restart is required", LongWaitMs);
    ASSERT_NE(box, nullptr) << installer.Output();
    EXPECT_EQ(ButtonTexts(box), (std::vector<std::wstring>{L"Yes", L"No"}));
    EXPECT_NE(MessageBoxText(box).find(L"Windows restart is required before " + site +
                                       L" reinstallation can be completed. Tandrel SSH Server reinstallation will "
                                       L"continue automatically when you log in again, after Windows restart."),
              std::wstring::npos)
        << MessageBoxText(box);
    const std::wstring registered = RunValue(site + L" Installer");
    AnswerMessageBox(installer.ProcessId(), L"Windows restart is required", L"No");
    EXPECT_EQ(installer.Wait(), RestartRequired) << installer.Output();
    EXPECT_NE(registered.find(L" -interactive -acceptEULA -installDir=\"" + dir + L"\""), std::wstring::npos)
        << registered;
    const std::wstring copy = ContinuationCopy(registered);
    EXPECT_FALSE(copy.empty()) << registered;
    EXPECT_EQ(ContentOf(copy), ContentOf(TestEnv::InstallerPath()));
    EXPECT_NE(installer.Output().find("ERROR: Windows restart is required before Tandrel SSH Server - Offer "
                                      "reinstallation can be completed"),
              std::string::npos)
        << installer.Output();
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey.c_str(), (site + L" Installer").c_str());
    DeleteEntry(site);
}

} // namespace
