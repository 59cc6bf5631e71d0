/*
 * Plants uninstall entries in the registry, runs the installer and collects what happened.
 * RunInstaller hands a log path and a mode to the child through its environment, then joins the
 * exit code, the captured output and the log's lines into one InstallerRun, whose Text and From
 * work on the captured output. EntryExists and RunValue read the registry afresh at each call.
 */
#include "UpgradeSupport.h"

#include <shlwapi.h>

#include "testsupport/TestEnv.h"
#include "testsupport/UninstallEntryWrite.h"

namespace {

const std::wstring UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A file that cannot be opened gives no lines, so a log that was never created reads as no starts.
// A line counts only once its newline is there: "a\nb" gives just "a".
std::vector<std::wstring> ReadUtf8Lines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string bytes(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = bytes.substr(start, end - start);
        // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count is room enough;
        // the resize then trims, as for a two-byte "é" that becomes one unit.
        std::wstring wide(line.size(), L'\0');
        wide.resize(MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), int(wide.size())));
        lines.push_back(wide);
    }
    return lines;
}

} // namespace

void WriteEntry(const Entry& entry)
{
    std::vector<testsupport::EntryValue> values;
    if (!entry.version.empty())
        values.emplace_back(L"Version", entry.version);
    // Written even when empty, unlike the values around it.
    values.emplace_back(L"InstallDir", entry.installDir);
    if (!entry.uninstallString.empty())
        values.emplace_back(L"UninstallString", entry.uninstallString);
    if (!entry.uninstallParam.empty())
        values.emplace_back(L"UninstallParam", entry.uninstallParam);
    testsupport::WriteUninstallEntry(entry.keyName, values);
}

void DeleteEntry(const std::wstring& keyName)
{
    testsupport::DeleteUninstallEntry(keyName);
}

bool EntryExists(const std::wstring& keyName)
{
    HKEY key = nullptr;
    // The 32-bit view is read whatever the bitness of the test program. Any failure to open the
    // key counts as absent.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (UninstallRoot + L"\\" + keyName).c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                      &key) != 0)
        return false;
    RegCloseKey(key);
    return true;
}

void CreateDirectories(const std::wstring& path)
{
    // Starts behind the drive root. "C:\A\B" makes "C:\A" at i = 4 and "C:\A\B" at i = 6; a folder
    // that already exists just makes its call fail, which is ignored.
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

std::wstring InstallerRun::Text() const
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\n";
    return text;
}

Lines InstallerRun::From(const std::wstring& prefix) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return Lines(lines.begin() + i, lines.end());
    return {};
}

InstallerRun RunInstaller(const std::wstring& arguments, const RunOptions& options)
{
    testsupport::TempDir logDir;
    testsupport::ProcessOptions process;
    process.environment = options.environment;
    process.environment.emplace_back(L"TN_FAKE_UNINST_LOG", logDir.Join(L"log.txt"));
    process.environment.emplace_back(L"TN_FAKE_UNINST_MODE", options.mode);
    const std::wstring installer =
        options.installer.empty() ? testsupport::TestEnv::InstallerPath() : options.installer;
    const testsupport::ProcessResult result =
        testsupport::RunCaptured(testsupport::QuoteArgument(installer) + L" " + arguments, process);
    InstallerRun run;
    // A timeout becomes 0xFFFFFFFF, so it cannot pass for a successful exit code.
    run.exitCode = result.timedOut ? DWORD(-1) : result.exitCode;
    run.lines = testsupport::AnsiLines(result.output);
    run.commandLines = ReadUtf8Lines(logDir.Join(L"log.txt"));
    return run;
}

std::wstring FakeUninstaller()
{
    return L"\"" + testsupport::TestEnv::TestProgram(L"tn-fake-uninst.exe") + L"\"";
}
std::wstring FakeUninstallerInstaller()
{
    // Left unquoted because RunInstaller quotes options.installer itself.
    return testsupport::TestEnv::TestProgram(L"tn-installer-fake-uninst.exe");
}

std::wstring RunValue(const std::wstring& name)
{
    wchar_t buffer[4096];
    // In bytes, not characters, as RegGetValueW expects.
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name.c_str(),
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != 0)
        return L"(absent)";
    return buffer;
}
