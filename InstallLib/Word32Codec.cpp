/*
 * Wraps the byte conversions of TnLsaProtocol with buffer growth and bounds checks, reporting
 * failure as a result instead of an exception.
 */
#include "InstallLib/Word32Codec.h"

#include <new>
#include <stdexcept>

#include "core/TnLsaProtocol.h"

Word32CodecResult EncodeWord32(std::vector<uint8_t>& buffer, uint32_t value)
{
    const size_t at = buffer.size();
    try
    {
        buffer.resize(at + 4);
    }
    catch (const std::bad_alloc&)
    {
        return {Word32CodecText::OutOfSpace};
    }
    catch (const std::length_error&)
    {
        return {Word32CodecText::OutOfSpace};
    }
    TnLsaProtocol::EncodeWord32(value, buffer.data() + at);
    return {};
}

Word32CodecResult DecodeWord32(const uint8_t* data, size_t size, size_t& position, uint32_t& value)
{
    // The position test comes first, since size - position would wrap around if position were
    // larger.
    if (position > size || size - position < 4)
        return {Word32CodecText::PrematureEnd};
    value = TnLsaProtocol::DecodeWord32(data + position);
    position += 4;
    return {};
}
