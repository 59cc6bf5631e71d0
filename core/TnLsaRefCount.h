#pragma once
// The count of installations that use the shared authentication package ("RefCount").
#include <windows.h>

enum class RefCountChange
{
    Increase,
    Decrease,
};

// Changes the count by one and returns the new count. The largest value is never changed, 0 is never
// decreased, and the value is never deleted. Raises Ravix::RegException.
DWORD ChangeRefCount(RefCountChange change);
