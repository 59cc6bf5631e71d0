// The log an administrator collects after a run nobody watched: one file a run in the common application-data
// folder, holding what the run printed, its command line, the Windows version and how it ended; the oldest
// go beyond a fixed number, the uninstallation leaves the folder, and a log that cannot be written changes
// nothing else.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/RunLog.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "testsupport/WindowDriver.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

std::wstring LogDir()
{
    wchar_t common[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    return std::wstring(common) + L"\\Tandrel\\Logs";
}

std::set<std::wstring> LogFiles()
{
    const std::vector<std::wstring> names = testsupport::NamesIn(LogDir(), L"*.log");
    return std::set<std::wstring>(names.begin(), names.end());
}

// The files that came since before.
std::vector<std::wstring> NewLogFiles(const std::set<std::wstring>& before)
{
    std::vector<std::wstring> added;
    for (const std::wstring& name : LogFiles())
        if (!before.count(name))
            added.push_back(name);
    return added;
}

std::vector<std::wstring> LogLines(const std::wstring& name)
{
    const std::string bytes = testsupport::ContentOf(LogDir() + L"\\" + name);
    std::vector<std::wstring> lines;
    for (const std::string& line : testsupport::SplitLines(bytes))
    {
        const int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), size);
        lines.push_back(wide);
    }
    return lines;
}

std::string Narrow(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += std::string(line.begin(), line.end()) + "\n";
    return text;
}

bool HasLineStarting(const std::vector<std::wstring>& lines, const std::wstring& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.rfind(start, 0) == 0; });
}

// The printed lines of a log: after the header's empty line, before the empty line that precedes the end.
std::vector<std::wstring> Body(const std::vector<std::wstring>& log)
{
    const auto start = std::find(log.begin(), log.end(), L"");
    if (start == log.end() || log.size() < 3)
        return {};
    return std::vector<std::wstring>(start + 1, log.end() - 3);
}

// Whether every line of part appears in whole, in the same order.
bool IsInOrderIn(const std::vector<std::wstring>& part, const std::vector<std::wstring>& whole)
{
    auto next = whole.begin();
    for (const std::wstring& line : part)
    {
        next = std::find(next, whole.end(), line);
        if (next == whole.end())
            return false;
        ++next;
    }
    return !part.empty();
}

// "<site> <program> <yyyymmdd-hhmmss> <pid>.log"
bool NamedFor(const std::wstring& name, const std::wstring& site, const std::wstring& program)
{
    const std::wstring start = site + L" " + program + L" ";
    if (name.rfind(start, 0) != 0 || name.size() < start.size() + 15 + 1 + 1 + 4)
        return false;
    const std::wstring time = name.substr(start.size(), 15);
    for (size_t i = 0; i < time.size(); ++i)
        if (i == 8 ? time[i] != L'-' : !iswdigit(time[i]))
            return false;
    const std::wstring pid = name.substr(start.size() + 16, name.size() - start.size() - 16 - 4);
    return !pid.empty() && pid.find_first_not_of(L"0123456789") == std::wstring::npos &&
           name.compare(name.size() - 4, 4, L".log") == 0;
}

// Waits for every working copy of the uninstaller running now to end.
void WaitForWorkingCopies()
{
    std::vector<HANDLE> copies;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"Tandrel-uninst.exe") == 0)
            if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID))
                copies.push_back(process);
    CloseHandle(snapshot);
    for (HANDLE copy : copies)
    {
        WaitForSingleObject(copy, RunTimeoutMs);
        CloseHandle(copy);
    }
}

// An installation that fails after its command line: the target folder is a file (101).
ProcessResult FailedRun(const testsupport::TempDir& dir)
{
    const std::wstring target = dir.Join(L"Tandrel SSH Server - Blocked");
    testsupport::WriteFileBytes(target, "a file");
    return InstallSite(L"-installDir=" + testsupport::QuoteArgument(target));
}

} // namespace

