/*
 * Hands out the single rich-edit library object that LazySingleton keeps.
 */
#include "winsys/RichEditDll.h"

namespace Ravix {

RichEditDll& LoadRichEditDll()
{
    return LazySingleton<RichEditDll>::Instance();
}

} // namespace Ravix
