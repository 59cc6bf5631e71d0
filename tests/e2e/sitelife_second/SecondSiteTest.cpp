// A second site beside the default one shares the authentication package: the count goes to 2 and the
// system directory's copy is left alone; a second installation that fails late gives its count back.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/MachineRead.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

typedef LONG(NTAPI* NtDeleteKeyFn)(HANDLE);

const std::wstring VolatileParent = L"SOFTWARE\\TnSiteLifeVolatile";

// Makes the site's uninstall entry a registry link into a volatile key: nothing can be created through
// it (a lasting key cannot live below a volatile one), so writing the entry fails.
class UnwritableUninstallEntry
{
public:
    explicit UnwritableUninstallEntry(const std::wstring& site) : path_(UninstallKeyPath(site))
    {
        HKEY parent = nullptr, link = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, VolatileParent.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &parent, &disposition),
                  ERROR_SUCCESS);
        testsupport::ScopedKey parentKey(parent);
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr,
                                  REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS | KEY_CREATE_LINK | KEY_WOW64_32KEY, nullptr, &link, &disposition),
                  ERROR_SUCCESS);
        testsupport::ScopedKey linkKey(link);
        const std::wstring target = L"\\Registry\\Machine\\" + ViewPrefix() + VolatileParent + L"\\Entry";
        EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.c_str()),
                                 static_cast<DWORD>(target.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    ~UnwritableUninstallEntry()
    {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE | KEY_WOW64_32KEY, &raw) ==
            ERROR_SUCCESS)
        {
            const testsupport::ScopedKey link(raw);
            const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
            EXPECT_EQ(deleteKey(raw), 0);
        }
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, VolatileParent.c_str(), KEY_WOW64_32KEY, 0);
    }

    UnwritableUninstallEntry(const UnwritableUninstallEntry&) = delete;
    UnwritableUninstallEntry& operator=(const UnwritableUninstallEntry&) = delete;

private:
    // A link target is a native path: the 32-bit view of SOFTWARE is its own key in a 64-bit prefix.
    static std::wstring ViewPrefix()
    {
        BOOL wow64 = FALSE;
        IsWow64Process(GetCurrentProcess(), &wow64);
        return wow64 ? L"Software\\Wow6432Node\\" : L"Software\\";
    }

    std::wstring path_;
};

struct LateFailure
{
    const char* what;
    const wchar_t* extraOptions;
    bool unwritableEntry;
    DWORD exitCode;
    const wchar_t* consoleLine;
    bool beforeConfigurationTool; // then nothing of the site is left at all
};

// Both fail after the authentication package was set up, so its rollback must give the count back.
const LateFailure LateFailures[] = {
    {"the uninstall entry cannot be written", L"", true, 113, nullptr, true},
    {"the restart warning aborts the run", L" -abortOnWarning=16", false, 916,
     L"ERROR: Windows restart is recommended. Public key authentication, as well as virtual accounts that use a "
     L"custom security context, will not be fully operational until Windows is restarted.",
     false},
};

// The system directory's copy with a last-write time no copy of the package can have.
FileIdentity MarkInstalledCopy()
{
    testsupport::ScopedHandle file(CreateFileW(InstalledTnLsaPath().c_str(), FILE_WRITE_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    SYSTEMTIME marked = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME time = {};
    SystemTimeToFileTime(&marked, &time);
    EXPECT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &time));
    file.reset();
    return IdentityOf(InstalledTnLsaPath()).value_or(FileIdentity{});
}

size_t AsideCopies()
{
    const std::wstring folder = InstalledTnLsaPath().substr(0, InstalledTnLsaPath().rfind(L'\\'));
    return testsupport::NamesIn(folder, L"TnL*.tmp").size();
}

void ExpectDefaultSiteIntact(const FileIdentity& copy)
{
    EXPECT_TRUE(UninstallEntryExists(DefaultSite));
    EXPECT_NE(ServiceState(ServiceNameOf(DefaultSite)), 0u);
    EXPECT_TRUE(PathExists(UninstallValue(DefaultSite, L"DisplayIcon").value_or(L"?")));
    EXPECT_EQ(IdentityOf(InstalledTnLsaPath()), std::optional<FileIdentity>(copy)) << "the shared copy was replaced";
    EXPECT_EQ(TnLsaListings(), 1u);
    EXPECT_EQ(AsideCopies(), 0u);
}

} // namespace

