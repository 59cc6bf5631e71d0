/*
 * Removes one created file: the direct delete is tried first, and if it fails the error is printed
 * and the path goes on to deletion at the next restart, where a further failure is only printed.
 */
#include "InstallLib/RemoveCreatedFile.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"

void RemoveCreatedFile(const std::wstring& path) noexcept
{
    try
    {
        PrintLine(std::wstring(RemoveCreatedFileText::Removing) + path + L"'");
        if (DeleteFileW(path.c_str()))
            return;
        // The error code is taken before the next PrintLine, because console calls can overwrite
        // the thread's last error.
        const SystemError error(DeleteFileCall, GetLastError());
        PrintLine(RemoveCreatedFileText::Failed);
        PrintLine(error.Description());
        PrintLine(RemoveCreatedFileText::Scheduling);
        ScheduleRollbackDeletion(path);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}

void ScheduleRollbackDeletion(const std::wstring& path) noexcept
{
    try
    {
        // Building or printing the failure text can raise as well; the outer handler stops that,
        // since an exception leaving a noexcept function ends the process.
        try
        {
            Ravix::DeleteOnReboot(path).Schedule();
        }
        catch (const WException& failure)
        {
            PrintLine(RemoveCreatedFileText::SchedulingFailed);
            PrintLine(std::wstring(failure.Description()) + L" ('" + path + L"')");
        }
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
