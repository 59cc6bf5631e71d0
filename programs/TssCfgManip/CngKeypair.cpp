/*
 * Generates an RSA key with CNG and rewrites its exported blob in CryptoAPI's layout. The
 * functions are looked up in bcrypt.dll first, and the work goes ahead only when all six are
 * found. Both formats list the key parts in the same order after the public exponent, but CNG
 * stores big-endian numbers with stated lengths, while CryptoAPI wants little-endian numbers of
 * fixed sizes. A CNG call that fails gives an empty result.
 */
#include "programs/TssCfgManip/CngKeypair.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>

#include "winsys/DllLoader.h"
#include "winsys/UniqueHandle.h"

namespace {

// The types come from the SDK header through decltype, which names the functions without importing
// them, so the program can still start where bcrypt.dll is absent.
struct CngFunctions
{
    decltype(&::BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
    decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm = nullptr;
    decltype(&::BCryptGenerateKeyPair) generateKeyPair = nullptr;
    decltype(&::BCryptFinalizeKeyPair) finalizeKeyPair = nullptr;
    decltype(&::BCryptExportKey) exportKey = nullptr;
    decltype(&::BCryptDestroyKey) destroyKey = nullptr;
};

// bcrypt.dll from the system folder, loaded for the life of the process (empty when it is missing).
const Ravix::DllLoader& Bcrypt()
{
    static const Ravix::DllLoader library(L"bcrypt.dll", Ravix::DllLoader::NoThrowLoad |
                                                             Ravix::DllLoader::AlteredSearchPath |
                                                             Ravix::DllLoader::FromSystemDirectory);
    return library;
}

template <class Function> Function CngFunction(const char* name)
{
    return Bcrypt().GetFunctionOrNull<Function>(name);
}

// The functions a keypair needs; some empty when the library lacks them.
CngFunctions Cng()
{
    CngFunctions found;
    found.openAlgorithm = CngFunction<decltype(found.openAlgorithm)>("BCryptOpenAlgorithmProvider");
    found.closeAlgorithm = CngFunction<decltype(found.closeAlgorithm)>("BCryptCloseAlgorithmProvider");
    found.generateKeyPair = CngFunction<decltype(found.generateKeyPair)>("BCryptGenerateKeyPair");
    found.finalizeKeyPair = CngFunction<decltype(found.finalizeKeyPair)>("BCryptFinalizeKeyPair");
    found.exportKey = CngFunction<decltype(found.exportKey)>("BCryptExportKey");
    found.destroyKey = CngFunction<decltype(found.destroyKey)>("BCryptDestroyKey");
    return found;
}

bool IsComplete(const CngFunctions& f)
{
    return f.openAlgorithm && f.closeAlgorithm && f.generateKeyPair && f.finalizeKeyPair && f.exportKey && f.destroyKey;
}

struct CngAlgorithmPolicy
{
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type handle) { return handle != nullptr; }
    static void Close(Type handle)
    {
        // The policy holds no state, so the function is looked up again here, in the library that
        // Bcrypt keeps loaded.
        if (const auto close = CngFunction<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider"))
            close(handle, 0);
    }
};

struct CngKeyPolicy
{
    using Type = BCRYPT_KEY_HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type handle) { return handle != nullptr; }
    static void Close(Type handle)
    {
        if (const auto destroy = CngFunction<decltype(&::BCryptDestroyKey)>("BCryptDestroyKey"))
            destroy(handle);
    }
};

using UniqueCngAlgorithm = Ravix::UniqueAny<CngAlgorithmPolicy>;
using UniqueCngKey = Ravix::UniqueAny<CngKeyPolicy>;

// NTSTATUS errors and warnings are negative; success and informational codes are not.
bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// Appends the big-endian number of CNG's blob as CryptoAPI's little-endian one of exactly size bytes.
bool AppendLittleEndian(std::vector<BYTE>& out, const BYTE* number, ULONG length, ULONG size)
{
    // Leading zeros are dropped only while the number is too long: 00 01 02 with size 2 becomes 01
    // 02 and is appended as 02 01.
    while (length > size && *number == 0)
    {
        ++number;
        --length;
    }
    if (length > size)
        return false;
    std::vector<BYTE> value(size, 0);
    // A short number is padded at its high end, which comes last in little-endian order: 05 with
    // size 2 gives 05 00.
    std::reverse_copy(number, number + length, value.begin());
    out.insert(out.end(), value.begin(), value.end());
    return true;
}

} // namespace

