// Test seams for the named kernel objects the code under test makes (Wine keeps no owner on them and has no
// private namespaces, so this is where their descriptors, owners and namespace names are checked).
//
//     NamedObjectCreations created;                     // every CreateMutexW and CreateEventW recorded
//     NamedObjectCreations renamed(MapName);            // ... the real object made under MapName(name)
//     EXPECT_TRUE(created.Calls().at(0).daclProtected);
//
//     ObjectOwners owners(L"S-1-5-21-1-2-3-1001");      // GetSecurityInfo of a kernel object: this owner
//     ObjectOwners none(L"");                           // ... no owner, as Wine answers
//
// One of each at a time.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/DirectoryCreations.h"
#include "testsupport/ImportSeam.h"

namespace testsupport {

struct CreatedNamedObject
{
    std::wstring kind; // "mutex" or "event"
    std::wstring name;
    bool hasDescriptor = false;
    bool daclProtected = false;
    std::vector<AllowedAce> allowed;
};

class NamedObjectCreations
{
public:
    using Renaming = std::function<std::wstring(const std::wstring&)>;
    explicit NamedObjectCreations(Renaming renaming = {});
    ~NamedObjectCreations();
    NamedObjectCreations(const NamedObjectCreations&) = delete;
    NamedObjectCreations& operator=(const NamedObjectCreations&) = delete;

    const std::vector<CreatedNamedObject>& Calls() const { return calls_; }

private:
    static HANDLE WINAPI Mutex(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name);
    static HANDLE WINAPI Event(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL signalled, LPCWSTR name);
    std::wstring Record(const wchar_t* kind, LPSECURITY_ATTRIBUTES attributes, LPCWSTR name);

    Renaming renaming_;
    ImportHook<decltype(&::CreateMutexW)> mutexHook_;
    ImportHook<decltype(&::CreateEventW)> eventHook_;
    std::vector<CreatedNamedObject> calls_;
};

class ObjectOwners
{
public:
    // ownerSid: S-1-... text, or empty for no owner.
    explicit ObjectOwners(const std::wstring& ownerSid);
    ~ObjectOwners();
    ObjectOwners(const ObjectOwners&) = delete;
    ObjectOwners& operator=(const ObjectOwners&) = delete;

private:
    static DWORD WINAPI Intercept(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                                  PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);

    PSID owner_ = nullptr;
    ImportHook<decltype(&::GetSecurityInfo)> hook_;
};

} // namespace testsupport
