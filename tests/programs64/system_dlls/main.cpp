// Prints the system DLL folder the product's DLL loader uses in this 64-bit build and whether a system DLL
// loads from it by its full path:
//   folder: <path>
//   loaded: yes|no
#include <cstdio>
#include <string>

#include "winsys/DllLoader.h"

int wmain()
{
    const wchar_t* failedFunction = nullptr;
    const std::wstring folder = Ravix::SystemDllDirectory(failedFunction);
    const Ravix::DllLoader shell(L"shell32.dll", Ravix::DllLoader::NoThrowLoad | Ravix::DllLoader::AlteredSearchPath |
                                                     Ravix::DllLoader::FromSystemDirectory);
    std::printf("folder: %ls\nloaded: %s\n", folder.c_str(), shell.IsLoaded() ? "yes" : "no");
    return 0;
}
