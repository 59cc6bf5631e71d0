// TssCfgManip.exe run as the installer runs it: -install and its exit codes, and its COM class
// registration appearing and disappearing.
#include <gtest/gtest.h>

#include <objbase.h>

#include "testsupport/TempDir.h"
#include "ProgramsFixture.h"

namespace {

const std::wstring ClassKey = L"CLSID\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}";
const std::wstring ProgIdKey = L"TssCfgManip.TssCfg";

// The keys beside the class that only a version serving the class writes (under HKLM\SOFTWARE\Classes).
const wchar_t* const ServingKeys[] = {L"AppID\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}", L"AppID\\TssCfgManip.exe",
                                      L"TypeLib\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E04}",
                                      L"Interface\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E03}"};
constexpr REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

bool ClassesKeyIn(REGSAM view, const std::wstring& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Classes\\" + subKey).c_str(), 0, KEY_READ | view, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The views in which any of the keys a serving version writes exist.
std::vector<std::string> ServingKeysLeft()
{
    std::vector<std::string> left;
    for (REGSAM view : Views)
        for (const wchar_t* key : ServingKeys)
            if (ClassesKeyIn(view, key))
                left.push_back(Narrow(key) + (view == KEY_WOW64_32KEY ? " (32-bit view)" : " (64-bit view)"));
    for (REGSAM view : Views)
        if (ClassesKeyIn(view, ClassKey))
            left.push_back(Narrow(ClassKey) + (view == KEY_WOW64_32KEY ? " (32-bit view)" : " (64-bit view)"));
    return left;
}

std::wstring ServerOf(const SiteFolder& site)
{
    return L"\"" + site.Path(L"TssCfgManip.exe") + L"\"";
}

// The site's uninstall entry, as an installation leaves it, for its lifetime.
class UninstallEntry
{
public:
    explicit UninstallEntry(const SiteFolder& site)
        : key_(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + site.SiteName())
    {
        WriteString(HKEY_LOCAL_MACHINE, key_, L"InstallDir", site.Dir());
        WriteString(HKEY_LOCAL_MACHINE, key_, L"Version", L"6.31");
        WriteString(HKEY_LOCAL_MACHINE, key_, L"UninstallString", L"\"" + site.Path(L"uninst.exe") + L"\"");
    }
    ~UninstallEntry() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
    UninstallEntry(const UninstallEntry&) = delete;
    UninstallEntry& operator=(const UninstallEntry&) = delete;

private:
    std::wstring key_;
};

} // namespace

TEST(ConfigurationToolProgram, InstallExitCodes)
{
    SiteFolder site(L"Cfg");
    site.Place(L"TssCfgManip.exe");
    testsupport::TempDir inputs;
    testsupport::WriteFileBytes(inputs.Join(L"partial.wst"), "ListenPort=2200\r\nColour=blue\r\n");
    std::string output;

    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install", &output), 0u) << output;
    EXPECT_TRUE(FileExists(site.Path(L"Config\\TnSshServer-Settings.wst")));
    EXPECT_TRUE(FileExists(site.Path(L"Config\\TnSshServer-HostKeys.wst")));
    // Run again over the site's configuration: its host key stays, byte for byte.
    const std::string hostKeys = testsupport::ContentOf(site.Path(L"Config\\TnSshServer-HostKeys.wst"));
    ASSERT_FALSE(hostKeys.empty());
    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install", &output), 0u) << output;
    EXPECT_EQ(testsupport::ContentOf(site.Path(L"Config\\TnSshServer-HostKeys.wst")), hostKeys);

    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install -settingsFile=" + inputs.Join(L"partial.wst"), &output), 4u);
    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install -keypairsFile=C:\\does\\not\\exist.txt", &output), 4u);
    EXPECT_NE(output.find("Warning: cannot read the keypairs file 'C:\\does\\not\\exist.txt'"), std::string::npos)
        << output;
    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install -abortOnWarningMask=4 -settingsFile=C:\\missing.wst"), 904u);
    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install -bogus"), 122u);
    EXPECT_EQ(site.Run(L"TssCfgManip.exe", L""), 122u);

    {
        const testsupport::ScopedHandle held(CreateFileW(site.Path(L"Config\\TnSshServer-Settings.wst").c_str(),
                                                         GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(site.Run(L"TssCfgManip.exe", L"-install", &output), 121u) << output;
    }
    testsupport::RemoveTree(site.Root());
}

TEST(ConfigurationToolProgram, ClassRegistrationAppearsAndDisappears)
{
    SiteFolder first(L"ComA");
    SiteFolder second(L"ComB");
    first.Place(L"TssCfgManip.exe");
    second.Place(L"TssCfgManip.exe");

    ASSERT_EQ(first.Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr),
              L"\"" + first.Path(L"TssCfgManip.exe") + L"\"");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\ProgID", nullptr), ProgIdKey);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ProgIdKey + L"\\CLSID", nullptr),
              L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}");
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(ProgIdKey.c_str(), &clsid), S_OK);

