/*
 * Checks a request made of three 32-bit words, code, format and tag, and answers with the version
 * followed by the same tag.
 */
#include "programs/TnLsa/VersionRequest.h"

#include "core/TnLsaProtocol.h"

NTSTATUS AnswerRequest(const void* request, size_t length, std::array<uint8_t, 8>& reply)
{
    using namespace TnLsaProtocol;
    if (request == nullptr || length != RequestSize)
        return STATUS_INVALID_PARAMETER;
    const uint8_t* words = static_cast<const uint8_t*>(request);
    // The tag is tested first, so a wrong tag is reported as malformed even when the code is
    // unknown too.
    if (DecodeWord32(words + 8) != MessageTag)
        return STATUS_INVALID_PARAMETER;
    if (DecodeWord32(words) != GetOperationalVersion || DecodeWord32(words + 4) != RequestFormat)
        return STATUS_NOT_SUPPORTED;
    EncodeWord32(TnLsaOperationalVersion, reply.data());
    EncodeWord32(MessageTag, reply.data() + 4);
    return STATUS_SUCCESS;
}
