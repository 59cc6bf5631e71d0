// The named kernel objects of the elevated programs: made with a descriptor that lets only Administrators and
// SYSTEM use them; one that an account that is not trusted made first is refused at once; the site's lock
// and its holder in the Administrators' private namespace where the system has one. Wine keeps no owners
// and has no private namespaces: owners and the namespace calls are answered through the seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/NamedObjectTrust.h"
#include "winsys/ObjectTrust.h"
#include "core/InstallerState.h"
#include "core/TnLsaMutex.h"
#include "installer/SiteLock.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ExitCodeOf.h"
#include "testsupport/NamedObjectSeams.h"
#include "testsupport/ProcAddressSeam.h"

namespace {

using testsupport::AllowedAce;
using testsupport::CreatedNamedObject;

const std::wstring Site = L"Tandrel SSH Server - NamedUnit";
const std::wstring SiteLock = L"Global\\Tandrel-Site-TNSSHSERVER-NAMEDUNIT";
const std::wstring PackageLock = L"Global\\Tandrel-InstallLib-SetupTnLsa";
// A standard user of the machine.
const std::wstring UserSid = L"S-1-5-21-1004336348-1177238915-682003330-1001";

std::wstring HolderName(const std::wstring& lock)
{
    return lock + L"-Holder-" + std::to_wstring(GetCurrentProcessId());
}

const std::vector<AllowedAce> AdministratorsAndSystem = {{L"S-1-5-18", 0, GENERIC_ALL},
                                                         {L"S-1-5-32-544", 0, GENERIC_ALL}};

const CreatedNamedObject* Find(const std::vector<CreatedNamedObject>& calls, const std::wstring& start)
{
    for (const CreatedNamedObject& call : calls)
        if (call.name.rfind(start, 0) == 0)
            return &call;
    return nullptr;
}

TN_SEAM_CALL void HoldPackageLock()
{
    const TnLsaMutex lock;
}

// An unattended run's site lock (an interactive one would ask in a box).
TN_SEAM_CALL DWORD HoldSiteLock(std::vector<std::wstring>* lines = nullptr)
{
    const bool interactive = InstallerState().interactive;
    InstallerState().interactive = false;
    testsupport::ConsoleCapture console;
    const DWORD code = testsupport::ExitCodeOf([] { const InstallerSiteLock lock(Site); });
    InstallerState().interactive = interactive;
    if (lines)
        *lines = console.Lines();
    return code;
}

TN_SEAM_CALL void GuardedEdit()
{
    testsupport::ProcAddressSeam noTransactions;
    noTransactions.AnswerMissing("RegOpenKeyTransactedW");
    const std::wstring path = L"C:\\tn-named-objects-unit-nothing";
    Ravix::ScheduleDeleteOnReboot(path);
    Ravix::CancelDeleteOnReboot(path);
}

TEST(NamedObjects, EveryObjectTheProgramsMakeLetsOnlyAdministratorsAndSystemUseIt)
{
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::vector<std::wstring> names; // the start of each name made
    };
    const Case cases[] = {
        {"package lock", HoldPackageLock, {PackageLock}},
        {"site lock and its holder", [] { HoldSiteLock(); }, {SiteLock, HolderName(SiteLock)}},
        {"guard of a shared registry value", GuardedEdit, {L"Global\\Tandrel-Ravix-CRegSafeModify-Guard-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::NamedObjectCreations created;
        c.make();
        for (const std::wstring& name : c.names)
        {
            const CreatedNamedObject* call = Find(created.Calls(), name);
            ASSERT_NE(call, nullptr) << testing::PrintToString(name);
            EXPECT_TRUE(call->hasDescriptor);
            EXPECT_TRUE(call->daclProtected);
            EXPECT_EQ(call->allowed, AdministratorsAndSystem);
        }
    }
}

// The object another process of the test holds, made before the code under test asks for it.
class HeldElsewhere
{
public:
    explicit HeldElsewhere(const std::wstring& name) : name_(name)
    {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &HeldElsewhere::Hold, this, 0, nullptr);
        WaitForSingleObject(ready_, INFINITE);
    }
    ~HeldElsewhere()
    {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        for (HANDLE h : {thread_, stop_, ready_})
            CloseHandle(h);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    static DWORD WINAPI Hold(void* self)
    {
        auto* held = static_cast<HeldElsewhere*>(self);
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, held->name_.c_str());
        SetEvent(held->ready_);
        WaitForSingleObject(held->stop_, INFINITE);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return 0;
    }

    std::wstring name_;
    HANDLE ready_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

std::wstring HostileText(const std::wstring& name, const std::wstring& ownerSid)
{
    PSID owner = nullptr;
    ConvertStringSidToSidW(ownerSid.c_str(), &owner);
    const std::wstring principal = PrincipalText(owner);
    LocalFree(owner);
    EXPECT_NE(principal.find(ownerSid), std::wstring::npos) << principal;
    return L"'" + name + L"' was created by " + principal +
           L", an account that is not trusted: it is not waited for or used";
}

// owner: the owner GetSecurityInfo answers; none: what the system answers.
TN_SEAM_CALL std::optional<std::wstring> PackageLockRefusal(const std::optional<std::wstring>& owner)
{
    std::optional<testsupport::ObjectOwners> owners;
    if (owner)
        owners.emplace(*owner);
    try
    {
        HoldPackageLock();
    }
    catch (const WException& e)
    {
        return std::wstring(e.Description());
    }
    return std::nullopt;
}

TN_SEAM_CALL DWORD SiteLockWithOwner(const std::optional<std::wstring>& owner, std::vector<std::wstring>& lines)
{
    std::optional<testsupport::ObjectOwners> owners;
    if (owner)
        owners.emplace(*owner);
    return HoldSiteLock(&lines);
}

// A lock that an account that is not trusted holds is neither waited for nor taken: the step fails at once,
// naming the lock and its owner. One that Windows says an administrator made, one whose owner is not known,
// and one another of the programs made (the owner the system gives the objects of this account), is the lock
// of another installation.
TEST(NamedObjects, ALockMadeByAnAccountThatIsNotTrustedIsRefusedAtOnce)
{
    {
        SCOPED_TRACE("package lock");
        const HeldElsewhere held(PackageLock);
        EXPECT_EQ(PackageLockRefusal(UserSid), HostileText(PackageLock, UserSid));
    }
    {
        SCOPED_TRACE("site lock");
        const HeldElsewhere held(SiteLock);
        std::vector<std::wstring> lines;
        EXPECT_EQ(SiteLockWithOwner(UserSid, lines), 107u);
        const std::wstring error = L"ERROR: Unable to lock site '" + Site + L"': " + HostileText(SiteLock, UserSid);
        EXPECT_EQ(lines, (std::vector<std::wstring>{error, L"Aborting...", L""}));
    }
    // The same locks made but not held: taken when their owner is trusted, unknown or this account's.
    const std::optional<std::wstring> owners[] = {L"S-1-5-32-544", L"", std::nullopt};
    for (const std::optional<std::wstring>& owner : owners)
    {
        SCOPED_TRACE(owner ? testing::PrintToString(*owner) : "made with the programs' descriptor");
        const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::NamedObject);
        SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
        HANDLE package = CreateMutexW(&attributes, FALSE, PackageLock.c_str());
        HANDLE site = CreateMutexW(&attributes, FALSE, SiteLock.c_str());
        EXPECT_EQ(PackageLockRefusal(owner), std::nullopt);
        std::vector<std::wstring> lines;
        EXPECT_EQ(SiteLockWithOwner(owner, lines), 0u);
        // Free at once: nothing is said about waiting.
        EXPECT_EQ(lines, std::vector<std::wstring>{});
        CloseHandle(package);
        CloseHandle(site);
    }
}

// The private namespace as the calls of a system that has them answer, scripted by a case.
struct NamespaceScript
{
    std::vector<DWORD> createResults; // 0: a new namespace, otherwise the error of each call in turn
    std::vector<DWORD> openResults;
    // What was asked.
    std::wstring boundaryName;
    std::vector<std::wstring> boundarySids;
    std::vector<std::wstring> aliases;
    std::vector<CreatedNamedObject> namespaceDescriptors;
    int creates = 0;
    int opens = 0;
    int closes = 0;
    bool lockGoneAtClose = false;
    bool boundaryDeleted = false;
};
NamespaceScript* script = nullptr;
int fakeBoundary = 0;
int fakeNamespace = 0;
// The real objects: "Tandrel\" names made as "Local\" ones.
std::wstring RealName(const std::wstring& name)
{
    const std::wstring alias = L"Tandrel\\";
    return name.rfind(alias, 0) == 0 ? L"Local\\tn-namespace-unit-" + name.substr(alias.size()) : name;
}

HANDLE WINAPI FakeCreateBoundary(LPCWSTR name, ULONG)
{
    script->boundaryName = name;
    return &fakeBoundary;
}
BOOL WINAPI FakeAddSid(HANDLE* boundary, PSID sid)
{
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(sid, &text);
    script->boundarySids.push_back(text ? text : L"?");
    LocalFree(text);
    return *boundary == &fakeBoundary;
}
VOID WINAPI FakeDeleteBoundary(HANDLE boundary)
{
    script->boundaryDeleted = boundary == &fakeBoundary;
}
HANDLE Scripted(std::vector<DWORD>& results, int& calls)
{
    const DWORD result = static_cast<size_t>(calls) < results.size() ? results[calls] : ERROR_INVALID_FUNCTION;
    ++calls;
    if (result == 0)
        return &fakeNamespace;
    SetLastError(result);
    return nullptr;
}
HANDLE WINAPI FakeCreateNamespace(LPSECURITY_ATTRIBUTES attributes, LPVOID boundary, LPCWSTR alias)
{
    CreatedNamedObject call;
    call.name = alias;
    if (attributes && attributes->lpSecurityDescriptor)
    {
        call.hasDescriptor = true;
        testsupport::DecodeDescriptor(attributes->lpSecurityDescriptor, call.daclProtected, call.allowed);
    }
    script->namespaceDescriptors.push_back(call);
    script->aliases.push_back(boundary == &fakeBoundary ? alias : L"(another boundary)");
    return Scripted(script->createResults, script->creates);
}
HANDLE WINAPI FakeOpenNamespace(LPVOID boundary, LPCWSTR alias)
{
    script->aliases.push_back(boundary == &fakeBoundary ? alias : L"(another boundary)");
    return Scripted(script->openResults, script->opens);
}
BOOLEAN WINAPI FakeCloseNamespace(HANDLE handle, ULONG flags)
{
    if (handle != &fakeNamespace || flags != 0)
        return FALSE;
    ++script->closes;
    HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, RealName(L"Tandrel\\Tandrel-Site-TNSSHSERVER-NAMEDUNIT").c_str());
    script->lockGoneAtClose = lock == nullptr;
    if (lock)
        CloseHandle(lock);
    return TRUE;
}

