/*
 * Creates throwaway site folders on drive C, runs the built programs inside them, and wraps the
 * service manager and registry calls the tests need. The SiteFolder constructor derives the names
 * and creates the folders; Place then has to copy a program in before Run can start it there. No
 * code here deletes a folder, so a test removes Root() itself. Folder setup and registry writes
 * throw on failure, while the queries report it through their return value.
 */
#include "ProgramsFixture.h"

#include <atomic>
#include <stdexcept>

#include "core/SiteNames.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

using testsupport::TestEnv;

std::wstring BuiltProgram(const std::wstring& fileName)
{
    return TestEnv::BinDir() + L"\\programs32\\bin\\" + fileName;
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    // Characters outside ASCII become '?', so the result suits messages and ASCII comparisons but
    // cannot be used as a path again.
    for (wchar_t c : text)
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would take a missing
    // path for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SiteFolder::SiteFolder(const std::wstring& siteId)
{
    static std::atomic<int> counter{0};
    // The process id separates concurrent test runs and the counter separates sites within one:
    // process 420 gets C:\TnE2E-420-1, then C:\TnE2E-420-2.
    root_ = L"C:\\TnE2E-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    siteName_ = siteId.empty() ? L"Tandrel SSH Server" : L"Tandrel SSH Server - " + siteId;
    serviceName_ = ServiceNameForSite(siteName_);
    dir_ = root_ + L"\\" + siteName_;
    // CreateDirectoryW makes one level at a time, hence the root first, and it fails on an
    // existing folder, so a leftover one throws.
    if (!CreateDirectoryW(root_.c_str(), nullptr) || !CreateDirectoryW(dir_.c_str(), nullptr))
        throw std::runtime_error("cannot create " + Narrow(dir_));
}

void SiteFolder::Place(const std::wstring& program) const
{
    if (!CopyFileW(BuiltProgram(program).c_str(), Path(program).c_str(), FALSE))
        throw std::runtime_error("cannot copy " + Narrow(program));
}

DWORD SiteFolder::Run(const std::wstring& program, const std::wstring& arguments, std::string* output) const
{
    // Only the program path is quoted here; the caller quotes the arguments.
    const testsupport::ProcessResult result =
        testsupport::RunCaptured(testsupport::QuoteArgument(Path(program)) + L" " + arguments);
    if (output)
        *output = result.output;
    return result.exitCode;
}

namespace {

struct ServiceHandleClose
{
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleClose>;

ServiceHandle OpenService(const std::wstring& name, DWORD access)
{
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return nullptr;
    return ServiceHandle(OpenServiceW(manager.get(), name.c_str(), access));
}

} // namespace

bool StartService(const std::wstring& serviceName)
{
    const ServiceHandle service = OpenService(serviceName, SERVICE_START);
    // True means the start was accepted, not that the service is running yet; WaitForServiceState
    // covers the rest.
    return service && StartServiceW(service.get(), 0, nullptr);
}

DWORD WaitForServiceState(const std::wstring& serviceName, DWORD state)
{
    DWORD seen = 0;
    // 200 polls 50 ms apart give about 10 s; a timeout only shows in the returned state.
    for (int i = 0; i < 200; ++i)
    {
        seen = ServiceState(serviceName);
        if (seen == state)
            break;
        Sleep(50);
    }
    return seen;
}

bool KeyExists(HKEY root, const std::wstring& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring ReadString(HKEY root, const std::wstring& subKey, const wchar_t* name)
{
    wchar_t buffer[4096] = {};
    // The size is in bytes: 8192 less 2 for a final null. A longer value fails and reads as empty,
    // like a missing one.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    return buffer;
}

void WriteString(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& value)
{
    // The byte count includes the terminator, so "abc" is stored as 8 bytes. A missing subkey is
    // created.
    const LSTATUS status = RegSetKeyValueW(root, subKey.c_str(), name, REG_SZ, value.c_str(),
                                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot write " + Narrow(subKey));
}

void WriteNumber(HKEY root, const std::wstring& subKey, const wchar_t* name, DWORD value)
{
    if (RegSetKeyValueW(root, subKey.c_str(), name, REG_DWORD, &value, sizeof value) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write " + Narrow(subKey));
}

DWORD ReadNumber(HKEY root, const std::wstring& subKey, const wchar_t* name, DWORD missing)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value of another type also yields the caller's default.
    if (RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return missing;
    return value;
}
