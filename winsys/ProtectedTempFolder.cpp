// rand_s: random bits from the system's generator.
#define _CRT_RAND_S
#include "winsys/ProtectedTempFolder.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/WinSecurity.h"

using namespace ProtectedTempFolderText;

namespace {
// A path that keeps growing between the calls is given up after this many reads.
constexpr int MaxTempPathReads = 8;
} // namespace

std::wstring TemporaryFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < MaxTempPathReads; ++attempt)
    {
        const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            throw SystemError(std::wstring(TempPathFailed), GetLastError());
        // On success the length excludes the terminator, so it is below the buffer size. With 261
        // characters of room and 300 needed, the call returns 300 and the next round has 301.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // Too small: length is the size needed, its terminator included (the variable may grow meanwhile).
        buffer.assign(length + 1, L'\0');
    }
    throw SystemError(std::wstring(TempPathFailed), ERROR_INSUFFICIENT_BUFFER);
}

std::wstring CreateProtectedTempFolder(const std::function<std::wstring()>& nextName, int attempts)
{
    // Must stay in scope together with the descriptor until the folder exists, because
    // SECURITY_ATTRIBUTES only points to its security descriptor.
    ExplicitAccessList entries;
    entries.Add(CreatorOwnerSid(), FILE_ALL_ACCESS);
    entries.Add(AdministratorsSid(), FILE_ALL_ACCESS);
    entries.Add(LocalSystemSid(), FILE_ALL_ACCESS);
    const ProtectedDaclDescriptor descriptor(entries);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();

    return CreateNewFolder(TemporaryFolder(), nextName, attempts, attributes, CreateDirFailed);
}

std::wstring CreateNewFolder(const std::wstring& parent, const std::function<std::wstring()>& nextName, int attempts,
                             SECURITY_ATTRIBUTES& attributes, std::wstring_view failedText)
{
    std::wstring folder;
    // Starting with this code lets the loop run its first round; it is also the code reported when
    // attempts is zero or every name was taken.
    DWORD code = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < attempts && code == ERROR_ALREADY_EXISTS; ++attempt)
    {
        folder = JoinPath(parent, nextName());
        // Creating and testing are one step: the call fails on an existing folder, so there is no
        // gap between a check and the creation.
        if (CreateDirectoryW(folder.c_str(), &attributes))
            return folder;
        // Any other code, such as access denied, ends the loop at once, since a new name would not
        // help.
        code = GetLastError();
    }
    throw SystemError(std::wstring(failedText) + folder + std::wstring(CreateDirFailedEnd), code);
}

std::wstring RandomFolderName(std::wstring_view prefix)
{
    unsigned int value = 0;
    if (rand_s(&value) != 0)
        value = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<unsigned>(std::rand());
    // Eight digits and the terminator; 0x1A2B is written as "00001A2B", so the name's length does
    // not vary with the value.
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08X", value);
    return std::wstring(prefix) + digits;
}
