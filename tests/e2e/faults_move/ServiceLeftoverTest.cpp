// The site's service never outlives its site: an uninstallation whose server program is missing or cannot
// run deletes the service through the service control manager (only a service whose program lies in the
// site's folder), and an upgrade rolled back after the previous uninstaller kept the service for it
// deletes that service and says that the previous installation was removed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>

#include "testsupport/Restart.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

constexpr DWORD ItemNotRemovedResult = 0x100000;

bool SetImagePath(const std::wstring& serviceName, const std::wstring& commandLine)
{
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScopedService service(manager ? OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_CHANGE_CONFIG)
                                        : nullptr);
    return service && ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                           commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool DeleteServiceNamed(const std::wstring& serviceName)
{
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScopedService service(manager ? OpenServiceW(manager.get(), serviceName.c_str(), DELETE) : nullptr);
    return service && DeleteService(service.get());
}

bool CreateServiceFor(const std::wstring& serviceName, const std::wstring& program)
{
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    const std::wstring commandLine = L"\"" + program + L"\" -service";
    const ScopedService service(
        manager ? CreateServiceW(manager.get(), serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                 commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr)
                : nullptr);
    return service != nullptr;
}

void WriteMachineString(const std::wstring& subKey, const wchar_t* name, const std::wstring& value)
{
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(raw, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(raw);
}

struct ServerCase
{
    const char* name;
    // Breaks the server program or the service before the removal; returns what undoes it afterwards.
    std::function<std::function<void()>()> arrange;
    bool serviceRemains;
};

} // namespace

