/*
 * Reaches the kernel transaction functions through libraries loaded at run time instead of
 * importing them. The Windows version is checked before a library is touched: below NT 6.0 the
 * availability test answers false and the two calls report ERROR_NOT_SUPPORTED without loading
 * KtmW32.dll.
 */
#include "winsys/Transaction.h"

#include "winsys/SystemDlls.h"
#include "winsys/WindowsVersion.h"

namespace Ravix {
namespace {
using CreateTransactionFunction = HANDLE(WINAPI*)(SECURITY_ATTRIBUTES*, GUID*, DWORD, DWORD, DWORD, DWORD, wchar_t*);
using CommitTransactionFunction = BOOL(WINAPI*)(HANDLE);

bool KernelTransactionsExpected()
{
    return IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 6, 0);
}
} // namespace

bool TransactedRegistryAvailable()
{
    if (!KernelTransactionsExpected())
        return false;
    const KtmW32Dll& ktm = DelayLoadKtmW32Dll();
    return ktm.GetProcAddressOrNull("CreateTransaction") != nullptr &&
           ktm.GetProcAddressOrNull("CommitTransaction") != nullptr &&
           DelayLoadAdvapi32Dll().GetProcAddressOrNull("RegOpenKeyTransactedW") != nullptr;
}

namespace TransactionDetail {
HANDLE CreateTransaction()
{
    if (!KernelTransactionsExpected())
    {
        // No Windows call has failed at this point, so the error is set by hand: the constructor
        // of CTransactionCreate reads it with GetLastError().
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    const auto create = DelayLoadKtmW32Dll().GetFunctionOrRaise<CreateTransactionFunction>("CreateTransaction");
    return create(nullptr, nullptr, 0, 0, 0, 0, nullptr);
}

DWORD CommitTransaction(HANDLE transaction)
{
    if (!KernelTransactionsExpected())
        return ERROR_NOT_SUPPORTED;
    const auto commit = DelayLoadKtmW32Dll().GetFunctionOrRaise<CommitTransactionFunction>("CommitTransaction");
    return commit(transaction) ? 0 : GetLastError();
}
} // namespace TransactionDetail
} // namespace Ravix
