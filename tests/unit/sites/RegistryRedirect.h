// Test helper: redirects the code under test's HKLM keys below one path to a scratch key under HKCU, by
// intercepting RegOpenKeyExW and RegCreateKeyExW. Records the security attributes handed to RegCreateKeyExW.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <shlwapi.h>

#include "testsupport/ImportSeam.h"

// Removes a key of HKCU with everything below it.
inline void DeleteUserKeyTree(const std::wstring& path)
{
    // The result is ignored because the tree is often not there yet, for example when a redirect
    // is first set up.
    SHDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// While an object lives, hooked opens and creates of HKLM keys at or below the prefix go to the
// scratch key, and other calls go through unchanged. The hooks reach the object through one static
// pointer, so two redirects must not overlap.
class RegistryRedirect
{
public:
    struct CreateCall
    {
        std::wstring subKey; // as the code under test named it
        std::vector<BYTE> descriptor; // self-relative copy of the descriptor given, empty when none
        // Filled by the real call; stays 0 when FailCreate() made the call fail.
        DWORD disposition = 0;
    };

    // HKLM\hklmPrefix\... is served from HKCU\scratchKey\... .
    RegistryRedirect(std::wstring hklmPrefix, std::wstring scratchKey);
    ~RegistryRedirect();
    RegistryRedirect(const RegistryRedirect&) = delete;
    RegistryRedirect& operator=(const RegistryRedirect&) = delete;

    const std::wstring& ScratchKey() const { return scratchKey_; }
    const std::vector<CreateCall>& CreateCalls() const { return createCalls_; }
    // Makes the next RegCreateKeyExW of a redirected key fail with this code (0 = no failure).
    void FailCreate(LONG code) { failCreate_ = code; }

private:
    static inline RegistryRedirect* active = nullptr;

    // Compares without case, as the registry does, and matches only at the end of a path part: for
    // the prefix A\B, the paths a\b and A\B\C match, but A\Bc does not.
    static bool StartsWithPath(const std::wstring& path, const std::wstring& prefix)
    {
        if (path.size() < prefix.size() || _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
            return false;
        return path.size() == prefix.size() || path[prefix.size()] == L'\\';
    }

    // Returns false and leaves scratchPath alone when the key is not to be redirected.
    bool Redirect(HKEY root, LPCWSTR subKey, std::wstring& scratchPath) const;
    static LONG WINAPI Open(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
    static LONG WINAPI Create(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                              LPSECURITY_ATTRIBUTES attributes, PHKEY result, LPDWORD disposition);

    std::wstring hklmPrefix_;
    std::wstring scratchKey_;
    std::vector<CreateCall> createCalls_;
    LONG failCreate_ = 0;
    // Declared last, so the paths are built before the hooks are set and are destroyed only after
    // them.
    testsupport::ImportHook<decltype(&::RegOpenKeyExW)> openHook_;
    testsupport::ImportHook<decltype(&::RegCreateKeyExW)> createHook_;
};

inline RegistryRedirect::RegistryRedirect(std::wstring hklmPrefix, std::wstring scratchKey)
    : hklmPrefix_(std::move(hklmPrefix)), scratchKey_(std::move(scratchKey)),
      openHook_("RegOpenKeyExW", &RegistryRedirect::Open), createHook_("RegCreateKeyExW", &RegistryRedirect::Create)
{
    // Removes what a run that was cut short may have left, so each test starts with an empty key.
    DeleteUserKeyTree(scratchKey_);
    active = this;
}

inline RegistryRedirect::~RegistryRedirect()
{
    active = nullptr;
    DeleteUserKeyTree(scratchKey_);
}

inline bool RegistryRedirect::Redirect(HKEY root, LPCWSTR subKey, std::wstring& scratchPath) const
{
    // A null subKey, which means the root itself, cannot lie below the prefix and is passed on.
    if (root != HKEY_LOCAL_MACHINE || !subKey || !StartsWithPath(subKey, hklmPrefix_))
        return false;
    // The rest keeps its leading backslash: with the prefix A\B and the scratch key S, A\B\C
    // becomes S\C, and A\B itself becomes S.
    scratchPath = scratchKey_ + std::wstring(subKey + hklmPrefix_.size());
    return true;
}

inline LONG WINAPI RegistryRedirect::Open(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    std::wstring scratch;
    // Goes through Original(), because calling RegOpenKeyExW by name could land in this hook
    // again.
    if (active && active->Redirect(root, subKey, scratch))
        return active->openHook_.Original()(HKEY_CURRENT_USER, scratch.c_str(), options, access, result);
    return active->openHook_.Original()(root, subKey, options, access, result);
}

inline LONG WINAPI RegistryRedirect::Create(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                            REGSAM access, LPSECURITY_ATTRIBUTES attributes, PHKEY result,
                                            LPDWORD disposition)
{
    std::wstring scratch;
    if (!active->Redirect(root, subKey, scratch))
        return active->createHook_.Original()(root, subKey, reserved, keyClass, options, access, attributes, result,
                                              disposition);
    CreateCall call;
    call.subKey = subKey;
    if (attributes && attributes->lpSecurityDescriptor)
    {
        DWORD size = 0;
        // The first call only asks for the size and the second fills the buffer. The self-relative
        // form holds SIDs and lists in one block, so the record stays readable after the caller
        // has freed its descriptor.
        MakeSelfRelativeSD(attributes->lpSecurityDescriptor, nullptr, &size);
        call.descriptor.resize(size);
        if (!MakeSelfRelativeSD(attributes->lpSecurityDescriptor, call.descriptor.data(), &size))
            call.descriptor.clear();
    }
    LONG status = active->failCreate_;
    // Cleared before use, so the failure hits one redirected create and the next one works again.
    active->failCreate_ = 0;
    // With a failure code set, the real call is skipped: no key is made and result is not written.
    if (status == ERROR_SUCCESS)
        status = active->createHook_.Original()(HKEY_CURRENT_USER, scratch.c_str(), reserved, keyClass, options, access,
                                                attributes, result, &call.disposition);
    // The caller may pass null here, yet the record keeps the value either way.
    if (disposition)
        *disposition = call.disposition;
    // Calls that failed are recorded too, so a test can check what was asked for.
    active->createCalls_.push_back(std::move(call));
    return status;
}
