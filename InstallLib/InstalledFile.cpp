/*
 * Surrounds the writing of an installed file. PrepareInstalledFile deals with a file already at
 * the path and registers the deletion of the new one before the caller writes it; the two public
 * Fail functions end the run when creating or writing goes wrong. A result of true means that the
 * overwrite question is still open: the caller must then close the new file and call
 * ConfirmOverwriteUnlessIdentical, which compares it with the copy moved aside. FileHolds makes a
 * similar comparison against data in memory.
 */
#include "InstallLib/InstalledFile.h"
#include "core/RunJournal.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/UninstallCommands.h"
#include "InstallLib/ConfirmOverwrite.h"
#include "InstallLib/OverwrittenFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr DWORD CompareChunk = 64 * 1024;

ULONGLONG FileSizeOf(const WIN32_FILE_ATTRIBUTE_DATA& data)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
    // undefined. High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Whether the two files hold the same bytes; a file that cannot be read counts as different.
bool FilesIdentical(const std::wstring& a, const std::wstring& b)
{
    const auto open = [](const std::wstring& path) {
        // Sharing only reads makes the open fail while another handle has the file open for
        // writing, which is one reason why the new file must be closed before it is compared.
        return Ravix::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    const Ravix::UniqueHandle first = open(a), second = open(b);
    if (!first || !second)
        return false;
    std::vector<BYTE> bufferA(CompareChunk), bufferB(CompareChunk);
    for (;;)
    {
        DWORD readA = 0, readB = 0;
        if (!ReadFile(first.get(), bufferA.data(), CompareChunk, &readA, nullptr) ||
            !ReadFile(second.get(), bufferB.data(), CompareChunk, &readB, nullptr) || readA != readB)
            return false;
        // Both counts are equal here, so 0 means that both files ended together. A file that ends
        // earlier has already shown up as a difference in the counts.
        if (readA == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), readA) != 0)
            return false;
    }
}

[[noreturn]] void Fail(std::wstring_view boxStart, std::wstring_view consoleStart, const std::wstring& path,
                       const SystemError& error)
{
    const std::wstring description(error.Description());
    FailInstallation(ExitCode::TargetFileWriteFailed, InstalledFileText::FailedTitle,
                     std::wstring(boxStart) + path + std::wstring(InstalledFileText::BoxFailed) + description,
                     std::wstring(consoleStart) + description);
}
} // namespace

bool PrepareInstalledFile(RunJournal& journal, const std::wstring& path, OverwrittenFiles* overwritten,
                          std::optional<ULONGLONG> newSize)
{
    PrintLine(std::wstring(InstalledFileText::Installing) + path + L"'");
    WIN32_FILE_ATTRIBUTE_DATA existing{};
    const bool exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &existing) != FALSE;
    const DWORD lookupError = GetLastError();
    // The error code has a meaning only when the lookup failed. Any other error, such as access
    // denied, does not prove that the path is free, so absent stays false.
    const bool absent = !exists && (lookupError == ERROR_FILE_NOT_FOUND || lookupError == ERROR_PATH_NOT_FOUND);
    // Equal size is only a hint of equal content, but enough to postpone the question. Without
    // overwritten there would be no copy to compare with later, and a directory does not qualify.
    const bool mayBeIdentical = exists && overwritten && newSize &&
                                (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                                FileSizeOf(existing) == *newSize;
    if (exists)
    {
        if (!mayBeIdentical)
            ConfirmOverwrite(path);
        if (overwritten)
        {
            // A nonzero result is the Windows error code of the move. The run then ends before the
            // deletion of the path is registered below, so the user's file that stayed in place
            // does not get marked for deletion.
            if (const DWORD code = overwritten->MoveAside(path))
                FailCreatingInstalledFile(path, SystemError(MoveFileExCall, code));
        }
    }
    AppendUninstallCommand(UninstallCommand::DelFile, path);
    // Journalled before the caller writes the file, so an interrupted run still has the entry for
    // a partly written one.
    journal.Record(ExitCode::TargetFileWriteFailed, UninstallCommand::DelFile, path);
    using Existence = Ravix::DeleteOnReboot::PathExistence;
    Ravix::CancelDeleteOnReboot(path, absent ? Existence::Absent : Existence::Unknown);
    return mayBeIdentical;
}

bool FileHolds(const std::wstring& path, const void* data, size_t size)
{
    const Ravix::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER length{};
    // A different length settles the answer without reading. It also means that each read below
    // should be full, so a short one counts as a difference. An empty file matches size 0 without
    // entering the loop.
    if (!file || !GetFileSizeEx(file.get(), &length) || static_cast<ULONGLONG>(length.QuadPart) != size)
        return false;
    std::vector<BYTE> buffer(CompareChunk);
    const BYTE* expected = static_cast<const BYTE*>(data);
    for (size_t offset = 0; offset < size;)
    {
        DWORD read = 0;
        // The last chunk is cut to what is left: 150000 bytes are read as 65536, 65536 and 18928.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(CompareChunk, size - offset));
        if (!ReadFile(file.get(), buffer.data(), want, &read, nullptr) || read != want ||
            std::memcmp(buffer.data(), expected + offset, read) != 0)
            return false;
        offset += read;
    }
    return true;
}

void ConfirmOverwriteUnlessIdentical(const std::wstring& path, const OverwrittenFiles& overwritten)
{
    const std::wstring aside = overwritten.AsidePathOf(path);
    // With no copy moved aside there is nothing to prove the files equal, so the question is
    // asked.
    if (aside.empty() || !FilesIdentical(path, aside))
        ConfirmOverwrite(path);
}

void FailCreatingInstalledFile(const std::wstring& path, const SystemError& error)
{
    Fail(InstalledFileText::CreatingBox, InstalledFileText::CreatingConsole, path, error);
}

void FailWritingInstalledFile(const std::wstring& path, const SystemError& error)
{
    Fail(InstalledFileText::WritingBox, InstalledFileText::WritingConsole, path, error);
}
