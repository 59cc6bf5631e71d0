#pragma once
// Kernel transactions (KtmW32.dll, Windows NT 6.0 and later).
#include "foundation/CallNames.h"
#include "winsys/BaseException.h"
#include "winsys/Handle.h"

namespace Ravix {
class TransactionException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

// True on Windows NT 6.0 and later when the system provides CreateTransaction, CommitTransaction and
// RegOpenKeyTransactedW; guarded registry edits use a transaction only then.
bool TransactedRegistryAvailable();

// Creates a transaction without time-out; it rolls back when its last handle closes uncommitted.
template <int Throwing> class CTransactionCreate : public CHandle<Throwing>
{
public:
    CTransactionCreate();
};

// Commits the transaction of a shared handle.
template <int Throwing> class CTransactionCommit : public CHandle<Throwing>
{
public:
    template <int TransactionThrowing> explicit CTransactionCommit(const CHandle<TransactionThrowing>& transaction);
};

namespace TransactionDetail {
// INVALID_HANDLE_VALUE on failure (with the last error set); error 50 before Windows NT 6.0.
HANDLE CreateTransaction();
// 0 on success, else the Windows error; 50 before Windows NT 6.0.
DWORD CommitTransaction(HANDLE transaction);
} // namespace TransactionDetail

template <int Throwing> CTransactionCreate<Throwing>::CTransactionCreate()
{
    HANDLE transaction = TransactionDetail::CreateTransaction();
    if (transaction == INVALID_HANDLE_VALUE)
    {
        this->template SetFailure<TransactionException>(CreateTransactionCall, GetLastError());
        return;
    }
    this->handle = transaction;
}

template <int Throwing>
template <int TransactionThrowing>
CTransactionCommit<Throwing>::CTransactionCommit(const CHandle<TransactionThrowing>& transaction)
    : CHandle<Throwing>(transaction)
{
    if (const DWORD error = TransactionDetail::CommitTransaction(this->handle))
        this->template SetFailure<TransactionException>(CommitTransactionCall, error);
}
} // namespace Ravix
