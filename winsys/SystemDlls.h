#pragma once
// The system DLLs the installer loads, each by its own loader (the rich-edit library: winsys/RichEditDll.h).
#include "winsys/DllLoader.h"
#include "winsys/LazySingleton.h"

namespace Ravix {

class Kernel32Dll : public DllLoader
{
public:
    Kernel32Dll() : DllLoader(L"Kernel32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

// The installer's theme library: its one instance is created before the installer's entry point runs and kept
// until exit; none of its functions is looked up. The package's programs show no themed window and load none.
class ThemeLibrary : public DllLoader
{
public:
    ThemeLibrary() : DllLoader(L"Uxtheme.dll", NoThrowLoad | AlteredSearchPath | FromSystemDirectory) {}
};

class Shell32Dll : public DllLoader
{
public:
    Shell32Dll() : DllLoader(L"shell32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

// Process-wide, created on first use (for RegOpenKeyTransactedW).
class Advapi32Dll : public DllLoader, public LazySingletonObject<Advapi32Dll>
{
public:
    Advapi32Dll() : DllLoader(L"Advapi32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

// Process-wide, created on first use (for CreateTransaction, CommitTransaction); empty when KtmW32.dll is missing.
class KtmW32Dll : public DllLoader, public LazySingletonObject<KtmW32Dll>
{
public:
    KtmW32Dll() : DllLoader(L"KtmW32.dll", NoThrowLoad | AlteredSearchPath | FromSystemDirectory) {}
};

// Process-wide, created on first use: the version-resource and LSA client functions. Neither library is a
// known DLL, so importing them statically would let a copy beside the installer be loaded instead.
class VersionDll : public DllLoader, public LazySingletonObject<VersionDll>
{
public:
    VersionDll() : DllLoader(L"version.dll", AlteredSearchPath | FromSystemDirectory) {}
};

class Secur32Dll : public DllLoader, public LazySingletonObject<Secur32Dll>
{
public:
    Secur32Dll() : DllLoader(L"Secur32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

// Process-wide, created on first use: the base64 conversions; not a known DLL either.
class Crypt32Dll : public DllLoader, public LazySingletonObject<Crypt32Dll>
{
public:
    Crypt32Dll() : DllLoader(L"crypt32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

// Process-wide, created on first use: COM and the window functions, for a program that imports neither so that
// its launches do not load them (the configuration tool outside its class server and its questions).
class Ole32Dll : public DllLoader, public LazySingletonObject<Ole32Dll>
{
public:
    Ole32Dll() : DllLoader(L"ole32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

class OleAut32Dll : public DllLoader, public LazySingletonObject<OleAut32Dll>
{
public:
    OleAut32Dll() : DllLoader(L"oleaut32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

class User32Dll : public DllLoader, public LazySingletonObject<User32Dll>
{
public:
    User32Dll() : DllLoader(L"user32.dll", AlteredSearchPath | FromSystemDirectory) {}
};

Advapi32Dll& DelayLoadAdvapi32Dll();
KtmW32Dll& DelayLoadKtmW32Dll();
// Raise SystemError "LoadLibraryEx(<path>)" when the library cannot be loaded (again on the next call).
VersionDll& DelayLoadVersionDll();
Secur32Dll& DelayLoadSecur32Dll();
Crypt32Dll& DelayLoadCrypt32Dll();
Ole32Dll& DelayLoadOle32Dll();
OleAut32Dll& DelayLoadOleAut32Dll();
User32Dll& DelayLoadUser32Dll();

} // namespace Ravix
