#include "winsys/GuardName.h"

#include "foundation/CallNames.h"
#include "foundation/HexText.h"
#include "foundation/WException.h"

#include <windows.h>
#include <wincrypt.h>

namespace Ravix {
namespace {
class CryptProvider
{
public:
    CryptProvider()
    {
        if (!CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            throw SystemError(CryptAcquireContextCall, GetLastError());
    }
    ~CryptProvider() { CryptReleaseContext(m_provider, 0); }
    CryptProvider(const CryptProvider&) = delete;
    CryptProvider& operator=(const CryptProvider&) = delete;
    HCRYPTPROV Get() const { return m_provider; }

private:
    HCRYPTPROV m_provider = 0;
};

class CryptHash
{
public:
    CryptHash(const CryptProvider& provider, ALG_ID algorithm)
    {
        if (!CryptCreateHash(provider.Get(), algorithm, 0, 0, &m_hash))
            throw SystemError(CryptCreateHashCall, GetLastError());
    }
    ~CryptHash() { CryptDestroyHash(m_hash); }
    CryptHash(const CryptHash&) = delete;
    CryptHash& operator=(const CryptHash&) = delete;

    // Windows is little-endian, so the characters' bytes are already UTF-16LE.
    void Add(std::wstring_view text)
    {
        if (text.empty())
            return;
        if (!CryptHashData(m_hash, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size() * sizeof(wchar_t)), 0))
            throw SystemError(CryptHashDataCall, GetLastError());
    }

    std::wstring HexDigest() const
    {
        BYTE digest[64];
        DWORD size = sizeof(digest);
        if (!CryptGetHashParam(m_hash, HP_HASHVAL, digest, &size, 0))
            throw SystemError(CryptGetHashParamCall, GetLastError());
        std::wstring hex;
        hex.reserve(size * 2);
        for (DWORD i = 0; i < size; ++i)
            hex += UpperHex(digest[i], 2);
        return hex;
    }

private:
    HCRYPTHASH m_hash = 0;
};
} // namespace

namespace {
// Acquiring a provider takes milliseconds; one serves the whole process.
const CryptProvider& ProcessProvider()
{
    static const CryptProvider provider;
    return provider;
}
} // namespace

std::wstring GuardDigest(std::wstring_view keyPath, std::wstring_view valueName)
{
    CryptHash hash(ProcessProvider(), CALG_SHA1);
    hash.Add(keyPath);
    hash.Add(valueName);
    return hash.HexDigest();
}

std::wstring GuardName(std::wstring_view keyPath, std::wstring_view valueName)
{
    return std::wstring(GuardNamePrefix) + GuardDigest(keyPath, valueName);
}
} // namespace Ravix
