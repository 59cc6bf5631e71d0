#include "InstallLib/RemoveCreatedFile.h"

#include <windows.h>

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
        const SystemError error(L"DeleteFile()", GetLastError());
        PrintLine(RemoveCreatedFileText::Failed);
        PrintLine(error.Description());
        PrintLine(RemoveCreatedFileText::Scheduling);
        Ravix::ScheduleDeleteOnReboot(path);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
