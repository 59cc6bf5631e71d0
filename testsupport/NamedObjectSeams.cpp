/*
 * Two independent seams, one recording the creation of named mutexes and events, the other
 * answering owner queries on kernel objects. The hooked functions are static, so each seam
 * publishes itself and the original functions in the globals below, and just one object of each
 * class can be active. Creations are recorded and passed on to the real function, possibly under
 * another name, while owner queries are answered without asking the system.
 */
#include "testsupport/NamedObjectSeams.h"

#include <sddl.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {
NamedObjectCreations* activeCreations = nullptr;
decltype(&::CreateMutexW) realCreateMutex = nullptr;
decltype(&::CreateEventW) realCreateEvent = nullptr;

ObjectOwners* activeOwners = nullptr;
PSID answeredOwner = nullptr;
decltype(&::GetSecurityInfo) realGetSecurityInfo = nullptr;
} // namespace

NamedObjectCreations::NamedObjectCreations(Renaming renaming)
    : renaming_(std::move(renaming)), mutexHook_("CreateMutexW", &NamedObjectCreations::Mutex),
      eventHook_("CreateEventW", &NamedObjectCreations::Event)
{
    if (activeCreations)
        throw std::logic_error("NamedObjectCreations: another one is already active");
    // Mutex and Event call the real functions through these pointers.
    realCreateMutex = mutexHook_.Original();
    realCreateEvent = eventHook_.Original();
    activeCreations = this;
}

NamedObjectCreations::~NamedObjectCreations()
{
    activeCreations = nullptr;
}

std::wstring NamedObjectCreations::Record(const wchar_t* kind, LPSECURITY_ATTRIBUTES attributes, LPCWSTR name)
{
    CreatedNamedObject call;
    call.kind = kind;
    call.name = name ? name : L"";
    if (attributes && attributes->lpSecurityDescriptor)
    {
        call.hasDescriptor = true;
        DecodeDescriptor(attributes->lpSecurityDescriptor, call.daclProtected, call.allowed);
    }
    // The record keeps the name the code asked for, not the renamed one, and is made before the
    // object is created, so failed creations are listed too.
    calls_.push_back(call);
    return name && renaming_ ? renaming_(call.name) : call.name;
}

HANDLE WINAPI NamedObjectCreations::Mutex(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name)
{
    const std::wstring real = activeCreations->Record(L"mutex", attributes, name);
    // An unnamed object stays unnamed: null is passed on and not an empty string.
    return realCreateMutex(attributes, owned, name ? real.c_str() : nullptr);
}

HANDLE WINAPI NamedObjectCreations::Event(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signalled,
                                          LPCWSTR name)
{
    const std::wstring real = activeCreations->Record(L"event", attributes, name);
    return realCreateEvent(attributes, manualReset, signalled, name ? real.c_str() : nullptr);
}

ObjectOwners::ObjectOwners(const std::wstring& ownerSid) : hook_("GetSecurityInfo", &ObjectOwners::Intercept)
{
    if (activeOwners)
        throw std::logic_error("ObjectOwners: another one is already active");
    if (!ownerSid.empty() && !ConvertStringSidToSidW(ownerSid.c_str(), &owner_))
        throw std::invalid_argument("ObjectOwners: not a SID");
    realGetSecurityInfo = hook_.Original();
    answeredOwner = owner_;
    activeOwners = this;
}

ObjectOwners::~ObjectOwners()
{
    // The pointers are cleared before the SID they refer to is freed.
    activeOwners = nullptr;
    answeredOwner = nullptr;
    LocalFree(owner_);
}

DWORD WINAPI ObjectOwners::Intercept(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                                     PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    // Queries for anything but the owner alone, or without a place for the descriptor, go to the
    // real function.
    if (type != SE_KERNEL_OBJECT || information != OWNER_SECURITY_INFORMATION || !descriptor)
        return realGetSecurityInfo(handle, type, information, owner, group, dacl, sacl, descriptor);
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    if (answeredOwner)
        SetSecurityDescriptorOwner(&absolute, answeredOwner, FALSE);
    DWORD size = 0;
    // The first call just determines the size. The self-relative form holds the SID in the same
    // block, so the caller can release everything with one LocalFree, as with the real function.
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    *descriptor = LocalAlloc(LMEM_FIXED, size);
    if (!MakeSelfRelativeSD(&absolute, *descriptor, &size))
        return GetLastError();
    BOOL defaulted = FALSE;
    PSID answered = nullptr;
    // The owner handed out points into the returned descriptor, so it stays valid as long as that
    // does.
    GetSecurityDescriptorOwner(*descriptor, &answered, &defaulted);
    if (owner)
        *owner = answered;
    return ERROR_SUCCESS;
}

} // namespace testsupport
