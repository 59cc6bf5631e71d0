// The configuration tool's -install: the Config folder from defaults or files, its exit codes, and the
// keypair from the platform's crypto API.
#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/SiteConfigNames.h"
#include "programs/TssCfgManip/HostKeys.h"
#include "programs/TssCfgManip/InstallCommand.h"
#include "programs/TssCfgManip/Settings.h"
#include "programs/TssCfgManip/TssCfgExitCodes.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ProcAddressSeam.h"
#include "testsupport/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Binary mode keeps "\r\n" as it is, which the byte comparisons depend on. A file that cannot be
// opened gives an empty string, so a missing file shows up as a mismatch.
std::string ReadAll(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Each test gets two temporary folders: site is the installation in which the Config folder is
// made, and inputs holds the files named in the options. The console capture lasts for the whole
// test, including each of its installs.
class ConfigurationTool : public testing::Test
{
protected:
    std::wstring ConfigFile(std::wstring_view name) const
    {
        return site.Join(SiteConfigName::Folder) + L"\\" + std::wstring(name);
    }
    DWORD Install(const InstallOptions& options)
    {
        // The process id keeps test processes running at the same time from sharing a service
        // name, and with it the lock that is named after the service. The test that holds this
        // lock has to build the same name.
        return RunInstallCommand(options, site.Path(), L"TnSshServer-unit-" + std::to_wstring(GetCurrentProcessId()));
    }

    TempDir site;
    TempDir inputs;
    testsupport::ConsoleCapture console;
};

BOOL WINAPI FailingCryptGenKey(HCRYPTPROV, ALG_ID, DWORD, HCRYPTKEY*)
{
    SetLastError(static_cast<DWORD>(NTE_FAIL));
    return FALSE;
}

} // namespace

TEST_F(ConfigurationTool, DefaultsAndANewKeypairExitWithZero)
{
    EXPECT_EQ(Install({}), TssCfgExitCode::Success);
    EXPECT_EQ(ReadAll(ConfigFile(SiteConfigName::SettingsFile)), Settings::Defaults().FileText());
    EXPECT_TRUE(AreValidHostKeys(ReadAll(ConfigFile(SiteConfigName::HostKeysFile))));
}

