// rand_s: random bits from the system's generator.
#define _CRT_RAND_S
#include "winsys/NewFileReplacement.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

namespace {
constexpr int NameAttempts = 100;

// path, a dot and 32 random bits: a name nobody can take first.
std::wstring NewName(const std::wstring& path)
{
    unsigned int value = 0;
    // rand_s returns nonzero on failure, and only then are the tick count, process id and rand()
    // mixed instead. With either source, CREATE_NEW refuses a name that is already taken.
    if (rand_s(&value) != 0)
        value = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<unsigned>(std::rand());
    // The dot, eight digits and the terminator fill all 10 characters: 0x1A2B becomes ".00001A2B".
    wchar_t digits[10];
    std::swprintf(digits, std::size(digits), L".%08X", value);
    return path + digits;
}

// The new file, removed unless kept.
class StagedFile
{
public:
    explicit StagedFile(const std::wstring& path)
    {
        // Starting with the clash error lets the first attempt run. Only a clash is retried;
        // another error ends the loop and is raised, with no file created that would need
        // removing.
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < NameAttempts && error == ERROR_FILE_EXISTS; ++attempt)
        {
            path_ = NewName(path);
            handle_.reset(
                CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            error = handle_ ? ERROR_SUCCESS : GetLastError();
        }
        if (error != ERROR_SUCCESS)
            throw SystemError(CreateFileCall, error);
    }
    ~StagedFile()
    {
        // The file was opened without sharing, so it cannot be deleted until this handle is
        // closed.
        handle_.reset();
        if (!kept_)
            DeleteFileW(path_.c_str());
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void Write(std::string_view bytes)
    {
        DWORD written = 0;
        if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            throw SystemError(WriteFileCall, GetLastError());
        // Forces the bytes to disk before the move puts them under the target's name.
        if (!FlushFileBuffers(handle_.get()))
            throw SystemError(FlushFileBuffersCall, GetLastError());
        // An open handle without sharing would also block the rename, so Write has to finish
        // before MoveOver.
        handle_.reset();
    }
    void MoveOver(const std::wstring& target)
    {
        // The new name only extends the target's path, so both are in one folder and the move is a
        // rename within a volume.
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw SystemError(MoveFileExCall, GetLastError());
        // Set only after the move succeeds; until then the destructor deletes the new file.
        kept_ = true;
    }

private:
    std::wstring path_;
    Ravix::UniqueHandle handle_;
    bool kept_ = false;
};
} // namespace

// The old file keeps its contents until the final move, so a failure while creating or writing
// leaves it as it was.
void ReplaceWithNewFile(const std::wstring& path, std::string_view bytes)
{
    StagedFile staged(path);
    staged.Write(bytes);
    staged.MoveOver(path);
}
