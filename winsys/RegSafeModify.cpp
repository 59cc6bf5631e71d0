/*
 * Reads a string-list value, lets the derived class edit it in memory and writes it back, shielded
 * from parallel guarded edits. Run repeats Attempt until one ends without a transaction conflict.
 * Attempt sets up a transaction or, where there is none, takes the guard mutex, and Edit then
 * works on the opened key. The derived class supplies the names and the edit, and ends the
 * retrying or waiting by raising.
 */
#include "winsys/RegSafeModify.h"

#include "winsys/GuardName.h"
#include "winsys/Mutex.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/RegOpen.h"
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "winsys/Transaction.h"
#include "winsys/Wait.h"

namespace Ravix {
namespace {
constexpr DWORD ConflictTransactionNotActive = 6701; // ERROR_TRANSACTION_NOT_ACTIVE
constexpr DWORD ConflictTransactionAlreadyAborted = 6704; // ERROR_TRANSACTION_ALREADY_ABORTED
constexpr REGSAM EditAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;
} // namespace

bool CRegSafeModify::Run()
{
    const std::wstring keyPath = ValueKeyPath();
    const std::wstring valueName = ValueName();
    const std::wstring guardName = GuardName();
    const DWORD start = GetTickCount();
    for (DWORD attempt = 0;; ++attempt)
    {
        if (const std::optional<bool> changed = Attempt(keyPath, valueName, guardName, start))
            return *changed;
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 gives 32 ms.
        OnConflict(attempt, GetTickCount() - start);
    }
}

std::optional<bool> CRegSafeModify::Attempt(const std::wstring& keyPath, const std::wstring& valueName,
                                            const std::wstring& guardName, DWORD start)
{
    CHandle<1> transaction;
    CHandle<1> mutex;
    if (TransactedRegistryAvailable())
        transaction = CTransactionCreate<1>();
    else
        mutex = AcquireGuardMutex(guardName, start);
    // Declared after mutex, so it is destroyed first and releases the mutex while its handle
    // object still exists. With a transaction the mutex stays invalid and the destructor does
    // nothing.
    GuardMutexRelease release(mutex);
    try
    {
        return Edit(keyPath, valueName, guardName, transaction);
    }
    catch (const RegException& e)
    {
        // Only a conflict of a transacted edit leads to another attempt; under the mutex every
        // exception goes on to the caller.
        if (!transaction.IsValid() || e.code != ConflictTransactionNotActive)
            throw;
    }
    catch (const TransactionException& e)
    {
        if (!transaction.IsValid() || e.code != ConflictTransactionAlreadyAborted)
            throw;
    }
    return std::nullopt;
}

bool CRegSafeModify::Edit(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& guardName,
                          const CHandle<1>& transaction)
{
    const bool transacted = transaction.IsValid();
    CRegOpen<1, 0> key(keyPath, EditAccess, transacted ? transaction.handle : nullptr);
    // Any other guarded edit of this key inside a transaction now conflicts with this one.
    if (transacted)
        CRegWrite<1, 0>(key.key, guardName, DWORD(0));
    StringList list;
    DWORD type = REG_MULTI_SZ;
    ReadList(key.key, valueName, list, type);
    // Leaves before the commit, so in a transaction the guard value written above is never
    // committed.
    if (!Modify(list))
        return false;
    WriteList(key.key, valueName, list, type);
    if (transacted)
    {
        // Deleted in the same transaction that wrote it, so the commit leaves no guard value in
        // the key.
        CRegDeleteValue<1, 0>(key.key, guardName);
        CTransactionCommit<1> commit(transaction);
    }
    return true;
}

CHandle<1> CRegSafeModify::AcquireGuardMutex(const std::wstring& guardName, DWORD start)
{
    CMutexCreate<1> mutex(L"Global\\" + guardName);
    if (mutex.mutexState == MutexAlreadyExisted)
    {
        // A wait of 0 comes first, so MutexWaitTime, which may raise, is asked only while another
        // owner holds the mutex. WAIT_ABANDONED also ends the loop, as it grants ownership too.
        DWORD result = CWait<1>(mutex.handle, 0).waitResult;
        while (result == WAIT_TIMEOUT)
            result = CWait<1>(mutex.handle, MutexWaitTime(GetTickCount() - start)).waitResult;
    }
    return mutex;
}

void CRegSafeModify::ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type)
{
    CRegRead<1, 0> read(key, name, list);
    type = read.valueType;
}

// The type parameter is unused: the list is written as REG_MULTI_SZ whatever ReadList reported.
void CRegSafeModify::WriteList(HKEY key, const std::wstring& name, const StringList& list, DWORD)
{
    CRegWrite<1, 0> write(key, name, list);
}

void CRegSafeModify::ReadListOrEmpty(HKEY key, const std::wstring& name, StringList& list, DWORD& type)
{
    try
    {
        // The qualified name bypasses virtual dispatch, so an override of ReadList can call this
        // method without endless recursion.
        CRegSafeModify::ReadList(key, name, list, type);
    }
    catch (const RegException& e)
    {
        if (e.code != ERROR_FILE_NOT_FOUND)
            throw;
        list.clear();
        type = REG_MULTI_SZ;
    }
}

std::wstring CRegSafeModify::GuardName() const
{
    return Ravix::GuardName(ValueKeyPath(), ValueName());
}

bool CRegSafeModify::MayRetryConflict(DWORD attempt, DWORD elapsedMs)
{
    // attempt counts from 0: a conflict in attempt 9 may be retried, one in attempt 10 may not.
    return attempt < ConflictAttempts && elapsedMs < GuardTimeoutMs;
}

std::optional<DWORD> CRegSafeModify::MutexTimeLeft(DWORD elapsedMs)
{
    if (elapsedMs >= GuardTimeoutMs)
        return std::nullopt;
    return GuardTimeoutMs - elapsedMs;
}

GuardMutexRelease::~GuardMutexRelease()
{
    if (!m_mutex.IsValid())
        return;
    const DWORD lastError = GetLastError();
    CMutexRelease<0> release(m_mutex);
    SetLastError(lastError);
}
} // namespace Ravix
