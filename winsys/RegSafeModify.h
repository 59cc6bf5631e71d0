#pragma once
// Guarded read-modify-write of a string-list registry value that other programs edit at the same time.
#include "foundation/WException.h"
#include "winsys/Handle.h"
#include "winsys/Reg.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace Ravix {
// The failures of a guarded edit; each editor (Editor) has its own exception types.
template <class Editor> class RegSafeModifyTransactionAborted : public WLitException
{
public:
    static constexpr std::wstring_view Text = L"Unable to complete the transaction.";
    RegSafeModifyTransactionAborted() : WLitException(Text) {}
};
template <class Editor> class RegSafeModifyMutexAcquireTimeout : public WLitException
{
public:
    static constexpr std::wstring_view Text = L"Unable to acquire exclusive access.";
    RegSafeModifyMutexAcquireTimeout() : WLitException(Text) {}
};

// Run() edits the value inside a kernel transaction where the system has them, with a guard value that
// makes concurrent guarded edits of the same key conflict (and be retried); elsewhere under the named
// mutex "Global\" + GuardName(), which serialises every guarded edit of the same value.
class CRegSafeModify
{
public:
    CRegSafeModify() = default;
    virtual ~CRegSafeModify() = default;
    CRegSafeModify(const CRegSafeModify&) = delete;
    CRegSafeModify& operator=(const CRegSafeModify&) = delete;

    // True when the value was changed and written, false when Modify() reported no change.
    bool Run();

    // Key path text (root name, backslash, subkey) of the key holding the value.
    virtual std::wstring ValueKeyPath() const = 0;
    virtual std::wstring ValueName() const = 0;
    // Edits the list in memory; true when it changed (only then is it written).
    virtual bool Modify(StringList& list) = 0;
    // Called after a transaction conflict: returns to try again, or raises.
    virtual void OnConflict(DWORD attempt, DWORD elapsedMs) = 0;
    // How long to wait for the guard mutex, or raises.
    virtual DWORD MutexWaitTime(DWORD elapsedMs) = 0;
    virtual void ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type);
    virtual void WriteList(HKEY key, const std::wstring& name, const StringList& list, DWORD type);
    virtual std::wstring GuardName() const;

    static constexpr DWORD GuardTimeoutMs = 5000;
    static constexpr DWORD ConflictAttempts = 10;

protected:
    // The limits every editor shares: retry while attempt < 10 and less than 5000 ms have passed.
    static bool MayRetryConflict(DWORD attempt, DWORD elapsedMs);
    // Milliseconds left of the 5000 ms, or nothing once they have passed.
    static std::optional<DWORD> MutexTimeLeft(DWORD elapsedMs);

    // Creates "Global\" + guardName and waits for it until MutexWaitTime() raises. The handle is
    // returned owned by this thread.
    CHandle<1> AcquireGuardMutex(const std::wstring& guardName, DWORD start);

    // ReadList of this class, with an absent value read as an empty REG_MULTI_SZ list.
    void ReadListOrEmpty(HKEY key, const std::wstring& name, StringList& list, DWORD& type);

private:
    // One attempt; nothing when it ended in a transaction conflict.
    std::optional<bool> Attempt(const std::wstring& keyPath, const std::wstring& valueName,
                                const std::wstring& guardName, DWORD start);
    bool Edit(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& guardName,
              const CHandle<1>& transaction);
};

// Releases a held guard mutex at the end of a scope, keeping the thread's last error.
class GuardMutexRelease
{
public:
    explicit GuardMutexRelease(const CHandle<1>& mutex) : m_mutex(mutex) {}
    ~GuardMutexRelease();
    GuardMutexRelease(const GuardMutexRelease&) = delete;
    GuardMutexRelease& operator=(const GuardMutexRelease&) = delete;

private:
    const CHandle<1>& m_mutex;
};
} // namespace Ravix
