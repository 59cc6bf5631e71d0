/*
 * Gives access to the shared DLL loaders through plain functions of the form Library& (), which
 * SystemFunctionOrRaise accepts as its load argument; a library that no caller asks for here is
 * not loaded by this code.
 */
#include "winsys/SystemDlls.h"

namespace Ravix {

Advapi32Dll& DelayLoadAdvapi32Dll()
{
    return LazySingleton<Advapi32Dll>::Instance();
}

KtmW32Dll& DelayLoadKtmW32Dll()
{
    return LazySingleton<KtmW32Dll>::Instance();
}

VersionDll& DelayLoadVersionDll()
{
    return LazySingleton<VersionDll>::Instance();
}

Secur32Dll& DelayLoadSecur32Dll()
{
    return LazySingleton<Secur32Dll>::Instance();
}

Crypt32Dll& DelayLoadCrypt32Dll()
{
    return LazySingleton<Crypt32Dll>::Instance();
}

Ole32Dll& DelayLoadOle32Dll()
{
    return LazySingleton<Ole32Dll>::Instance();
}

OleAut32Dll& DelayLoadOleAut32Dll()
{
    return LazySingleton<OleAut32Dll>::Instance();
}

User32Dll& DelayLoadUser32Dll()
{
    return LazySingleton<User32Dll>::Instance();
}

} // namespace Ravix
