/*
 * Wraps a Windows critical section, which one thread may enter repeatedly as long as it leaves as
 * often; the guard pairs the two calls over a scope, also when an exception ends it.
 */
#pragma once
// A re-entrant lock (critical section) and its scope guard.
#include <windows.h>

class ReentrantLock
{
public:
    ReentrantLock() { InitializeCriticalSection(&m_section); }
    ~ReentrantLock() { DeleteCriticalSection(&m_section); }
    ReentrantLock(const ReentrantLock&) = delete;
    ReentrantLock& operator=(const ReentrantLock&) = delete;

    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class ReentrantLockGuard
{
public:
    explicit ReentrantLockGuard(ReentrantLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~ReentrantLockGuard() { m_lock.Leave(); }
    ReentrantLockGuard(const ReentrantLockGuard&) = delete;
    ReentrantLockGuard& operator=(const ReentrantLockGuard&) = delete;

private:
    // Held by reference: the lock must outlive the guard.
    ReentrantLock& m_lock;
};
