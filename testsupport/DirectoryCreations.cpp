#include "testsupport/DirectoryCreations.h"

#include <sddl.h>

#include <stdexcept>

namespace testsupport {

namespace {

DirectoryCreations* active = nullptr;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;

void Decode(PSECURITY_DESCRIPTOR descriptor, CreatedDirectory& call)
{
    call.hasDescriptor = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    call.daclProtected = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !dacl)
        return;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        wchar_t* text = nullptr;
        ConvertSidToStringSidW(&allowed->SidStart, &text);
        call.allowed.push_back({text ? text : L"?", allowed->Header.AceFlags, allowed->Mask});
        LocalFree(text);
    }
}

} // namespace

DirectoryCreations::DirectoryCreations() : hook_("CreateDirectoryW", &DirectoryCreations::Intercept)
{
    if (active)
        throw std::logic_error("DirectoryCreations: another one is already active");
    realCreateDirectory = hook_.Original();
    active = this;
}

DirectoryCreations::~DirectoryCreations()
{
    active = nullptr;
}

BOOL WINAPI DirectoryCreations::Intercept(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    CreatedDirectory call;
    call.path = path ? path : L"";
    if (attributes && attributes->lpSecurityDescriptor)
        Decode(attributes->lpSecurityDescriptor, call);
    active->calls_.push_back(call);
    return realCreateDirectory(path, attributes);
}

} // namespace testsupport