TEST(ServiceLeftover, AnUninstallationWhoseServerCannotRunDeletesTheSiteService)
{
    const std::wstring server = LabDir() + L"\\TnSshServer.exe";
    const std::wstring service = ServiceNameOf(LabSite);
    const ServerCase cases[] = {
        {"the server program is missing",
         [&] {
             EXPECT_TRUE(DeleteFileW(server.c_str()));
             return std::function<void()>([] {});
         },
         false},
        {"the server program is held open without sharing",
         [&] {
             const HANDLE held = CreateFileW(server.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             EXPECT_NE(held, INVALID_HANDLE_VALUE);
             return std::function<void()>([held] { CloseHandle(held); });
         },
         false},
        {"the service's program lies outside the site's folder",
         [&] {
             EXPECT_TRUE(DeleteFileW(server.c_str()));
             EXPECT_TRUE(SetImagePath(service, L"\"C:\\TnElsewhere\\TnSshServer.exe\" -service"));
             return std::function<void()>([] {});
         },
         true},
    };
    for (const ServerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::printf("row: %s\n", c.name);
        const ProcessResult install = InstallSite(L"-site=Lab");
        ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
        const std::function<void()> undo = c.arrange();
        const UninstallRun removal = RunUninstallEntry(LabSite);
        undo();

        if (c.serviceRemains)
        {
            EXPECT_NE(removal.result & ItemNotRemovedResult, 0u) << Printable(removal.process);
            EXPECT_NE(ServiceState(service), 0u);
            EXPECT_TRUE(UninstallEntryExists(LabSite)) << "the entry must stay while the service does";
            // Once the service is gone, the same removal completes.
            ASSERT_TRUE(DeleteServiceNamed(service));
            const UninstallRun again = RunUninstallEntry(LabSite);
            EXPECT_EQ(again.result & ~RestartRequiredResult, 0u) << Printable(again.process);
        }
        else
        {
            EXPECT_EQ(removal.result & ~RestartRequiredResult, 0u) << Printable(removal.process);
        }
        // The file that was held open is deleted at the restart, its folder with it.
        WaitForWorkingCopies();
        testsupport::SimulateRestart(false);
        EXPECT_TRUE(WaitUntilGone(LabDir()));
        EXPECT_EQ(ServiceState(service), 0u);
        EXPECT_FALSE(UninstallEntryExists(LabSite));
        if (HasFailure())
            break;
    }
}

// An installation of this version over an older one whose uninstaller kept the service (-skipUnregSvc), ended
// by a conflicting file before the new service is registered: the rollback deletes the kept service, and
// the line before "Aborting..." says that the previous installation is gone and what to run.
TEST(ServiceLeftover, ARollbackAfterThePreviousUninstallerDeletesTheKeptService)
{
    const std::wstring folder = L"C:\\TnKept\\" + LabSite;
    const std::wstring service = ServiceNameOf(LabSite);
    CreateDirectoryW(L"C:\\TnKept", nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring foreign = folder + L"\\TssCtrl.exe";
    testsupport::WriteFileBytes(foreign, "not the package's control panel");
    ASSERT_TRUE(CreateServiceFor(service, folder + L"\\TnSshServer.exe"));
    const std::wstring entry = UninstallKeyPath(LabSite);
    WriteMachineString(entry, L"Version", L"6.30");
    WriteMachineString(entry, L"InstallDir", folder);
    WriteMachineString(entry, L"UninstallString", L"\"" + folder + L"\\uninst.exe\"");
    WriteMachineString(entry, L"UninstallParam",
                       L" \"-stopSvc=" + service + L"\" \"-unregSvc=" + folder +
                           L"\\TnSshServer.exe\" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + entry + L"\"");

    const ProcessResult run = RunInstaller(L"-acceptEULA \"-installDir=" + folder + L"\"");
    EXPECT_EQ(run.exitCode, 104u) << Printable(run);
    EXPECT_TRUE(HasLine(run, L"Uninstalling the existing " + LabSite + L" 6.30 installation")) << Printable(run);
    const std::vector<std::wstring> lines = Lines(run);
    const auto aborting = std::find(lines.begin(), lines.end(), L"Aborting...");
    ASSERT_NE(aborting, lines.end()) << Printable(run);
    ASSERT_NE(aborting, lines.begin());
    const std::wstring note =
        L"Note: the existing " + LabSite + L" 6.30 installation has been removed; to install the site again, run: ";
    EXPECT_EQ((aborting - 1)->rfind(note, 0), 0u) << Printable(run);
    EXPECT_EQ(ServiceState(service), 0u) << "the kept service outlived the rollback";
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    EXPECT_EQ(testsupport::ContentOf(foreign), "not the package's control panel");

    DeleteFileW(foreign.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(L"C:\\TnKept");
}

// What a lost record leaves: a folder holding copies of package files and the marker. Installing there finds
// no conflict in a file identical to the package's, and the removal takes the folder, as one the run created.
TEST(ServiceLeftover, PackageFilesLeftWithoutARecordAreTheProductsOwn)
{
    const ProcessResult install = InstallSite(L"-site=Lab");
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    const std::wstring site = L"Tandrel SSH Server - Left";
    const std::wstring folder = L"C:\\TnLeft\\" + site;
    CreateDirectoryW(L"C:\\TnLeft", nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\TermInfo").c_str(), nullptr));
    for (const wchar_t* name : {L"TssCtrl.exe", L"uninst.exe", L"pelvarh.dir"})
        ASSERT_TRUE(CopyFileW((LabDir() + L"\\" + name).c_str(), (folder + L"\\" + name).c_str(), TRUE));
    RemoveSite(LabSite);

    const ProcessResult run = RunInstaller(L"-acceptEULA \"-installDir=" + folder + L"\"");
    EXPECT_EQ(run.exitCode, RestartRecommended) << Printable(run);
    EXPECT_FALSE(HasLine(run, L"Warning: The specified file already exists")) << Printable(run);
    const std::wstring param = UninstallValue(site, L"UninstallParam").value_or(L"");
    EXPECT_NE(param.find(L"\"-delDir=" + folder + L"\\TermInfo\""), std::wstring::npos);
    EXPECT_NE(param.find(L"\"-delDir=" + folder + L"\""), std::wstring::npos);

    RemoveSite(site);
    EXPECT_FALSE(PathExists(folder)) << "the leftover folder stayed";
    RemoveDirectoryW(L"C:\\TnLeft");
}
