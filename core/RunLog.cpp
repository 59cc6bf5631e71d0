/*
 * Copies what a run prints to the console into a UTF-8 log file. StartRunLog creates the process's
 * one RunLogFile and registers it as the console's copy; each printed piece then passes through
 * Append, which collects bytes in memory until a site is known and the file can be opened. The two
 * ending functions unhook the copy, write the closing lines and destroy the object. The first
 * failure sets a flag that silences the log for good, and exceptions are stopped here so that the
 * run never sees them.
 */
#include "core/RunLog.h"

#include <aclapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/Console.h"
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/FolderEntries.h"
#include "winsys/ObjectTrust.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WindowsVersion.h"
#include "core/ProductInfo.h"

using namespace RunLogText;

namespace {

// The format has to take six unsigned numbers in the order year to second, and its result has to
// fit 31 characters; the longest used here gives 19.
std::wstring TimeText(const SYSTEMTIME& t, const wchar_t* format)
{
    wchar_t text[32];
    std::swprintf(text, 32, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::wstring Now()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeText(now, L"%04u-%02u-%02u %02u:%02u:%02u");
}

// A folder that exists and that nobody but the trusted principals may change, or one made so now.
bool SecureFolder(const std::wstring& path)
{
    // The descriptor is passed to the creation itself, so a new folder never exists with inherited
    // rights, not even briefly.
    const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::Folder);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    if (CreateDirectoryW(path.c_str(), &attributes))
        return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // An existing name counts only as a real folder: a file cannot hold logs, and a junction or
    // link would lead the writes to some other place.
    const DWORD kind = GetFileAttributesW(path.c_str());
    if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY) || (kind & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Both pointers point into the descriptor that read owns, so read has to live until
    // JudgeObject is done.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    Ravix::UniqueLocal read;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr,
                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(read.put())) != ERROR_SUCCESS)
        return false;
    return JudgeObject(owner, dacl, TrustedPrincipals::OfThisProcess(), FolderUnsafeRights()).IsSafe();
}

