/*
 * Makes a new RSA host keypair as a line of text and checks whether such text holds usable
 * keypairs. Generation tries CNG first and falls back to CryptoAPI, then encodes the private key
 * blob as base64. The check goes the other way: it splits the text into lines, decodes each key
 * and lets a CryptoAPI provider import it. Generation failures leave as KeypairError, while the
 * check only answers false.
 */
#include "programs/TssCfgManip/HostKeys.h"

#include <windows.h>

#include <wincrypt.h>

#include <optional>
#include <vector>

#include "foundation/CallNames.h"
#include "winsys/SystemDlls.h"
#include "winsys/SystemFunction.h"
#include "winsys/UniqueHandle.h"
#include "programs/TssCfgManip/CngKeypair.h"

namespace {

constexpr char RsaLinePrefix[] = "rsa-private=";
constexpr DWORD RsaKeyBits = 2048;
constexpr wchar_t GenerateFailed[] = L"A new keypair could not be generated: ";

// A verifying context of the AES provider, or of the full RSA one where that is missing; empty without either.
Ravix::UniqueCryptProvider VerifyingProvider()
{
    // CRYPT_VERIFYCONTEXT opens no stored key container, so keys made or imported here are not
    // kept on the machine.
    HCRYPTPROV provider = 0;
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
        CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return Ravix::UniqueCryptProvider(provider);
    return {};
}

[[noreturn]] void Fail(const SystemError& error)
{
    throw KeypairError(std::wstring(GenerateFailed) + std::wstring(error.Description()));
}

// Must directly follow the failed call, since it reads GetLastError.
[[noreturn]] void Fail(const wchar_t* call)
{
    Fail(SystemError(call, GetLastError()));
}

// crypt32.dll is loaded from the system folder when first needed, never imported.
template <class Function> Function Crypt32Function(const char* functionName, const wchar_t* callName)
{
    return Ravix::SystemFunctionOrRaise<Function>(&Ravix::DelayLoadCrypt32Dll, functionName, callName);
}

std::string Base64(const std::vector<BYTE>& data)
{
    decltype(&::CryptBinaryToStringA) encode = nullptr;
    try
    {
        encode = Crypt32Function<decltype(&::CryptBinaryToStringA)>("CryptBinaryToStringA", CryptBinaryToStringCall);
    }
    catch (const SystemError& error)
    {
        Fail(error);
    }
    DWORD size = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // Asks only for the size, which includes the terminating null; the second call writes the text
    // and sets size to its length without the null.
    if (!encode(data.data(), static_cast<DWORD>(data.size()), flags, nullptr, &size))
        Fail(CryptBinaryToStringCall);
    std::string text(size, '\0');
    if (!encode(data.data(), static_cast<DWORD>(data.size()), flags, text.data(), &size))
        Fail(CryptBinaryToStringCall);
    text.resize(size);
    // GenerateHostKeysText adds the line end itself, so none may be left here.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

bool DecodeBase64(std::string_view text, std::vector<BYTE>& data)
{
    decltype(&::CryptStringToBinaryA) decode = nullptr;
    try
    {
        decode = Crypt32Function<decltype(&::CryptStringToBinaryA)>("CryptStringToBinaryA", CryptStringToBinaryCall);
    }
    catch (const SystemError&)
    {
        // Without the decoder no key can be checked, so each one counts as invalid.
        return false;
    }
    DWORD size = 0;
    if (!decode(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
        size == 0)
        return false;
    data.resize(size);
    return decode(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, data.data(), &size, nullptr,
                  nullptr) != FALSE;
}

bool IsImportableKeypair(HCRYPTPROV provider, std::string_view base64)
{
    std::vector<BYTE> blob;
    // The header may be read only when the blob is at least that long, so the size is tested
    // before the cast below.
    if (!DecodeBase64(base64, blob) || blob.size() < sizeof(BLOBHEADER))
        return false;
    // A public key blob would import as well, but a host needs the private half.
    if (reinterpret_cast<const BLOBHEADER*>(blob.data())->bType != PRIVATEKEYBLOB)
        return false;
    Ravix::UniqueCryptKey key;
    // The import is the real test of the key data; the imported key is dropped on return.
    const bool imported = CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, key.put());
    return imported;
}

// The keypair from CryptoAPI, for Windows versions without CNG.
std::vector<BYTE> GenerateCryptoApiBlob()
{
    const Ravix::UniqueCryptProvider provider = VerifyingProvider();
    if (!provider)
        Fail(CryptAcquireContextCall);
    Ravix::UniqueCryptKey key;
    // The upper 16 bits carry the key length: 2048 << 16 is 0x08000000, and with CRYPT_EXPORTABLE
    // the flags are 0x08000001. Without that flag the private key could not be exported below.
    if (!CryptGenKey(provider.get(), AT_SIGNATURE, RsaKeyBits << 16 | CRYPT_EXPORTABLE, key.put()))
        Fail(CryptGenKeyCall);
    DWORD size = 0;
    if (!CryptExportKey(key.get(), 0, PRIVATEKEYBLOB, 0, nullptr, &size))
        Fail(CryptExportKeyCall);
    std::vector<BYTE> blob(size);
    if (!CryptExportKey(key.get(), 0, PRIVATEKEYBLOB, 0, blob.data(), &size))
        Fail(CryptExportKeyCall);
    blob.resize(size);
    return blob;
}

} // namespace

std::string GenerateHostKeysText()
{
    std::optional<std::vector<BYTE>> blob = GenerateCngRsaSignatureBlob(RsaKeyBits);
    // An empty result means that CNG did not supply a key; the blob format is the same on both
    // ways.
    if (!blob)
        blob = GenerateCryptoApiBlob();
    return std::string(RsaLinePrefix) + Base64(*blob) + "\r\n";
}

bool AreValidHostKeys(std::string_view text)
{
    const Ravix::UniqueCryptProvider provider = VerifyingProvider();
    if (!provider)
        return false;
    bool any = false;
    size_t start = 0;
    while (start < text.size())
    {
        // In "#x\r\nrsa-private=..." the first line ends at 3 and the next starts at 4. A last
        // line without a line end runs to the end of the text, and start then passes the size and
        // ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view prefix = RsaLinePrefix;
        // The prefix is compared first, so the key is cut only from a line long enough to hold it.
        // One bad line makes the whole text invalid.
        if (line.substr(0, prefix.size()) != prefix || !IsImportableKeypair(provider.get(), line.substr(prefix.size())))
            return false;
        any = true;
    }
    // False for an empty text or one with only comments.
    return any;
}
