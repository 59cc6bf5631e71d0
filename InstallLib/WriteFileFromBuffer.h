#pragma once
// Installation operation: one file written from memory.
#include <cstddef>
#include <string>

#include "InstallLib/OperationWithRollback.h"

class WriteFileFromBuffer : public OperationWithRollback
{
public:
    // Touches nothing on disk; Write makes the change.
    WriteFileFromBuffer() = default;
    // Removes the file unless committed or -noRollback, once it has been created.
    ~WriteFileFromBuffer();

    // Writes the file, or ends the run (104 when an existing file may not be overwritten, 109 on failure).
    void Write(const std::wstring& path, const void* data, size_t size);

private:
    std::wstring path;
    bool done = false;
};
