#pragma once
// Process-wide records of the privileges the installer may enable, with reference-counted enabling.
#include <windows.h>
#include <string>

class Privilege
{
public:
    enum State
    {
        NotLookedUp = 0,
        Unusable = 1,
        Held = 2,
        Enabled = 3
    };

    // Enables the privilege in the process token, or counts one more holder when this process enabled it.
    // False (with the error as last error) when the token does not hold it or it cannot be enabled.
    bool Enable();
    // Drops one holder; the last one disables the privilege again.
    void Release();

    const std::wstring& Name() const { return name_; }
    State CurrentState() const { return state_; }
    DWORD HolderCount() const { return count_; }

    explicit Privilege(const wchar_t* name) : name_(name) {}
    Privilege(const Privilege&) = delete;
    Privilege& operator=(const Privilege&) = delete;

private:
    void LookUp(HANDLE token);
    void MarkUnusable(const wchar_t* errorCall, DWORD errorCode);

    std::wstring name_;
    State state_ = NotLookedUp;
    const wchar_t* errorCall_ = nullptr;
    DWORD errorCode_ = 0;
    LUID luid_ = {};
    DWORD count_ = 0;
};

Privilege& TcbPrivilege();
Privilege& ShutdownPrivilege();
// Setting an owner other than oneself or one's groups, and taking any object.
Privilege& TakeOwnershipPrivilege();
Privilege& RestorePrivilege();

// Holds a privilege enabled for a scope.
class PrivilegeUse
{
public:
    explicit PrivilegeUse(Privilege& privilege) : privilege_(privilege) {}
    ~PrivilegeUse()
    {
        if (enabled_)
            privilege_.Release();
    }
    PrivilegeUse(const PrivilegeUse&) = delete;
    PrivilegeUse& operator=(const PrivilegeUse&) = delete;

    // Enables once; later calls give the first result.
    bool Enable();

private:
    Privilege& privilege_;
    bool requested_ = false;
    bool enabled_ = false;
};