TEST_F(ConfigurationTool, FilesOnTheCommandLineAreTakenOver)
{
    const std::string keys = GenerateHostKeysText();
    WriteFileBytes(inputs.Join(L"keys.txt"), keys);
    // The input files mix a comment, spaces around "=" and a bare "\n", while the saved lines are
    // expected in one form: "ListenPort = 2222" must come back as "ListenPort=2222" with "\r\n".
    WriteFileBytes(inputs.Join(L"settings.wst"), "# exported\r\nListenPort = 2222\r\nLogLevel=debug\r\n");
    WriteFileBytes(inputs.Join(L"sitetype.wst"), "PasswordAuthentication=no\n");
    InstallOptions options;
    options.keypairsFile = inputs.Join(L"keys.txt");
    options.settingsFile = inputs.Join(L"settings.wst");
    options.siteTypeSettingsFile = inputs.Join(L"sitetype.wst");
    EXPECT_EQ(Install(options), TssCfgExitCode::Success);
    const std::string saved = ReadAll(ConfigFile(SiteConfigName::SettingsFile));
    EXPECT_NE(saved.find("ListenPort=2222\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("LogLevel=debug\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PasswordAuthentication=no\r\n"), std::string::npos) << saved;
    EXPECT_EQ(ReadAll(ConfigFile(SiteConfigName::HostKeysFile)), keys);
}

TEST_F(ConfigurationTool, ASecondInstallKeepsTheSitesKeysAndSettingsUnlessFilesReplaceThem)
{
    // A freshly generated keypair differs from the one the site gets in its first install, so the
    // comparison below can tell which of them was saved.
    const std::string otherKeys = GenerateHostKeysText();
    WriteFileBytes(inputs.Join(L"keys.txt"), otherKeys);
    WriteFileBytes(inputs.Join(L"settings.wst"), "ListenPort=2022\r\n");
    WriteFileBytes(inputs.Join(L"sitetype.wst"), "LogLevel=debug\r\n");
    const std::string siteSettings = "# edited by hand\r\nListenPort=2200\r\n";
    struct Case
    {
        const char* name;
        bool keypairs, settings, siteType;
        bool keysKept;
        const char* settingsText; // found in the saved settings; nullptr: the site's file byte for byte
    };
    // A settings file replaces the site's settings, while a site type file is merged into them: in
    // the last row the site's port 2200 must survive with the next setting written right after it,
    // so the file was completed and not just kept. A keypairs file alone must leave the settings
    // untouched.
    const Case cases[] = {
        {"nothing given", false, false, false, true, nullptr},
        {"keypairs file", true, false, false, false, nullptr},
        {"settings file", false, true, false, true, "ListenPort=2022\r\n"},
        {"site type file", false, false, true, true, "ListenPort=2200\r\nPasswordAuthentication"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Install({}), TssCfgExitCode::Success) << c.name;
        const std::string siteKeys = ReadAll(ConfigFile(SiteConfigName::HostKeysFile));
        // The comment line and the missing settings make this text differ from what the tool would
        // write itself, so a needless rewrite fails the byte comparison.
        WriteFileBytes(ConfigFile(SiteConfigName::SettingsFile), siteSettings);
        InstallOptions options;
        if (c.keypairs)
            options.keypairsFile = inputs.Join(L"keys.txt");
        if (c.settings)
            options.settingsFile = inputs.Join(L"settings.wst");
        if (c.siteType)
            options.siteTypeSettingsFile = inputs.Join(L"sitetype.wst");
        EXPECT_EQ(Install(options), TssCfgExitCode::Success) << c.name;
        EXPECT_EQ(ReadAll(ConfigFile(SiteConfigName::HostKeysFile)), c.keysKept ? siteKeys : otherKeys) << c.name;
        const std::string saved = ReadAll(ConfigFile(SiteConfigName::SettingsFile));
        if (!c.settingsText)
        {
            EXPECT_EQ(saved, siteSettings) << c.name;
        }
        else
        {
            EXPECT_NE(saved.find(c.settingsText), std::string::npos) << c.name << ": " << saved;
        }
        if (c.siteType)
        {
            EXPECT_NE(saved.find("LogLevel=debug\r\n"), std::string::npos) << saved;
        }
        // The next row has to begin as a first install; the tool would keep files left over from
        // this one.
        DeleteFileW(ConfigFile(SiteConfigName::HostKeysFile).c_str());
        DeleteFileW(ConfigFile(SiteConfigName::SettingsFile).c_str());
    }
}

TEST_F(ConfigurationTool, SiteKeysThatAreNotValidAreReplacedByANewKeypair)
{
    ASSERT_EQ(Install({}), TssCfgExitCode::Success);
    // The prefix is right but no usable key follows, so the tool has to examine the key itself.
    // Bad keys found in the site are replaced without a warning, whereas bad keys given in the
    // options lead to ConfigurationNotImported.
    WriteFileBytes(ConfigFile(SiteConfigName::HostKeysFile), "rsa-private=AAAA\r\n");
    EXPECT_EQ(Install({}), TssCfgExitCode::Success);
    EXPECT_TRUE(AreValidHostKeys(ReadAll(ConfigFile(SiteConfigName::HostKeysFile))));
}

TEST_F(ConfigurationTool, AnImportOnlyPartlyPossibleIsWarning4)
{
    struct Case
    {
        const char* settings; // nullptr: the file does not exist
        const char* keypairs; // nullptr: not given
    };
    // The rows are an unknown name beside a good line, a port above 65535, a line without "=", a
    // missing file, and a keypairs file that is unusable or empty. One bad part is enough for the
    // warning. An empty keypairs text still creates the file and passes its path, unlike nullptr.
    const Case cases[] = {
        {"ListenPort=2222\r\nNoSuchSetting=1\r\n", nullptr},
        {"ListenPort=99999\r\n", nullptr},
        {"just text\r\n", nullptr},
        {nullptr, nullptr},
        {"ListenPort=2222\r\n", "rsa-private=AAAA\r\n"},
        {"ListenPort=2222\r\n", ""},
    };
    for (const Case& c : cases)
    {
        InstallOptions options;
        options.settingsFile = inputs.Join(L"settings.wst");
        // Removes the previous row's file, which would otherwise still be there for the row that
        // needs a missing one.
        DeleteFileW(options.settingsFile.c_str());
        if (c.settings)
            WriteFileBytes(options.settingsFile, c.settings);
        if (c.keypairs)
        {
            options.keypairsFile = inputs.Join(L"keys.txt");
            WriteFileBytes(options.keypairsFile, c.keypairs);
        }
        EXPECT_EQ(Install(options), TssCfgExitCode::ConfigurationNotImported) << (c.settings ? c.settings : "(none)");
        // What could be taken over is saved, with a usable keypair.
        EXPECT_TRUE(AreValidHostKeys(ReadAll(ConfigFile(SiteConfigName::HostKeysFile))));
    }
}

TEST_F(ConfigurationTool, AWarningSelectedByTheMaskAborts)
{
    InstallOptions options;
    options.settingsFile = inputs.Join(L"missing.wst");
    // The mask consists of the very bit this warning has, so the missing file now ends the run
    // with the base plus that bit instead of the bit alone.
    options.abortOnWarningMask = TssCfgExitCode::ConfigurationNotImported;
    EXPECT_EQ(Install(options), TssCfgExitCode::AbortOnWarningBase + TssCfgExitCode::ConfigurationNotImported);
    // The abort has to come before anything is written, or a run reported as aborted would leave
    // settings behind.
    EXPECT_FALSE(IsFile(ConfigFile(SiteConfigName::SettingsFile)));
    // With -force the mask no longer counts: the same missing file gives the plain warning code
    // again.
    options.force = true;
    EXPECT_EQ(Install(options), TssCfgExitCode::ConfigurationNotImported);
}

TEST_F(ConfigurationTool, NoKeypairIs120AndNothingIsSaved)
{
    // Neither generator: no CNG (as on Windows versions without it) and a failing CryptoAPI.
    testsupport::ProcAddressSeam seam;
    seam.AnswerMissing("BCryptGenerateKeyPair");
    // Both ways have to be blocked, since either generator alone is enough for a valid keypair.
    testsupport::ImportHook<decltype(&::CryptGenKey)> hook("CryptGenKey", &FailingCryptGenKey);
    EXPECT_EQ(Install({}), TssCfgExitCode::KeypairNotGenerated);
    // This fixes the order of work: the keypair must exist before the settings are written, so
    // that a failure leaves no settings without keys.
    EXPECT_FALSE(IsFile(ConfigFile(SiteConfigName::SettingsFile)));
}

TEST_F(ConfigurationTool, AConfigurationThatCannotBeSavedIs121)
{
    // A file where the folder should be.
    WriteFileBytes(site.Join(SiteConfigName::Folder), "not a folder");
    EXPECT_EQ(Install({}), TssCfgExitCode::ConfigurationNotSaved);
}

TEST_F(ConfigurationTool, ASettingsFileHeldOpenByAnotherProgramIs121)
{
    ASSERT_EQ(Install({}), TssCfgExitCode::Success);
    // Share mode 0 refuses other opens of the file, for reading as well as for writing, until this
    // handle is closed.
    const HANDLE held = CreateFileW(ConfigFile(SiteConfigName::SettingsFile).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Install({}), TssCfgExitCode::ConfigurationNotSaved);
    // While this handle is open the file cannot be deleted, so it has to be closed before the
    // temporary folder is cleaned up.
    CloseHandle(held);
}

TEST_F(ConfigurationTool, AConfigurationLockedByAnotherProgramIs121)
{
    const std::wstring serviceName = L"TnSshServer-unit-" + std::to_wstring(GetCurrentProcessId());
    // TRUE makes this thread the owner from the start. The name must match the one the tool builds
    // from the service name, or the two would not meet.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Global\\Tandrel-TssCfg-" + serviceName).c_str());
    ASSERT_NE(mutex, nullptr);
    // Held by another thread: the tool waits for it, then gives up.
    DWORD code = 0;
    // A Windows mutex lets its owner in again at once, so Install would not be held up on this
    // thread. Joining before the check keeps the mutex held for the whole run and makes code ready
    // to read.
    std::thread other([&] { code = Install({}); });
    other.join();
    EXPECT_EQ(code, TssCfgExitCode::ConfigurationNotSaved);
    // Only the owning thread can release a mutex, which is why this happens here and not in the
    // other thread.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(ConfigurationToolOptions, OnlyTheInstallOptionsAreAccepted)
{
    // The option force comes without a value. A file option needs one: for settingsFile both a
    // missing and an empty value are refused. The mask has to be a number, so "20" is stored as 20
    // and "x" is rejected. A path with spaces is stored unchanged.
    InstallOptions options;
    EXPECT_TRUE(SetInstallOption(options, L"force", std::nullopt));
    EXPECT_TRUE(SetInstallOption(options, L"abortOnWarningMask", std::wstring(L"20")));
    EXPECT_TRUE(SetInstallOption(options, L"keypairsFile", std::wstring(L"C:\\My Keys\\k.txt")));
    EXPECT_EQ(options.abortOnWarningMask, 20u);
    EXPECT_EQ(options.keypairsFile, L"C:\\My Keys\\k.txt");
    EXPECT_FALSE(SetInstallOption(options, L"abortOnWarningMask", std::wstring(L"x")));
    EXPECT_FALSE(SetInstallOption(options, L"settingsFile", std::wstring()));
    EXPECT_FALSE(SetInstallOption(options, L"settingsFile", std::nullopt));
    EXPECT_FALSE(SetInstallOption(options, L"bogus", std::nullopt));
}

namespace {

// Decodes the key in the first line, or gives an empty vector if the prefix is missing or the
// base64 is invalid.
std::vector<BYTE> KeyBlobOf(const std::string& hostKeys)
{
    const std::string prefix = "rsa-private=";
    if (hostKeys.compare(0, prefix.size(), prefix) != 0)
        return {};
    // The prefix has 12 characters, so in "rsa-private=abcd\r\n" the "\r" is at 16 and 16 - 12 = 4
    // characters are taken. Without a "\r" the count is huge and substr takes the rest.
    const std::string base64 = hostKeys.substr(prefix.size(), hostKeys.find('\r') - prefix.size());
    DWORD size = 0;
    // The call without a buffer only asks for the size; the second one fills the blob.
    if (!CryptStringToBinaryA(base64.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return {};
    std::vector<BYTE> blob(size);
    if (!CryptStringToBinaryA(base64.c_str(), 0, CRYPT_STRING_BASE64, blob.data(), &size, nullptr, nullptr))
        return {};
    return blob;
}

// Whether the private key signs a hash so that its public part verifies the signature: the private
// parameters (primes, exponents, coefficient) belong to the modulus.
bool SignsAndVerifies(const std::vector<BYTE>& blob)
{
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT gives a temporary key store, so the imported key leaves nothing behind
    // on the machine.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return false;
    // Both handles start at 0, so that the cleanup below can tell which of them were created when
    // the chain of calls stops early.
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    bool verified = false;
    const BYTE data[] = "host key check";
    if (CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key) &&
        CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) && CryptHashData(hash, data, sizeof data, 0))
    {
        // A signature is as long as the modulus: 256 bytes for a 2048-bit key, so 512 leave room
        // to spare.
        BYTE signature[512];
        DWORD size = sizeof signature;
        // CryptSignHash takes no key handle: AT_SIGNATURE selects the provider's signature key,
        // which is the one just imported because the blob is of the signature kind. The
        // verification then names the key explicitly.
        verified = CryptSignHash(hash, AT_SIGNATURE, nullptr, 0, signature, &size) &&
                   CryptVerifySignatureW(hash, signature, size, key, nullptr, 0);
    }
    // Hash and key belong to the provider and have to be destroyed before it is released.
    if (hash)
        CryptDestroyHash(hash);
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    return verified;
}

} // namespace

TEST(HostKeypair, EachGeneratorGivesASignatureKeyInTheKeyFileFormat)
{
    struct Case
    {
        const char* generator;
        bool withoutCng;
    };
    for (const Case& c : {Case{"CNG", false}, Case{"CryptoAPI, for Windows without CNG", true}})
    {
        SCOPED_TRACE(c.generator);
        // Made anew in each pass, so that the missing function of one row does not carry over to
        // another.
        testsupport::ProcAddressSeam seam;
        if (c.withoutCng)
            seam.AnswerMissing("BCryptGenerateKeyPair");
        const std::string text = GenerateHostKeysText();
        EXPECT_TRUE(AreValidHostKeys(text)) << text;
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        const std::vector<BYTE> blob = KeyBlobOf(text);
        // The modulus and the private exponent take 256 bytes each, 512 together; two primes, two
        // exponents and the coefficient take 128 each, 640 together. With headers of 8 and 12
        // bytes that makes 1172. It is an ASSERT because the casts below read the headers from the
        // blob.
        ASSERT_EQ(blob.size(), sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + 2048 / 8 * 2 + 2048 / 16 * 5);
        const auto* header = reinterpret_cast<const BLOBHEADER*>(blob.data());
        EXPECT_EQ(header->bType, PRIVATEKEYBLOB);
        EXPECT_EQ(header->bVersion, CUR_BLOB_VERSION);
        // The key must be of the signature kind and not for key exchange; signing with
        // AT_SIGNATURE in SignsAndVerifies depends on it.
        EXPECT_EQ(header->aiKeyAlg, static_cast<ALG_ID>(CALG_RSA_SIGN));
        const auto* key = reinterpret_cast<const RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
        EXPECT_EQ(key->magic, 0x32415352u);
        EXPECT_EQ(key->bitlen, 2048u);
        EXPECT_EQ(key->pubexp, 65537u);
        EXPECT_TRUE(SignsAndVerifies(blob));
    }
}
