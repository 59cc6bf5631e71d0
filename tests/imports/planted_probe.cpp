// Imports version.dll on purpose: the import check must reject it.
#include <windows.h>

int wmain(int, wchar_t** argv)
{
    DWORD ignored = 0;
    return GetFileVersionInfoSizeW(argv[0], &ignored) != 0 ? 0 : 1;
}