TEST(RunLog, AnInstallationItsQuietRemovalAndAFailedRunLeaveOneLogEachWithTheirLinesAndOutcome)
{
    std::set<std::wstring> before = LogFiles();
    const ProcessResult install = InstallSite(L"-site=Lab");
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    std::vector<std::wstring> added = NewLogFiles(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(NamedFor(added[0], LabSite, L"installer")) << std::string(added[0].begin(), added[0].end());
    std::vector<std::wstring> log = LogLines(added[0]);
    EXPECT_TRUE(HasLineStarting(log, L"Started: 20")) << Narrow(log);
    EXPECT_TRUE(HasLineStarting(log, L"Command line: ")) << Narrow(log);
    EXPECT_NE(Narrow(log).find("-acceptEULA -site=Lab"), std::string::npos) << Narrow(log);
    EXPECT_TRUE(HasLineStarting(log, L"Windows: ")) << Narrow(log);
    EXPECT_TRUE(HasLineStarting(log, L"Process id: ")) << Narrow(log);
    // The lines the installer printed, in their order, between the header and the end (the package's
    // programs it runs print to the console themselves).
    const std::vector<std::wstring> body = Body(log);
    EXPECT_TRUE(IsInOrderIn(body, Lines(install))) << Narrow(log) << "---\n" << Printable(install);
    EXPECT_NE(std::find(body.begin(), body.end(), L"Registering uninstaller"), body.end()) << Narrow(log);
    EXPECT_EQ(body.back(), CompletionLine()) << Narrow(log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"Exit code: 16");

    // The quiet removal: the working copy's log, with its result; the folder stays with the files.
    before = LogFiles();
    const std::optional<std::wstring> quiet = UninstallValue(LabSite, L"QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    const ProcessResult removal = RunProgram(*quiet);
    EXPECT_EQ(removal.exitCode, 0u) << Printable(removal);
    WaitForWorkingCopies();
    added = NewLogFiles(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(NamedFor(added[0], LabSite, L"uninstaller")) << std::string(added[0].begin(), added[0].end());
    log = LogLines(added[0]);
    EXPECT_TRUE(HasLineStarting(log, L"Uninstalling " + LabSite)) << Narrow(log);
    EXPECT_TRUE(HasLineStarting(log, L"Uninstallation result: 0x0")) << Narrow(log);
    EXPECT_TRUE(HasLineStarting(log, L"Deleting file '")) << Narrow(log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"Result: 0x0");
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    EXPECT_EQ(LogFiles().size(), before.size() + 1) << "the removal leaves the log folder and its files";

    // A failed run: its log ends with its code.
    testsupport::TempDir dir;
    before = LogFiles();
    const ProcessResult failed = FailedRun(dir);
    EXPECT_EQ(failed.exitCode, 101u) << Printable(failed);
    added = NewLogFiles(before);
    ASSERT_EQ(added.size(), 1u);
    log = LogLines(added[0]);
    EXPECT_NE(added[0].find(L" installer "), std::wstring::npos);
    for (const std::wstring& line : Lines(failed))
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << Narrow(log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"Exit code: 101");
}

// Removed from Wine's installed-programs list, as a person removes it there: the working copy's log holds the
// removal and its result.
TEST(RunLog, AnUninstallationFromTheInstalledProgramsListLeavesItsLog)
{
    const ProcessResult install = InstallSite(L"-site=Lab");
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    const std::set<std::wstring> before = LogFiles();
    testsupport::InteractiveProgram list(L"uninstaller.exe --remove " + testsupport::QuoteArgument(LabSite));
    testsupport::AnswerMessageBox(0, L"Uninstall", L"Yes");
    list.Wait();
    WaitForWorkingCopies();
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    const std::vector<std::wstring> added = NewLogFiles(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(NamedFor(added[0], LabSite, L"uninstaller"));
    const std::vector<std::wstring> log = LogLines(added[0]);
    EXPECT_TRUE(HasLineStarting(log, L"Uninstallation result: 0x0")) << Narrow(log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"Result: 0x0");
}

// However many runs there were, no more than MaxLogFiles files stay: the oldest go first.
TEST(RunLog, TheOldestFilesGoBeyondTheFixedNumber)
{
    testsupport::TempDir dir;
    ASSERT_EQ(FailedRun(dir).exitCode, 101u); // the folder exists now
    for (const std::wstring& name : LogFiles())
        DeleteFileW((LogDir() + L"\\" + name).c_str());
    std::vector<std::wstring> old;
    for (size_t i = 0; i < MaxLogFiles + 5; ++i)
    {
        const std::wstring name = L"Tandrel SSH Server installer 20000101-0000" + std::to_wstring(10 + i) + L" 1.log";
        const std::wstring path = LogDir() + L"\\" + name;
        testsupport::WriteFileBytes(path, "old");
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SYSTEMTIME time{2000, 1, 0, 1, 0, 0, static_cast<WORD>(10 + i), 0};
        FILETIME written{};
        SystemTimeToFileTime(&time, &written);
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
        old.push_back(name);
    }
    const std::set<std::wstring> before = LogFiles();

    ASSERT_EQ(FailedRun(dir).exitCode, 101u);

    const std::set<std::wstring> after = LogFiles();
    EXPECT_EQ(after.size(), MaxLogFiles);
    EXPECT_EQ(NewLogFiles(before).size(), 1u) << "this run's own file stays";
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(after.count(old[i]), i < 6 ? 0u : 1u) << std::string(old[i].begin(), old[i].end());
}

// A log folder that cannot be used (a file stands in its place): the run prints and ends as it does with
// its log, and nothing is written anywhere else.
TEST(RunLog, ALogThatCannotBeWrittenChangesNothingElse)
{
    testsupport::TempDir dir;
    const ProcessResult withLog = FailedRun(dir);
    ASSERT_EQ(withLog.exitCode, 101u);
    testsupport::RemoveTree(LogDir());
    testsupport::WriteFileBytes(LogDir(), "not a folder");

    const ProcessResult withoutLog = FailedRun(dir);

    EXPECT_EQ(withoutLog.exitCode, withLog.exitCode);
    EXPECT_EQ(withoutLog.output, withLog.output);
    EXPECT_EQ(testsupport::ContentOf(LogDir()), "not a folder");
    DeleteFileW(LogDir().c_str());
}
