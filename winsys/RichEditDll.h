#pragma once
// The rich-edit control library of the installer's windows, in a file of its own so that only programs that
// show rich text carry it.
#include "winsys/DllLoader.h"
#include "winsys/LazySingleton.h"

namespace Ravix {

// Process-wide, created on first use; stays loaded until exit. Loaded by full path from the system folder,
// never from the installer's own folder.
class RichEditDll : public DllLoader, public LazySingletonObject<RichEditDll>
{
public:
    RichEditDll() : DllLoader(L"RICHED20.DLL", AlteredSearchPath | FromSystemDirectory) {}
};

RichEditDll& LoadRichEditDll();

} // namespace Ravix
