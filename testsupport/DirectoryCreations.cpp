/*
 * Hooks CreateDirectoryW, notes the path and decoded access list of each call, then lets the real
 * function create the folder. The static intercept reaches the recording object and the real
 * function through two file-level pointers, which the constructor sets.
 */
#include "testsupport/DirectoryCreations.h"

#include <sddl.h>

#include <stdexcept>

namespace testsupport {

namespace {

DirectoryCreations* active = nullptr;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;

} // namespace

void DecodeDescriptor(PSECURITY_DESCRIPTOR descriptor, bool& daclProtected, std::vector<AllowedAce>& allowed)
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    daclProtected = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // Without a DACL the list stays as it was; the protection flag has already been set.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !dacl)
        return;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // The SID lies inside the entry itself, beginning at SidStart.
        auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        wchar_t* text = nullptr;
        ConvertSidToStringSidW(&entry->SidStart, &text);
        // A SID that cannot be converted leaves text null and is listed as "?"; LocalFree accepts
        // null.
        allowed.push_back({text ? text : L"?", entry->Header.AceFlags, entry->Mask});
        LocalFree(text);
    }
}

DirectoryCreations::DirectoryCreations() : hook_("CreateDirectoryW", &DirectoryCreations::Intercept)
{
    // Throwing here destroys hook_, which puts back the earlier pointer, and leaves both
    // file-level pointers with the first object.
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
    {
        call.hasDescriptor = true;
        DecodeDescriptor(attributes->lpSecurityDescriptor, call.daclProtected, call.allowed);
    }
    // Recorded before the real call, so attempts that fail are listed too.
    active->calls_.push_back(call);
    return realCreateDirectory(path, attributes);
}

} // namespace testsupport
