// The authentication package entry points LSA calls (LsaAp*), and the table SpLsaModeInitialize hands out.
#include <cstring>

#include "core/TnLsaProtocol.h"
#include "programs/TnLsa/LsaHeaders.h"
#include "programs/TnLsa/VersionRequest.h"

namespace {

LSA_DISPATCH_TABLE lsa; // LSA's services, copied at initialisation
// Set only once the package name has been handed over; until then CopyReply refuses to work.
bool initialised = false;

// These arrays are writable because SecPkgInfoW takes non-const pointers, and static because
// SpGetInfo hands out their addresses.
wchar_t packageNameW[] = L"TnLsaDll";
wchar_t packageComment[] = L"Tandrel SSH Server authentication package";

// The reply sits in this process, where the client cannot read it, so LSA's services allocate a
// buffer in the client's address space and copy the bytes there. The output parameters are set
// only after both steps succeed.
NTSTATUS CopyReply(PLSA_CLIENT_REQUEST client, const std::array<uint8_t, 8>& reply, PVOID* returnBuffer,
                   PULONG returnLength)
{
    if (!initialised || lsa.AllocateClientBuffer == nullptr || lsa.CopyToClientBuffer == nullptr)
        return STATUS_INTERNAL_ERROR;
    PVOID clientBuffer = nullptr;
    NTSTATUS status = lsa.AllocateClientBuffer(client, static_cast<ULONG>(reply.size()), &clientBuffer);
    if (status != STATUS_SUCCESS)
        return status;
    // The service takes a non-const source pointer, hence the cast; the reply is only read.
    status = lsa.CopyToClientBuffer(client, static_cast<ULONG>(reply.size()), clientBuffer,
                                    const_cast<uint8_t*>(reply.data()));
    if (status != STATUS_SUCCESS)
    {
        // The client never learns of this buffer when the copy fails, so it has to be released
        // here.
        lsa.FreeClientBuffer(client, clientBuffer);
        return status;
    }
    *returnBuffer = clientBuffer;
    *returnLength = static_cast<ULONG>(reply.size());
    return STATUS_SUCCESS;
}

} // namespace

TN_LSA_EXPORT NTSTATUS NTAPI LsaApInitializePackage(ULONG, PLSA_DISPATCH_TABLE dispatch, PLSA_STRING, PLSA_STRING,
                                                    PLSA_STRING* packageName)
{
    // Everything is checked before the table is copied, so a refused call leaves the state
    // unchanged.
    if (dispatch == nullptr || packageName == nullptr || dispatch->AllocateLsaHeap == nullptr)
        return STATUS_INVALID_PARAMETER;
    // The table is copied by value, so later calls do not depend on LSA's pointer staying valid.
    lsa = *dispatch;
    const USHORT length = sizeof TnLsaProtocol::PackageName - 1;
    // One block from LSA's heap holds the LSA_STRING and, right behind it, the text with its
    // terminator. Both parts are therefore released together, and the block must come from this
    // heap because it is handed to LSA.
    auto* name = static_cast<PLSA_STRING>(lsa.AllocateLsaHeap(sizeof(LSA_STRING) + length + 1));
    if (name == nullptr)
        return STATUS_NO_MEMORY;
    char* text = reinterpret_cast<char*>(name + 1);
    std::memcpy(text, TnLsaProtocol::PackageName, length + 1);
    name->Buffer = text;
    // Length leaves out the terminator, while MaximumLength includes it.
    name->Length = length;
    name->MaximumLength = length + 1;
    *packageName = name;
    // This comes last, so that a failed allocation leaves the package uninitialised.
    initialised = true;
    return STATUS_SUCCESS;
}

// Every caller, trusted or not, may ask for the version; nothing else is offered.
TN_LSA_EXPORT NTSTATUS NTAPI LsaApCallPackage(PLSA_CLIENT_REQUEST client, PVOID submitBuffer, PVOID, ULONG submitLength,
                                              PVOID* returnBuffer, PULONG returnLength, PNTSTATUS protocolStatus)
{
    // The outputs are cleared right after this check, so a request that fails later returns a null
    // buffer and length 0.
    if (returnBuffer == nullptr || returnLength == nullptr || protocolStatus == nullptr)
        return STATUS_INVALID_PARAMETER;
    *returnBuffer = nullptr;
    *returnLength = 0;
    std::array<uint8_t, 8> reply{};
    NTSTATUS status = AnswerRequest(submitBuffer, submitLength, reply);
    // Only an accepted request reaches the client's memory; a refused one keeps the status from
    // AnswerRequest.
    if (status == STATUS_SUCCESS)
        status = CopyReply(client, reply, returnBuffer, returnLength);
    *protocolStatus = status;
    // The same status goes out twice, as the call's result and as the protocol status.
    return status;
}

