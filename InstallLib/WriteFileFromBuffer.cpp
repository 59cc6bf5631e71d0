/*
 * Writes one file from memory and, on rollback, deletes it and restores what it replaced. Write
 * sets done only after the file has been created, so that a failure before that point does not
 * make the destructor delete a file this object did not make.
 */
#include "InstallLib/WriteFileFromBuffer.h"

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "InstallLib/InstalledFile.h"
#include "InstallLib/OutputFile.h"
#include "InstallLib/RemoveCreatedFile.h"

WriteFileFromBuffer::~WriteFileFromBuffer()
{
    if (RollbackDue(done))
        RemoveCreatedFile(path);
    // Restored after the removal above, so that the old file can return to the same path.
    if (RollbackDue(true))
        overwritten.RestoreAll();
}

void WriteFileFromBuffer::Commit()
{
    OperationWithRollback::Commit();
    overwritten.Discard();
}

void WriteFileFromBuffer::Write(const std::wstring& targetPath, const void* data, size_t size)
{
    done = false;
    path = targetPath;
    // The data is at hand: only a file that already holds it is no conflict, and that is known before writing.
    const bool identical = FileHolds(path, data, size);
    const bool compareWhenWritten =
        PrepareInstalledFile(journal, path, &overwritten, identical ? std::optional<ULONGLONG>(size) : std::nullopt);
    {
        // The block ends the file object's life before the comparison below.
        OutputFile file;
        if (DWORD error = file.Create(path))
            FailCreatingInstalledFile(path, SystemError(CreateFileCall, error));
        done = true;
        if (DWORD error = file.Write(data, size))
            FailWritingInstalledFile(path, SystemError(WriteFileCall, error));
    }
    if (compareWhenWritten)
        ConfirmOverwriteUnlessIdentical(path, overwritten);
}
