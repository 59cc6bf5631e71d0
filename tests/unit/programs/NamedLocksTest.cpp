// The locks of the uninstaller and the configuration tool: the configuration lock an account that is not
// trusted made first is refused at once, and a holder event it made does not let an uninstaller work
// without the site's lock. Owners are answered through the seam (Wine keeps none).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/WException.h"
#include "winsys/ObjectTrust.h"
#include "core/SiteNames.h"
#include "programs/TssCfgManip/ConfigLock.h"
#include "programs/uninst/UninstallSiteLock.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/NamedObjectSeams.h"

namespace {

const std::wstring UserSid = L"S-1-5-21-1004336348-1177238915-682003330-1001";

std::wstring Principal(const std::wstring& sid)
{
    PSID owner = nullptr;
    ConvertStringSidToSidW(sid.c_str(), &owner);
    const std::wstring text = PrincipalText(owner);
    LocalFree(owner);
    return text;
}

TN_SEAM_CALL bool WorksUnderTheCallersLock(const std::wstring& holderOwner, const UninstallArguments& arguments)
{
    const testsupport::ObjectOwners owners(holderOwner);
    testsupport::ConsoleCapture console;
    return LockSiteForUninstallation(arguments) == nullptr;
}

// An uninstaller started by an installer that holds the site's lock works under it; an event of the holder's
// name that an account that is not trusted made is a forgery, and the uninstaller takes the lock itself.
TEST(UninstallSiteLock, OnlyATrustedHolderEventLetsTheUninstallerWorkUnderItsCallersLock)
{
    UninstallArguments arguments;
    arguments.keyName = L"Tandrel SSH Server - NamedLocksUnit";
    arguments.callerProcess = GetCurrentProcessId();
    struct Case
    {
        const char* what;
        std::wstring owner;
        bool underCallersLock;
    };
    const Case cases[] = {
        {"no owner (Wine)", L"", true},
        {"Administrators", L"S-1-5-32-544", true},
        {"a standard user", UserSid, false},
    };
    HANDLE holder =
        CreateEventW(nullptr, TRUE, FALSE, SiteLockHolderName(arguments.keyName, arguments.callerProcess).c_str());
    ASSERT_NE(holder, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WorksUnderTheCallersLock(c.owner, arguments), c.underCallersLock);
    }
    CloseHandle(holder);
    // Without a holder event the uninstaller always takes the lock.
    EXPECT_FALSE(WorksUnderTheCallersLock(L"", arguments));
}

TN_SEAM_CALL std::wstring ConfigLockRefusal(const std::wstring& owner, const std::wstring& service)
{
    const testsupport::ObjectOwners owners(owner);
    try
    {
        const ConfigLock lock(service);
    }
    catch (const WException& e)
    {
        return std::wstring(e.Description());
    }
    return L"(locked)";
}

// Earlier versions share the configuration lock's name: one that an account that is not trusted made is
// refused at once (the configuration tool ends with 121), one whose owner is trusted or unknown is the lock
// of another configuration tool.
TEST(ConfigLock, ALockMadeByAnAccountThatIsNotTrustedIsRefusedAtOnce)
{
    const std::wstring service = L"TnSshServer-NamedLocksUnit";
    const std::wstring name = L"Global\\Tandrel-TssCfg-" + service;
    HANDLE existing = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(ConfigLockRefusal(UserSid, service),
              L"Configuration could not be locked for exclusive access: '" + name + L"' was created by " +
                  Principal(UserSid) + L", an account that is not trusted: it is not waited for or used");
    EXPECT_EQ(ConfigLockRefusal(L"S-1-5-32-544", service), L"(locked)");
    EXPECT_EQ(ConfigLockRefusal(L"", service), L"(locked)");
    CloseHandle(existing);

    testsupport::NamedObjectCreations created;
    EXPECT_EQ(ConfigLockRefusal(L"", service), L"(locked)");
    ASSERT_EQ(created.Calls().size(), 1u);
    EXPECT_EQ(created.Calls()[0].name, name);
    EXPECT_TRUE(created.Calls()[0].daclProtected);
    EXPECT_EQ(created.Calls()[0].allowed,
              (std::vector<testsupport::AllowedAce>{{L"S-1-5-18", 0, GENERIC_ALL}, {L"S-1-5-32-544", 0, GENERIC_ALL}}));
}

} // namespace
