#pragma once
// Installation operation: one file written from memory.
#include <cstddef>
#include <string>

#include "InstallLib/OperationWithRollback.h"
#include "InstallLib/OverwrittenFiles.h"

class RunJournal;

class WriteFileFromBuffer : public OperationWithRollback
{
public:
    // Touches nothing on disk; Write makes the change, journalled first.
    explicit WriteFileFromBuffer(RunJournal& journal) : journal(journal), overwritten(journal) {}
    // Removes the file unless committed or -noRollback, once it has been created, and puts back the file it
    // overwrote.
    ~WriteFileFromBuffer();

    // Keeps the file; the one it overwrote is deleted.
    void Commit() override;

    // Writes the file, or ends the run (104 when an existing file may not be overwritten, 109 on failure).
    void Write(const std::wstring& path, const void* data, size_t size);

private:
    RunJournal& journal;
    std::wstring path;
    bool done = false;
    OverwrittenFiles overwritten;
};
