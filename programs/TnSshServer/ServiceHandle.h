// Owns a handle of the service control manager or of one service.
#pragma once

#include "winsys/UniqueHandle.h"

using ServiceHandle = Ravix::UniqueServiceHandle;
