/*
 * Creates a file and writes buffers to it in full, handing failures back as Windows error codes.
 */
#include "InstallLib/OutputFile.h"

#include <algorithm>

DWORD OutputFile::Create(const std::wstring& path)
{
    handle_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return IsOpen() ? 0 : GetLastError();
}

DWORD OutputFile::Write(const void* data, size_t size)
{
    const BYTE* next = static_cast<const BYTE*>(data);
    while (size != 0)
    {
        // WriteFile takes a 32-bit count, so a large buffer goes in pieces of at most 1 GiB; 2.5
        // GiB needs at least three calls.
        const DWORD request = static_cast<DWORD>(std::min<size_t>(size, 0x40000000));
        DWORD written = 0;
        if (!WriteFile(handle_.get(), next, request, &written, nullptr))
            return GetLastError();
        // Success without progress would otherwise repeat this loop forever.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        next += written;
        size -= written;
    }
    return 0;
}
