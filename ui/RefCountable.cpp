/*
 * Counts references with interlocked operations and deletes the object when the last one goes.
 */
#include "ui/RefCountable.h"

#include "foundation/Assert.h"

RefCountable::~RefCountable()
{
    TN_ASSERT_NOTHROW(m_refCount == DESTROY_REFCOUNT || m_refCount == INIT_REFCOUNT);
}

void RefCountable::AddRef()
{
    // Only a new object is swapped from INIT_REFCOUNT to 1; any other count is incremented.
    if (InterlockedCompareExchange(&m_refCount, 1, INIT_REFCOUNT) == INIT_REFCOUNT)
        return;
    InterlockedIncrement(&m_refCount);
}

void RefCountable::Release()
{
    TN_ASSERT(m_refCount > 0 && m_refCount < INIT_REFCOUNT);
    if (m_refCount == 1 || InterlockedDecrement(&m_refCount) == 0)
    {
        m_refCount = DESTROY_REFCOUNT;
        delete this;
    }
}
