#pragma once
// A file opened for writing, closed when the object goes.
#include <windows.h>
#include <cstddef>
#include <string>

#include "winsys/UniqueHandle.h"

class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file for writing (others may read it), closing the file open before.
    // Returns 0 or the Windows error code.
    DWORD Create(const std::wstring& path);
    // Writes all bytes; returns 0 or the Windows error code.
    DWORD Write(const void* data, size_t size);
    bool IsOpen() const { return static_cast<bool>(handle_); }
    void Close() { handle_.reset(); }

private:
    Ravix::UniqueHandle handle_;
};
