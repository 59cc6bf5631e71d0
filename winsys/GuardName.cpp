/*
 * Hashes a key path and a value name through the Windows CryptoAPI and writes the digest as
 * hexadecimal text, which GuardName puts after a fixed prefix. Each digest gets its own hash
 * object, fed with the path and then the name, while the provider behind it is acquired once and
 * shared. A CryptoAPI call that fails raises SystemError with the name of that call and the
 * thread's last error.
 */
#include "winsys/GuardName.h"

#include "foundation/CallNames.h"
#include "foundation/HexText.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

#include <windows.h>
#include <wincrypt.h>

namespace Ravix {
namespace {
UniqueCryptProvider AcquireProvider()
{
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        throw SystemError(CryptAcquireContextCall, GetLastError());
    return UniqueCryptProvider(provider);
}

// Acquiring a provider takes milliseconds; one serves the whole process.
HCRYPTPROV ProcessProvider()
{
    // If AcquireProvider throws, the static stays uninitialised and the next call tries again.
    static const UniqueCryptProvider provider = AcquireProvider();
    return provider.get();
}

// Windows is little-endian, so the characters' bytes are already UTF-16LE.
void AddToHash(HCRYPTHASH hash, std::wstring_view text)
{
    if (text.empty())
        return;
    if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size() * sizeof(wchar_t)), 0))
        throw SystemError(CryptHashDataCall, GetLastError());
}

std::wstring HexDigest(HCRYPTHASH hash)
{
    // SHA-1 fills 20 of the 64 bytes; the call sets size to the real length, so the loop writes 40
    // digits.
    BYTE digest[64];
    DWORD size = sizeof(digest);
    if (!CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0))
        throw SystemError(CryptGetHashParamCall, GetLastError());
    std::wstring hex;
    hex.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i)
        hex += UpperHex(digest[i], 2);
    return hex;
}
} // namespace

std::wstring GuardDigest(std::wstring_view keyPath, std::wstring_view valueName)
{
    HCRYPTHASH created = 0;
    if (!CryptCreateHash(ProcessProvider(), CALG_SHA1, 0, 0, &created))
        throw SystemError(CryptCreateHashCall, GetLastError());
    const UniqueCryptHash hash(created);
    // Path first, then name, with nothing between: processes meet at the same guard only if they
    // hash the same bytes.
    AddToHash(hash.get(), keyPath);
    AddToHash(hash.get(), valueName);
    return HexDigest(hash.get());
}

std::wstring GuardName(std::wstring_view keyPath, std::wstring_view valueName)
{
    return std::wstring(GuardNamePrefix) + GuardDigest(keyPath, valueName);
}
} // namespace Ravix
