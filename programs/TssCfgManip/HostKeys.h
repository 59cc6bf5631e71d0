// The site's host keypairs, kept as lines "<algorithm>-private=<base64 of the CryptoAPI private key blob>".
#pragma once

#include <string>
#include <string_view>

#include "foundation/WException.h"

class KeypairError : public WStrException
{
public:
    using WStrException::WStrException;
};

// A new RSA host keypair made with the platform's crypto API, as host-keys file text. Raises KeypairError.
std::string GenerateHostKeysText();

// Whether the text holds at least one keypair that the crypto API accepts, and nothing else but comments.
bool AreValidHostKeys(std::string_view text);