    // Another site's copy takes the class over; the first copy then leaves it alone.
    ASSERT_EQ(second.Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
    EXPECT_EQ(first.Run(L"TssCfgManip.exe", L"/UnregServer"), 0u);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr),
              L"\"" + second.Path(L"TssCfgManip.exe") + L"\"");

    EXPECT_EQ(second.Run(L"TssCfgManip.exe", L"/UnregServer"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ProgIdKey));
    EXPECT_EQ(ServingKeysLeft(), std::vector<std::string>{});
    testsupport::RemoveTree(first.Root());
    testsupport::RemoveTree(second.Root());
}

TEST(ConfigurationToolProgram, ClassGoesOverToAnotherInstalledSite)
{
    // Com0 is installed without the tool, so only ComA can take the class over from ComB.
    SiteFolder withoutTool(L"Com0");
    SiteFolder first(L"ComA");
    SiteFolder second(L"ComB");
    first.Place(L"TssCfgManip.exe");
    second.Place(L"TssCfgManip.exe");
    const UninstallEntry entries[] = {UninstallEntry(withoutTool), UninstallEntry(first), UninstallEntry(second)};

    ASSERT_EQ(first.Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
    ASSERT_EQ(second.Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
    ASSERT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr), ServerOf(second));

    // The second site goes (its own entry still listed): the class now serves the first.
    std::string output;
    EXPECT_EQ(second.Run(L"TssCfgManip.exe", L"/UnregServer", &output), 0u) << output;
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr), ServerOf(first));
    // Served by the first site's copy now: its type library, in both views.
    for (REGSAM view : Views)
        EXPECT_TRUE(ClassesKeyIn(view, std::wstring(ServingKeys[2]) + L"\\1.0\\0\\win32"));
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, std::wstring(ServingKeys[2]) + L"\\1.0\\0\\win32", nullptr),
              first.Path(L"TssCfgManip.exe"));
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ProgIdKey + L"\\CLSID", nullptr),
              L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}");
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(ProgIdKey.c_str(), &clsid), S_OK);

    // Again, now that the class is no longer the second's: left alone.
    EXPECT_EQ(second.Run(L"TssCfgManip.exe", L"/UnregServer"), 0u);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr), ServerOf(first));

    // The second site's files are gone; the first, last with the tool, removes the class.
    ASSERT_TRUE(DeleteFileW(second.Path(L"TssCfgManip.exe").c_str()));
    EXPECT_EQ(first.Run(L"TssCfgManip.exe", L"/UnregServer", &output), 0u) << output;
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ProgIdKey));
    EXPECT_EQ(ServingKeysLeft(), std::vector<std::string>{});

    for (const SiteFolder* site : {&withoutTool, &first, &second})
        testsupport::RemoveTree(site->Root());
}

TEST(ConfigurationToolProgram, OlderVersionRemainingKeepsOnlyItsClass)
{
    // The older site's tool serves no class (it carries no type library); TssStat.exe stands in for it.
    SiteFolder older(L"ComOld");
    SiteFolder current(L"ComNew");
    ASSERT_TRUE(CopyFileW(BuiltProgram(L"TssStat.exe").c_str(), older.Path(L"TssCfgManip.exe").c_str(), FALSE));
    current.Place(L"TssCfgManip.exe");
    const UninstallEntry entries[] = {UninstallEntry(older), UninstallEntry(current)};

    ASSERT_EQ(current.Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
    for (REGSAM view : Views)
        for (const wchar_t* key : ServingKeys)
            EXPECT_TRUE(ClassesKeyIn(view, key)) << Narrow(key);

    std::string output;
    EXPECT_EQ(current.Run(L"TssCfgManip.exe", L"/UnregServer", &output), 0u) << output;
    // The class as the older version registers it: class, server and ProgID, nothing of the serving version.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\LocalServer32", nullptr), ServerOf(older));
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey + L"\\ProgID", nullptr), ProgIdKey);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ProgIdKey + L"\\CLSID", nullptr),
              L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey, L"AppID"), L"");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey + L"\\TypeLib"));
    for (REGSAM view : Views)
        for (const wchar_t* key : ServingKeys)
            EXPECT_FALSE(ClassesKeyIn(view, key)) << Narrow(key);

    for (const SiteFolder* site : {&older, &current})
        testsupport::RemoveTree(site->Root());
}
