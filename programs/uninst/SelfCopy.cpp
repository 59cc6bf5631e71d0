#include "programs/uninst/SelfCopy.h"

#include <cstdio>
#include <vector>

#include "foundation/WException.h"
#include "programs/common/OwnExecutable.h"
#include "winsys/Path.h"
#include "winsys/CommandLineArgument.h"

using namespace SelfCopyText;

namespace {

constexpr DWORD MainExitWaitMs = 60000;
constexpr int NameAttempts = 100;

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        throw SystemError(L"GetTempPath()", GetLastError());
    return std::wstring(buffer, length);
}

// A copy of the running executable under a name not used yet.
std::wstring CopyToTemp(const std::wstring& source)
{
    const std::wstring folder = TempFolder();
    DWORD seed = GetTickCount() ^ GetCurrentProcessId();
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        seed = seed * 1103515245 + 12345;
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L"%04X.exe", static_cast<unsigned>((seed >> 16) & 0xFFFF));
        const std::wstring target = JoinPath(folder, std::wstring(NamePrefix) + suffix);
        if (CopyFileW(source.c_str(), target.c_str(), TRUE))
            return target;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            throw SystemError(L"CopyFile()", GetLastError());
    }
    throw SystemError(L"CopyFile()", ERROR_FILE_EXISTS);
}

}  // namespace

void StartSelfCopy(const UninstallArguments& arguments)
{
    const std::wstring mainFile = OwnExecutablePath();
    const std::wstring copy = CopyToTemp(mainFile);
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        const DWORD error = GetLastError();
        DeleteFileW(copy.c_str());
        throw SystemError(L"DuplicateHandle()", error);
    }
    const OwnedHandle ownProcess(self);
    std::wstring commandLine = QuoteArgument(copy, Quoting::Always) + L" " + CopyArguments(arguments, self, mainFile);
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    // The copy works from the temporary folder, so that no folder of the site is its current one.
    const std::wstring workingFolder = SplitPath(copy).parent;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, workingFolder.c_str(), &startup,
                        &process)) {
        const DWORD error = GetLastError();
        DeleteFileW(copy.c_str());
        throw SystemError(L"CreateProcessW()", error);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void WaitForMainProcess(const UninstallArguments& arguments)
{
    if (!arguments.mainProcess)
        return;
    WaitForSingleObject(arguments.mainProcess, MainExitWaitMs);
    CloseHandle(arguments.mainProcess);
}
