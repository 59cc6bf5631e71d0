/*
 * Keeps an object alive by calling AddRef when a holder takes a pointer and Release when it lets
 * go; moves and swaps transfer the reference without touching the count.
 */
#pragma once
// A holder of one reference to a RefCountable object.
#include <utility>

#include "foundation/Assert.h"

template <class T> class RefPtr
{
public:
    RefPtr() = default;
    // Adds a reference of its own. For a new object this is the first one, so the last holder to
    // go deletes it.
    RefPtr(T* object) : m_ptr(object) { Take(); }
    RefPtr(const RefPtr& other) : m_ptr(other.m_ptr) { Take(); }
    template <class U> RefPtr(const RefPtr<U>& other) : m_ptr(other.Get()) { Take(); }
    RefPtr(RefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~RefPtr() { Drop(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        // The by-value parameter leaves with the old pointer and releases it, which also makes
        // self-assignment harmless.
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    // Fails an assertion on an empty holder.
    T& operator*() const
    {
        TN_ASSERT(m_ptr != 0);
        return *m_ptr;
    }
    T* operator->() const
    {
        TN_ASSERT(m_ptr != 0);
        return m_ptr;
    }
    T* Get() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    void Reset() { RefPtr().Swap(*this); }
    void Swap(RefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    void Take()
    {
        if (m_ptr)
            m_ptr->AddRef();
    }
    void Drop()
    {
        if (T* object = std::exchange(m_ptr, nullptr))
            object->Release();
    }

    T* m_ptr = nullptr;
};
