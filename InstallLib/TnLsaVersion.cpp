#include "InstallLib/TnLsaVersion.h"

#include <ntsecapi.h>

#include <cstdint>
#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/SystemDlls.h"
#include "winsys/SystemFunction.h"
#include "winsys/UniqueHandle.h"
#include "core/TnLsaProtocol.h"
#include "InstallLib/Word32Codec.h"

using namespace TnLsaVersionText;

namespace {

// Secur32.dll is loaded from the system folder when first needed, never imported.
template <class Function> Function Secur32Function(const char* functionName, const wchar_t* callName)
{
    return Ravix::SystemFunctionOrRaise<Function>(&Ravix::DelayLoadSecur32Dll, functionName, callName);
}

// The connection to LSA, closed by LsaDeregisterLogonProcess; a buffer LSA returned, freed by LsaFreeReturnBuffer.
using LsaConnection = Ravix::UniqueAny<Ravix::HandlePolicy::FoundClose<HANDLE, decltype(&::LsaDeregisterLogonProcess)>>;
using LsaReturnBuffer = Ravix::UniqueAny<Ravix::HandlePolicy::FoundClose<void*, decltype(&::LsaFreeReturnBuffer)>>;

// The request words, or an empty buffer when one could not be added.
std::vector<uint8_t> EncodeVersionRequest()
{
    std::vector<uint8_t> request;
    for (const uint32_t word :
         {TnLsaProtocol::GetOperationalVersion, TnLsaProtocol::RequestFormat, TnLsaProtocol::MessageTag})
    {
        if (!EncodeWord32(request, word).Succeeded())
            return {};
    }
    return request;
}

// The version in the reply, or 0 when the reply is short or does not carry the tag.
DWORD DecodeVersionReply(const void* reply, ULONG length)
{
    if (reply == nullptr)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(reply);
    size_t position = 0;
    uint32_t version = 0;
    uint32_t tag = 0;
    if (!DecodeWord32(bytes, length, position, version).Succeeded() ||
        !DecodeWord32(bytes, length, position, tag).Succeeded())
        return 0;
    return tag == TnLsaProtocol::MessageTag ? version : 0;
}
} // namespace

DWORD GetOperationalVersion(HANDLE lsaHandle, ULONG packageId)
{
    std::vector<uint8_t> request = EncodeVersionRequest();
    if (request.empty())
        throw WLitException(EncodeFailed);
    // Both are found before the call, so that a reply is always given back.
    const auto callPackage = Secur32Function<decltype(&::LsaCallAuthenticationPackage)>(
        "LsaCallAuthenticationPackage", LsaCallAuthenticationPackageCall);
    const auto freeBuffer =
        Secur32Function<decltype(&::LsaFreeReturnBuffer)>("LsaFreeReturnBuffer", LsaCallAuthenticationPackageCall);
    void* reply = nullptr;
    ULONG replyLength = 0;
    NTSTATUS protocolStatus = 0;
    const NTSTATUS status = callPackage(lsaHandle, packageId, request.data(), static_cast<ULONG>(request.size()),
                                        &reply, &replyLength, &protocolStatus);
    const LsaReturnBuffer replyBuffer({reply, freeBuffer});
    if (status != 0)
        throw SystemError(LsaCallAuthenticationPackageCall, static_cast<DWORD>(status));
    const DWORD version = DecodeVersionReply(reply, replyLength);
    if (version == 0)
        throw WLitException(RetrieveFailed);
    return version;
}

DWORD QueryOperationalVersion()
{
    // Both are found before connecting, so that a connection is always closed.
    const auto connect =
        Secur32Function<decltype(&::LsaConnectUntrusted)>("LsaConnectUntrusted", LsaConnectUntrustedCall);
    const auto deregister =
        Secur32Function<decltype(&::LsaDeregisterLogonProcess)>("LsaDeregisterLogonProcess", LsaConnectUntrustedCall);
    HANDLE handle = nullptr;
    const NTSTATUS connected = connect(&handle);
    if (connected != 0)
        throw SystemError(LsaConnectUntrustedCall, static_cast<DWORD>(connected));
    const LsaConnection connection({handle, deregister});
    LSA_STRING name;
    name.Buffer = const_cast<char*>(TnLsaProtocol::PackageName);
    name.Length = sizeof TnLsaProtocol::PackageName - 1;
    name.MaximumLength = sizeof TnLsaProtocol::PackageName;
    ULONG packageId = 0;
    const auto lookup = Secur32Function<decltype(&::LsaLookupAuthenticationPackage)>(
        "LsaLookupAuthenticationPackage", LsaLookupAuthenticationPackageCall);
    const NTSTATUS found = lookup(connection.get().handle, &name, &packageId);
    if (found != 0)
        throw SystemError(LsaLookupAuthenticationPackageCall, static_cast<DWORD>(found));
    return GetOperationalVersion(connection.get().handle, packageId);
}
