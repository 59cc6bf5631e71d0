// Owners of the Windows handles that test support opens: the product's handle family.
#pragma once

#include "winsys/UniqueHandle.h"

namespace testsupport {

using ScopedHandle = Ravix::UniqueHandle;
using ScopedFind = Ravix::UniqueFindHandle;
using ScopedKey = Ravix::UniqueHKey;
using ScopedLocal = Ravix::UniqueLocal;

} // namespace testsupport