struct NamespaceOutcome
{
    DWORD exitCode = 0;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> names; // of the mutexes and events made
};

TN_SEAM_CALL NamespaceOutcome LockSiteWithNamespace(NamespaceScript& scripted, bool systemHasNamespaces)
{
    script = &scripted;
    testsupport::ProcAddressSeam seam;
    if (systemHasNamespaces)
    {
        seam.Answer("CreateBoundaryDescriptorW", &FakeCreateBoundary);
        seam.Answer("AddSIDToBoundaryDescriptor", &FakeAddSid);
        seam.Answer("DeleteBoundaryDescriptor", &FakeDeleteBoundary);
        seam.Answer("CreatePrivateNamespaceW", &FakeCreateNamespace);
        seam.Answer("OpenPrivateNamespaceW", &FakeOpenNamespace);
        seam.Answer("ClosePrivateNamespace", &FakeCloseNamespace);
    }
    else
    {
        seam.AnswerMissing("CreatePrivateNamespaceW");
        seam.AnswerMissing("OpenPrivateNamespaceW");
    }
    testsupport::NamedObjectCreations created(RealName);
    NamespaceOutcome outcome;
    outcome.exitCode = HoldSiteLock(&outcome.lines);
    for (const CreatedNamedObject& call : created.Calls())
        outcome.names.push_back(call.name);
    return outcome;
}

