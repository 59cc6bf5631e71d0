// The service and control-panel state the run asks for before it changes anything.
#include "RegistrationsFixture.h"

#include "installer/ServiceControl.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TestEnv.h"

namespace {

class ServiceControlTest : public RegistrationsTest
{};

// The open panel's window, as FindWindowW answers for it (tests run without a display, so no real window).
std::wstring openPanelTitle;
// Matches only the dialog class #32770 together with the exact title. The handle is a made-up
// non-null value that fits no real window, so it serves only as a yes or no.
HWND WINAPI FakeFindWindowW(LPCWSTR className, LPCWSTR title)
{
    const bool match = className && std::wstring(className) == L"#32770" && title && title == openPanelTitle;
    return match ? reinterpret_cast<HWND>(0x1234) : nullptr;
}

// Each sign is tried with the other absent: first the mutex with no window title set, then the
// window after the mutex is gone. The site name with an added "x" must not match, so a name that
// merely begins the same is not enough.
TEST_F(ServiceControlTest, ControlPanelIsFoundByItsMutexOrByItsWindowAlone)
{
    const std::wstring site = L"Tandrel SSH Server - " + UniqueName(L"panel");
    const std::wstring title = site + L" Control Panel";
    testsupport::ImportHook<decltype(&::FindWindowW)> hook("FindWindowW", &FakeFindWindowW);
    openPanelTitle.clear();
    EXPECT_FALSE(IsControlPanelOpen(site));
    {
        // The block limits the mutex's life: the name has to be gone before the check that follows
        // it.
        testsupport::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + title).c_str()));
        ASSERT_TRUE(mutex);
        EXPECT_TRUE(IsControlPanelOpen(site));
        EXPECT_FALSE(IsControlPanelOpen(site + L"x"));
    }
    EXPECT_FALSE(IsControlPanelOpen(site));
    openPanelTitle = title;
    EXPECT_TRUE(IsControlPanelOpen(site));
    EXPECT_FALSE(IsControlPanelOpen(site + L"x"));
    openPanelTitle.clear();
    EXPECT_FALSE(IsControlPanelOpen(site));
}

// Service handles must be closed with CloseServiceHandle, not CloseHandle, hence a deleter of
// their own.
struct ServiceCloser
{
    void operator()(SC_HANDLE handle) const
    {
        if (handle)
            CloseServiceHandle(handle);
    }
};
using ScopedService = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceCloser>;

TEST_F(ServiceControlTest, MissingAndStoppedServicesAreNotRunning)
{
    const std::wstring name = UniqueName(L"TnTestService");
    EXPECT_FALSE(IsServiceRunning(name));

    ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager);
    const std::wstring binary = L"\"" + testsupport::TestEnv::TestProgram(L"tn-exit-0.exe") + L"\"";
    // The service is created for demand start and not started here, so it exists but is stopped.
    // Creating it needs administrator rights.
    ScopedService service(CreateServiceW(manager.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                         binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << GetLastError();
    // The answer is kept and the service deleted before the expectation, so a wrong answer leaves
    // no service behind. Deletion takes effect once the open handles to the service are closed.
    const bool running = IsServiceRunning(name);
    DeleteService(service.get());
    EXPECT_FALSE(running);
}

} // namespace
