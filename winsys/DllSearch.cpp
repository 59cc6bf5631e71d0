/*
 * Changes the search for the whole process, so it affects only later loads by name.
 */
#include "winsys/DllSearch.h"

#include <windows.h>

#include "winsys/Kernel32Functions.h"

namespace Ravix {

void RestrictDllSearchToSystemFolder()
{
    if (!Kernel32::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");
}

} // namespace Ravix