// The lock and its holder are named in the namespace, which stays open until the lock is gone; a namespace
// another process made is opened, one that went between the two calls made again; where the system has
// none, the global names stay.
TEST(NamedObjects, TheSiteLockLivesInTheAdministratorsNamespaceWhereTheSystemHasOne)
{
    const std::wstring lock = L"Tandrel\\Tandrel-Site-TNSSHSERVER-NAMEDUNIT";
    struct Case
    {
        const char* what;
        bool systemHasNamespaces;
        std::vector<DWORD> createResults;
        std::vector<DWORD> openResults;
        std::vector<std::wstring> names;
        int creates;
        int opens;
    };
    const Case cases[] = {
        {"no private namespaces", false, {}, {}, {SiteLock, HolderName(SiteLock)}, 0, 0},
        {"a new namespace", true, {0}, {}, {lock, HolderName(lock)}, 1, 0},
        {"another process's namespace", true, {ERROR_ALREADY_EXISTS}, {0}, {lock, HolderName(lock)}, 1, 1},
        {"gone between create and open",
         true,
         {ERROR_ALREADY_EXISTS, 0},
         {ERROR_PATH_NOT_FOUND},
         {lock, HolderName(lock)},
         2,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NamespaceScript scripted;
        scripted.createResults = c.createResults;
        scripted.openResults = c.openResults;
        const NamespaceOutcome outcome = LockSiteWithNamespace(scripted, c.systemHasNamespaces);
        EXPECT_EQ(outcome.exitCode, 0u) << testing::PrintToString(outcome.lines);
        EXPECT_EQ(outcome.names, c.names);
        EXPECT_EQ(scripted.creates, c.creates);
        EXPECT_EQ(scripted.opens, c.opens);
        if (!c.systemHasNamespaces)
            continue;
        EXPECT_EQ(scripted.boundaryName, L"Tandrel-Administrators");
        EXPECT_EQ(scripted.boundarySids, std::vector<std::wstring>{L"S-1-5-32-544"});
        for (const std::wstring& alias : scripted.aliases)
            EXPECT_EQ(alias, L"Tandrel");
        for (const CreatedNamedObject& made : scripted.namespaceDescriptors)
        {
            EXPECT_TRUE(made.daclProtected);
            EXPECT_EQ(made.allowed, AdministratorsAndSystem);
        }
        EXPECT_EQ(scripted.closes, 1);
        EXPECT_TRUE(scripted.lockGoneAtClose);
        EXPECT_TRUE(scripted.boundaryDeleted);
    }

    // A namespace that cannot be made or opened: the site cannot be locked, and the global name is not used.
    NamespaceScript refused;
    refused.createResults = {ERROR_ACCESS_DENIED};
    const NamespaceOutcome outcome = LockSiteWithNamespace(refused, true);
    EXPECT_EQ(outcome.exitCode, 107u);
    EXPECT_TRUE(outcome.names.empty()) << testing::PrintToString(outcome.names);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines[0].rfind(
                  L"ERROR: Unable to lock site '" + Site + L"': CreatePrivateNamespace() failed: Windows error 5", 0),
              0u)
        << outcome.lines[0];
}

} // namespace