std::optional<std::vector<BYTE>> GenerateCngRsaSignatureBlob(DWORD bits)
{
    const CngFunctions cng = Cng();
    if (!IsComplete(cng))
        return std::nullopt;
    // Declared in this order so that the key is destroyed before the algorithm provider it came
    // from.
    UniqueCngAlgorithm algorithm;
    UniqueCngKey key;
    // A generated key cannot be used or exported until it has been finalized.
    if (!Succeeded(cng.openAlgorithm(algorithm.put(), BCRYPT_RSA_ALGORITHM, nullptr, 0)) ||
        !Succeeded(cng.generateKeyPair(algorithm.get(), key.put(), bits, 0)) ||
        !Succeeded(cng.finalizeKeyPair(key.get(), 0)))
        return std::nullopt;
    // The first export has no buffer and only tells the size needed.
    ULONG size = 0;
    if (!Succeeded(cng.exportKey(key.get(), nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, nullptr, 0, &size, 0)))
        return std::nullopt;
    std::vector<BYTE> full(size);
    if (!Succeeded(cng.exportKey(key.get(), nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, full.data(), size, &size, 0)) ||
        size < sizeof(BCRYPT_RSAKEY_BLOB))
        return std::nullopt;
    BCRYPT_RSAKEY_BLOB header;
    std::copy(full.data(), full.data() + sizeof header, reinterpret_cast<BYTE*>(&header));
    // For 2048 bits the modulus takes 256 bytes and each half-size part 128, so the finished blob
    // has 20 + 256 + 5 * 128 + 256 = 1172 bytes.
    const ULONG modulus = bits / 8, half = bits / 16;
    // CNG: exponent, modulus, prime 1, prime 2, exponent 1, exponent 2, coefficient, private exponent.
    const ULONG lengths[] = {header.cbPublicExp, header.cbModulus, header.cbPrime1, header.cbPrime2,
                             header.cbPrime1,    header.cbPrime2,  header.cbPrime1, header.cbModulus};
    // The first entry is not used: the public exponent goes into the pubexp field instead of
    // through AppendLittleEndian.
    const ULONG targetSizes[] = {0, modulus, half, half, half, half, half, modulus};
    ULONG total = sizeof header;
    for (ULONG length : lengths)
        total += length;
    // The stated lengths are checked against the exported bytes before a part is read, and the
    // exponent must fit the four bytes of pubexp.
    if (header.Magic != BCRYPT_RSAFULLPRIVATE_MAGIC || header.BitLength != bits || total > size ||
        header.cbPublicExp > sizeof(DWORD))
        return std::nullopt;

    std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(RSAPUBKEY));
    auto* blobHeader = reinterpret_cast<BLOBHEADER*>(blob.data());
    blobHeader->bType = PRIVATEKEYBLOB;
    blobHeader->bVersion = CUR_BLOB_VERSION;
    blobHeader->reserved = 0;
    blobHeader->aiKeyAlg = CALG_RSA_SIGN;
    auto* publicKey = reinterpret_cast<RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
    publicKey->magic = 0x32415352; // "RSA2": a private key
    publicKey->bitlen = bits;
    publicKey->pubexp = 0;
    const BYTE* at = full.data() + sizeof header;
    // Builds the value from big-endian bytes: 01 00 01 gives 1, then 256, then 65537.
    for (ULONG i = 0; i < header.cbPublicExp; ++i)
        publicKey->pubexp = publicKey->pubexp << 8 | at[i];
    at += header.cbPublicExp;
    // blobHeader and publicKey must not be used from here on, because appending can move the
    // vector's storage.
    for (size_t part = 1; part < std::size(lengths); ++part)
    {
        if (!AppendLittleEndian(blob, at, lengths[part], targetSizes[part]))
            return std::nullopt;
        at += lengths[part];
    }
    return blob;
}
