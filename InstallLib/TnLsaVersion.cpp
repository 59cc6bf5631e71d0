#include "InstallLib/TnLsaVersion.h"

#include <ntsecapi.h>

#include <cstdint>
#include <vector>

#include "InstallLib/Word32Codec.h"
#include "foundation/WException.h"
#include "programs/common/TnLsaProtocol.h"

using namespace TnLsaVersionText;

namespace
{
// Closes the connection to LSA.
class LsaConnection
{
public:
    explicit LsaConnection(HANDLE handle) : handle(handle) {}
    ~LsaConnection() { LsaDeregisterLogonProcess(handle); }
    LsaConnection(const LsaConnection&) = delete;
    LsaConnection& operator=(const LsaConnection&) = delete;

    HANDLE handle;
};

// Frees a buffer LSA returned.
class LsaReturnBuffer
{
public:
    explicit LsaReturnBuffer(void* buffer) : buffer(buffer) {}
    ~LsaReturnBuffer()
    {
        if (buffer != nullptr)
            LsaFreeReturnBuffer(buffer);
    }
    LsaReturnBuffer(const LsaReturnBuffer&) = delete;
    LsaReturnBuffer& operator=(const LsaReturnBuffer&) = delete;

    void* buffer;
};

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
}

DWORD GetOperationalVersion(HANDLE lsaHandle, ULONG packageId)
{
    std::vector<uint8_t> request = EncodeVersionRequest();
    if (request.empty())
        throw WLitException(EncodeFailed);
    void* reply = nullptr;
    ULONG replyLength = 0;
    NTSTATUS protocolStatus = 0;
    const NTSTATUS status = LsaCallAuthenticationPackage(lsaHandle, packageId, request.data(),
                                                         static_cast<ULONG>(request.size()), &reply, &replyLength,
                                                         &protocolStatus);
    const LsaReturnBuffer replyBuffer(reply);
    if (status != 0)
        throw SystemError(L"LsaCallAuthenticationPackage()", static_cast<DWORD>(status));
    const DWORD version = DecodeVersionReply(reply, replyLength);
    if (version == 0)
        throw WLitException(RetrieveFailed);
    return version;
}

DWORD QueryOperationalVersion()
{
    HANDLE handle = nullptr;
    const NTSTATUS connected = LsaConnectUntrusted(&handle);
    if (connected != 0)
        throw SystemError(L"LsaConnectUntrusted()", static_cast<DWORD>(connected));
    const LsaConnection connection(handle);
    LSA_STRING name;
    name.Buffer = const_cast<char*>(TnLsaProtocol::PackageName);
    name.Length = sizeof TnLsaProtocol::PackageName - 1;
    name.MaximumLength = sizeof TnLsaProtocol::PackageName;
    ULONG packageId = 0;
    const NTSTATUS found = LsaLookupAuthenticationPackage(connection.handle, &name, &packageId);
    if (found != 0)
        throw SystemError(L"LsaLookupAuthenticationPackage()", static_cast<DWORD>(found));
    return GetOperationalVersion(connection.handle, packageId);
}
