#pragma once
// Base of objects shared by reference count (subclassed controls, dialogs).
#include <windows.h>

// A new object starts at INIT_REFCOUNT: no reference owns it yet, and it may live on the stack. The first
// AddRef makes the count 1; the Release that drops the last reference deletes the object through its
// virtual destructor, with the count at DESTROY_REFCOUNT meanwhile. The destructor accepts only those two
// counts (on the non-throwing assertion path: it may run while an exception propagates).
class RefCountable
{
public:
    static constexpr LONG INIT_REFCOUNT = 0x60000000;
    static constexpr LONG DESTROY_REFCOUNT = 0x40000000;

    RefCountable() = default;
    RefCountable(const RefCountable&) = delete;
    RefCountable& operator=(const RefCountable&) = delete;
    virtual ~RefCountable();

    void AddRef();
    // Fails an assertion unless the count lies in 1 ... INIT_REFCOUNT - 1.
    void Release();

    LONG RefCount() const { return m_refCount; }

private:
    volatile LONG m_refCount = INIT_REFCOUNT;
};