// Control characters and those Windows forbids in file names become underscores: "a\b:c" gives
// "a_b_c". With the separators gone, a site name cannot lead out of the log folder.
std::wstring SafeFileNamePart(std::wstring_view text)
{
    std::wstring part(text);
    for (wchar_t& c : part)
        if (c < L' ' || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            c = L'_';
    return part;
}

// Removes the oldest log files while there are more than MaxLogFiles.
void RemoveOldLogs(const std::wstring& folder)
{
    struct Found
    {
        ULONGLONG written;
        std::wstring name;
    };
    std::vector<Found> logs;
    Ravix::FolderEntries entries(folder, L"*" + std::wstring(Extension));
    // The two halves of the write time are joined into one 64-bit number, so that comparing
    // numbers compares times.
    for (Ravix::FolderEntry entry; entries.Next(entry);)
        if (!entry.IsFolder())
            logs.push_back(
                {(static_cast<ULONGLONG>(entry.lastWrite.dwHighDateTime) << 32) | entry.lastWrite.dwLowDateTime,
                 entry.name});
    if (logs.size() <= MaxLogFiles)
        return;
    // Oldest first; equal times are ordered by name, so the choice does not depend on the order of
    // enumeration.
    std::sort(logs.begin(), logs.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    // With 33 files and a limit of 30, i runs over 0, 1 and 2. A file that cannot be deleted is
    // passed over and counts again the next time.
    for (size_t i = 0; i + MaxLogFiles < logs.size(); ++i)
        DeleteFileW(JoinPath(folder, logs[i].name).c_str());
}

// A log is in one of three states: collecting in pending_, writing to file_, or failed. The failed
// state is final, because nothing resets failed_.
class RunLogFile final : public ConsoleCopy
{
public:
    RunLogFile(std::wstring_view program, std::wstring_view site) : program_(program)
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        started_ = TimeText(now, L"%04u%02u%02u-%02u%02u%02u");
        wchar_t path[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        const WindowsVersion version = ReadWindowsVersion();
        Line(std::wstring(Started) + TimeText(now, L"%04u-%02u-%02u %02u:%02u:%02u"));
        // A path cut off by the buffer is reported with length MAX_PATH; it is then logged as
        // empty instead of incomplete.
        Line(std::wstring(Program) + std::wstring(path, length < MAX_PATH ? length : 0));
        Line(std::wstring(CommandLine) + GetCommandLineW());
        Line(std::wstring(Windows) + std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) +
             L" (platform " + std::to_wstring(version.platform) + L")");
        Line(std::wstring(ProcessId) + std::to_wstring(GetCurrentProcessId()));
        Line({});
        // Comes after the header lines, which are waiting in pending_ by now and go to the file as
        // its first bytes.
        if (!site.empty())
            SetSite(site);
    }

    // An exception leaving a noexcept function would end the process, so even running out of
    // memory here only marks the log as failed.
    void Copy(std::wstring_view text, bool lineEnd) noexcept override
    {
        try
        {
            Append(text, lineEnd);
        }
        catch (...)
        {
            failed_ = true;
        }
    }

    // The first site given stays: a later one is ignored, because the file already bears the name
    // of the first.
    void SetSite(std::wstring_view site)
    {
        if (!site_.empty() || failed_)
            return;
        site_ = site;
        Open();
    }

    void End(const std::wstring& outcome)
    {
        Line({});
        Line(std::wstring(Ended) + Now());
        Line(outcome);
        // The closing lines are already in pending_ at this point, so opening the file under the
        // product name writes the whole log at once.
        if (site_.empty())
            SetSite(ProductName);
        file_.reset();
    }

private:
    void Line(std::wstring_view text) { Append(text, true); }

    void Append(std::wstring_view text, bool lineEnd)
    {
        if (failed_)
            return;
        std::wstring wide(text);
        if (lineEnd)
            wide += L"\r\n";
        // The first call only measures. Empty text gives size 0 and skips the second call.
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                                nullptr);
        if (!file_)
        {
            pending_ += bytes;
            return;
        }
        Write(bytes);
    }

    // A partial write counts as a failure too. Closing the file and setting failed_ together keeps
    // Append from collecting into pending_ again for a file that is gone.
    void Write(const std::string& bytes)
    {
        DWORD written = 0;
        if (!bytes.empty() &&
            (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
             written != bytes.size()))
        {
            failed_ = true;
            file_.reset();
        }
    }

    void Open()
    {
        const std::wstring folder = LogFolder();
        // The parent comes first: CreateDirectoryW makes one level only, and whoever may change
        // the parent could replace the folder below it.
        if (folder.empty() || !SecureFolder(SplitPath(folder).parent) || !SecureFolder(folder))
        {
            failed_ = true;
            return;
        }
        const std::wstring name = SafeFileNamePart(site_) + L" " + SafeFileNamePart(program_) + L" " + started_ + L" " +
                                  std::to_wstring(GetCurrentProcessId()) + std::wstring(Extension);
        // CREATE_NEW refuses a file that already exists instead of overwriting it. Others may read
        // the log while the run is still writing it.
        file_.reset(CreateFileW(JoinPath(folder, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_)
        {
            failed_ = true;
            return;
        }
        // The waiting lines go out before any new ones, which keeps the log in printing order.
        Write(pending_);
        pending_.clear();
        // Runs after the new file exists, so that file is counted in the limit.
        RemoveOldLogs(folder);
    }

    std::wstring program_;
    std::wstring site_;
    std::wstring started_;
    std::string pending_; // UTF-8 lines until the file is open
    Ravix::UniqueHandle file_;
    bool failed_ = false;
};

std::unique_ptr<RunLogFile>& TheLog()
{
    static std::unique_ptr<RunLogFile> log;
    return log;
}

void End(const std::wstring& outcome)
{
    std::unique_ptr<RunLogFile>& log = TheLog();
    if (!log)
        return;
    // The console must let go of the log before log.reset() destroys it, or the next printed text
    // would go through a dangling pointer.
    SetConsoleCopy(nullptr);
    try
    {
        log->End(outcome);
    }
    catch (...)
    {
        // A log that cannot be written changes nothing.
    }
    log.reset();
}

} // namespace

// An empty result makes Open mark the log as failed; no other folder is tried.
std::wstring LogFolder()
{
    wchar_t common[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)) || !*common)
        return {};
    return JoinPath(JoinPath(common, std::wstring(ProductFolder)), std::wstring(LogsFolder));
}

void StartRunLog(std::wstring_view program, std::wstring_view site)
{
    if (TheLog())
        return;
    try
    {
        TheLog() = std::make_unique<RunLogFile>(program, site);
        // Registered only once the constructor has succeeded, so the console never holds a
        // half-built log.
        SetConsoleCopy(TheLog().get());
    }
    catch (...)
    {
        TheLog().reset();
    }
}

void RunLogSite(std::wstring_view site)
{
    if (!TheLog())
        return;
    try
    {
        TheLog()->SetSite(site);
    }
    catch (...)
    {
        // As above: the run goes on without its log.
    }
}

void EndRunLog(DWORD exitCode)
{
    End(std::wstring(ExitCode) + std::to_wstring(exitCode));
}

// The number is written in hexadecimal without leading zeros: 10 becomes "Result: 0xA". The buffer
// has ample room for the eight digits of a DWORD.
void EndRunLogWithResult(DWORD result)
{
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%lX", static_cast<unsigned long>(result));
    End(std::wstring(Result) + hex);
}