// Untrusted callers get the same handling as trusted ones, so anything added to LsaApCallPackage
// becomes available to them as well.
TN_LSA_EXPORT NTSTATUS NTAPI LsaApCallPackageUntrusted(PLSA_CLIENT_REQUEST client, PVOID submitBuffer, PVOID base,
                                                       ULONG submitLength, PVOID* returnBuffer, PULONG returnLength,
                                                       PNTSTATUS protocolStatus)
{
    return LsaApCallPackage(client, submitBuffer, base, submitLength, returnBuffer, returnLength, protocolStatus);
}

// Pass-through requests share that path too, and a new request type would be reachable from here.
TN_LSA_EXPORT NTSTATUS NTAPI LsaApCallPackagePassthrough(PLSA_CLIENT_REQUEST client, PVOID submitBuffer, PVOID base,
                                                         ULONG submitLength, PVOID* returnBuffer, PULONG returnLength,
                                                         PNTSTATUS protocolStatus)
{
    return LsaApCallPackage(client, submitBuffer, base, submitLength, returnBuffer, returnLength, protocolStatus);
}

// Logons through this package are not offered yet.
TN_LSA_EXPORT NTSTATUS NTAPI LsaApLogonUser(PLSA_CLIENT_REQUEST, SECURITY_LOGON_TYPE, PVOID, PVOID, ULONG, PVOID*,
                                            PULONG, PLUID, PNTSTATUS subStatus, PLSA_TOKEN_INFORMATION_TYPE, PVOID*,
                                            PLSA_UNICODE_STRING*, PLSA_UNICODE_STRING*)
{
    // The sub-status is optional here: a null pointer is skipped and the call still reports that
    // logons are not implemented.
    if (subStatus != nullptr)
        *subStatus = STATUS_NOT_IMPLEMENTED;
    return STATUS_NOT_IMPLEMENTED;
}

// LsaApLogonUser never creates a session, so there is nothing to release.
TN_LSA_EXPORT VOID NTAPI LsaApLogonTerminated(PLUID) {}

namespace {

// The function table passed here is not kept. CopyReply relies on the dispatch table from
// LsaApInitializePackage, so this call alone does not make replies possible.
NTSTATUS NTAPI SpInitialize(ULONG_PTR, PSECPKG_PARAMETERS, PLSA_SECPKG_FUNCTION_TABLE)
{
    return STATUS_SUCCESS;
}

// The package holds no threads or handles of its own to close.
NTSTATUS NTAPI SpShutdown()
{
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI SpGetInfo(PSecPkgInfoW info)
{
    if (info == nullptr)
        return STATUS_INVALID_PARAMETER;
    info->fCapabilities = SECPKG_FLAG_LOGON;
    info->wVersion = 1;
    info->wRPCID = SECPKG_ID_NONE;
    info->cbMaxToken = 0;
    // These point to static arrays in this module, not to allocated memory, so nobody may free
    // them.
    info->Name = packageNameW;
    info->Comment = packageComment;
    return STATUS_SUCCESS;
}

SECPKG_FUNCTION_TABLE MakeFunctionTable()
{
    // Value initialisation leaves each entry not assigned below as null, which marks the function
    // as not provided.
    SECPKG_FUNCTION_TABLE table{};
    table.InitializePackage = LsaApInitializePackage;
    table.LogonUser = LsaApLogonUser;
    table.CallPackage = LsaApCallPackage;
    table.LogonTerminated = LsaApLogonTerminated;
    table.CallPackageUntrusted = LsaApCallPackageUntrusted;
    table.CallPackagePassthrough = LsaApCallPackagePassthrough;
    table.Initialize = SpInitialize;
    table.Shutdown = SpShutdown;
    table.GetInfo = SpGetInfo;
    return table;
}

// Built when the module is loaded and kept for its lifetime, because SpLsaModeInitialize gives out
// its address rather than a copy.
SECPKG_FUNCTION_TABLE functionTable = MakeFunctionTable();

} // namespace

// The security-package form of the same entry points, for an LSA that loads packages this way.
TN_LSA_EXPORT NTSTATUS NTAPI SpLsaModeInitialize(ULONG, PULONG packageVersion, PSECPKG_FUNCTION_TABLE* tables,
                                                 PULONG tableCount)
{
    // All three outputs are required and are checked together, so a refused call writes none of
    // them.
    if (packageVersion == nullptr || tables == nullptr || tableCount == nullptr)
        return STATUS_INVALID_PARAMETER;
    *packageVersion = SECPKG_INTERFACE_VERSION;
    *tables = &functionTable;
    *tableCount = 1;
    return STATUS_SUCCESS;
}