TEST(SecondSite, SharesTheAuthenticationPackageAndALateFailureGivesItsCountBack)
{
    const ProcessResult first = InstallSite(L"-defaultSite");
    ASSERT_EQ(first.exitCode, RestartRecommended) << Printable(first);
    ASSERT_EQ(RefCount(), std::optional<DWORD>(1));
    const FileIdentity copy = MarkInstalledCopy();

    for (const LateFailure& failure : LateFailures)
    {
        SCOPED_TRACE(failure.what);
        ProcessResult second;
        {
            std::optional<UnwritableUninstallEntry> entry;
            if (failure.unwritableEntry)
                entry.emplace(LabSite);
            second = InstallSite(L"-site=Lab" + std::wstring(failure.extraOptions));
        }
        EXPECT_EQ(second.exitCode, failure.exitCode) << Printable(second);
        if (failure.consoleLine)
        {
            EXPECT_TRUE(HasLine(second, failure.consoleLine)) << Printable(second);
        }
        EXPECT_TRUE(HasLine(second, L"Rollback: reverting previously set up authentication package 'TnLsa.dll'"))
            << Printable(second);
        EXPECT_EQ(RefCount(), std::optional<DWORD>(1));
        EXPECT_FALSE(UninstallEntryExists(LabSite));
        EXPECT_EQ(ServiceState(ServiceNameOf(LabSite)), 0u);
        if (failure.beforeConfigurationTool)
        {
            EXPECT_FALSE(PathExists(ProgramFilesPath() + L"\\" + LabSite)) << Printable(second);
        }
        ExpectDefaultSiteIntact(copy);
    }

    const ProcessResult second = InstallSite(L"-site=Lab");
    ASSERT_EQ(second.exitCode, RestartRecommended) << Printable(second);
    EXPECT_TRUE(HasLine(second, CompletionLine())) << Printable(second);
    EXPECT_EQ(RefCount(), std::optional<DWORD>(2));
    EXPECT_TRUE(UninstallEntryExists(LabSite));
    EXPECT_NE(ServiceState(ServiceNameOf(LabSite)), 0u);
    ExpectDefaultSiteIntact(copy);
    const std::wstring labDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
    ASSERT_TRUE(PathExists(labDir));

    // Removing the second site again leaves the package to the first.
    const UninstallRun removal = RunUninstallEntry(LabSite);
    EXPECT_EQ(removal.result, 0u) << Printable(removal.process);
    EXPECT_TRUE(WaitUntilGone(labDir));
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    EXPECT_EQ(RefCount(), std::optional<DWORD>(1));
    ExpectDefaultSiteIntact(copy);
}

// An abort after the configuration tool ran: its Config files (a host key among them) and the site key
// go with the rollback, so the folder goes too.
TEST(SecondSite, AbortAfterTheConfigurationToolLeavesNoTraceOfTheSite)
{
    const ProcessResult run = InstallSite(L"-site=Lab -abortOnWarning=16");
    ASSERT_EQ(run.exitCode, 916u) << Printable(run);
    EXPECT_FALSE(PathExists(ProgramFilesPath() + L"\\" + LabSite)) << Printable(run);
    EXPECT_FALSE(MachineKeyExists(L"SOFTWARE\\Tandrel\\" + ServiceNameOf(LabSite)));
}

// Every site registers the same configuration class: removing or rolling back the second site hands it
// back to the first.
TEST(SecondSite, TheFirstSiteKeepsItsConfigurationClass)
{
    const ProcessResult first = InstallSite(L"-defaultSite");
    ASSERT_EQ(first.exitCode, RestartRecommended) << Printable(first);
    const std::wstring tool = UninstallValue(DefaultSite, L"InstallDir").value_or(L"") + L"\\TssCfgManip.exe";
    ASSERT_TRUE(ClassRegisteredFor(tool));

    {
        const UnwritableUninstallEntry entry(LabSite);
        const ProcessResult failed = InstallSite(L"-site=Lab");
        ASSERT_EQ(failed.exitCode, 113u) << Printable(failed);
    }
    EXPECT_TRUE(ClassRegisteredFor(tool)) << "after the second site was rolled back";

    const ProcessResult second = InstallSite(L"-site=Lab");
    ASSERT_EQ(second.exitCode, RestartRecommended) << Printable(second);
    EXPECT_EQ(RunUninstallEntry(LabSite).result, 0u);
    EXPECT_TRUE(ClassRegisteredFor(tool)) << "after the second site was removed";
}
