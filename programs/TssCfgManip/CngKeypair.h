// RSA keypairs from the platform's CNG (bcrypt.dll), which is much faster than CryptoAPI's generator where both
// exist. Resolved at run time: Windows versions without CNG have no bcrypt.dll.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

// A new RSA keypair of the given size as a CryptoAPI PRIVATEKEYBLOB for a signature key (CALG_RSA_SIGN),
// the form CryptExportKey gives; nothing when CNG is missing or cannot make one.
std::optional<std::vector<BYTE>> GenerateCngRsaSignatureBlob(DWORD bits);
