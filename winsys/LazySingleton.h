#pragma once
// Process-wide objects created on first use under one process-wide lock.
#include <windows.h>
#include <atomic>
#include <exception>
#include <memory>

// Raised when a singleton object is constructed other than through its accessor.
class IncorrectInstantiation : public std::exception
{
public:
    const char* what() const noexcept override { return "IncorrectInstantiation"; }
};

namespace LazySingletonDetail {
// The one critical section that every singleton is created under.
CRITICAL_SECTION& CreationLock();

class CreationLockGuard
{
public:
    CreationLockGuard() { EnterCriticalSection(&CreationLock()); }
    ~CreationLockGuard() { LeaveCriticalSection(&CreationLock()); }
    CreationLockGuard(const CreationLockGuard&) = delete;
    CreationLockGuard& operator=(const CreationLockGuard&) = delete;
};
} // namespace LazySingletonDetail

template <class T> class LazySingleton
{
public:
    // The single instance, created on first use; it lives until the process exits.
    static T& Instance()
    {
        if (T* existing = instance_.load(std::memory_order_acquire))
            return *existing;
        LazySingletonDetail::CreationLockGuard guard;
        if (T* existing = instance_.load(std::memory_order_relaxed))
            return *existing;
        creatingThread_ = GetCurrentThreadId();
        struct ClearCreator
        {
            ~ClearCreator() { creatingThread_ = 0; }
        } clear;
        owner_.reset(new T());
        instance_.store(owner_.get(), std::memory_order_release);
        return *owner_;
    }

    // True while the accessor is creating the object on the calling thread.
    static bool IsBeingCreatedHere() { return creatingThread_ != 0 && creatingThread_ == GetCurrentThreadId(); }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::unique_ptr<T> owner_;
    static inline DWORD creatingThread_ = 0;
};

// Base of every singleton object: constructing one outside LazySingleton<T>::Instance() raises
// IncorrectInstantiation.
template <class T> class LazySingletonObject
{
protected:
    LazySingletonObject()
    {
        if (!LazySingleton<T>::IsBeingCreatedHere())
            throw IncorrectInstantiation();
    }
    LazySingletonObject(const LazySingletonObject&) = delete;
    LazySingletonObject& operator=(const LazySingletonObject&) = delete;
};
