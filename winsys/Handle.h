#pragma once
// A Windows handle shared by reference count: the last copy closes it.
#include "winsys/WinApiBase.h"

#include <windows.h>

namespace Ravix {
template <int Throwing> class CHandle : public CWinApiBase<Throwing>
{
public:
    CHandle() : refCount(new LONG(1)) {}
    CHandle(const CHandle& other) : CWinApiBase<Throwing>(other) { Share(other); }

    // Shares the handle of a wrapper with the other failure policy.
    template <int OtherThrowing> explicit CHandle(const CHandle<OtherThrowing>& other) { Share(other); }

    CHandle& operator=(const CHandle& other)
    {
        if (refCount == other.refCount)
            return *this;
        InterlockedIncrement(other.refCount);
        Release();
        CWinApiBase<Throwing>::operator=(other);
        handle = other.handle;
        owns = other.owns;
        refCount = other.refCount;
        return *this;
    }

    ~CHandle() override { Release(); }

    // Neither null nor INVALID_HANDLE_VALUE.
    bool IsValid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

    // The fields of the record; copies share them.
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool owns = true;

private:
    template <int> friend class CHandle;

    template <int OtherThrowing> void Share(const CHandle<OtherThrowing>& other)
    {
        handle = other.handle;
        owns = other.owns;
        refCount = other.refCount;
        InterlockedIncrement(refCount);
    }

    void Release()
    {
        if (InterlockedDecrement(refCount) != 0)
            return;
        if (owns && IsValid())
            CloseHandle(handle);
        delete refCount;
    }

    LONG* refCount = nullptr;
};
} // namespace Ravix
