#pragma once
// The one owner of one Windows handle: closed by its policy when the owner goes out of scope. Every kind of
// handle is a policy of UniqueAny; no file writes a handle class of its own. Used like std::unique_ptr.
#include <windows.h>
#include <wincrypt.h>
#include <winsvc.h>
#include <cstddef>
#include <utility>

#include "winsys/Kernel32Functions.h"

namespace Ravix {
// Policy: Type, the handle type; Invalid(), the value of an empty owner; IsValid(h); Close(h).
template <class Policy> class UniqueAny
{
public:
    using Type = typename Policy::Type;

    UniqueAny() = default;
    UniqueAny(std::nullptr_t) {}
    explicit UniqueAny(Type handle) : handle_(handle) {}
    UniqueAny(UniqueAny&& other) noexcept : handle_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    ~UniqueAny() { reset(); }

    Type get() const { return handle_; }
    explicit operator bool() const { return Policy::IsValid(handle_); }

    // Closes the handle held and takes another one.
    void reset(Type handle = Policy::Invalid())
    {
        if (Policy::IsValid(handle_))
            Policy::Close(handle_);
        handle_ = handle;
    }
    // Gives the handle up without closing it.
    Type release() { return std::exchange(handle_, Policy::Invalid()); }
    // Closes the handle held; the address for a call that returns a new one through a pointer.
    Type* put()
    {
        reset();
        return &handle_;
    }

private:
    Type handle_ = Policy::Invalid();
};

namespace HandlePolicy {
template <class T, T InvalidValue, auto CloseFunction> struct Simple
{
    using Type = T;
    static Type Invalid() { return InvalidValue; }
    static bool IsValid(Type handle) { return handle != InvalidValue; }
    static void Close(Type handle) { CloseFunction(handle); }
};

// Kernel objects: a failed open gives null, a failed CreateFileW INVALID_HANDLE_VALUE.
struct Kernel
{
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Type handle) { CloseHandle(handle); }
};

struct Find
{
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    static void Close(Type handle) { FindClose(handle); }
};

struct MapView
{
    using Type = void*;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type view) { return view != nullptr; }
    static void Close(Type view) { UnmapViewOfFile(view); }
};

inline void CloseKey(HKEY key)
{
    RegCloseKey(key);
}
inline void CloseService(SC_HANDLE handle)
{
    CloseServiceHandle(handle);
}
inline void UnloadModule(HMODULE module)
{
    FreeLibrary(module);
}
inline void ReleaseLocal(HLOCAL memory)
{
    LocalFree(memory);
}
inline void CloseNamespace(HANDLE privateNamespace)
{
    Kernel32::ClosePrivateNamespace(privateNamespace, 0);
}
inline void DeleteBoundary(HANDLE boundary)
{
    Kernel32::DeleteBoundaryDescriptor(boundary);
}
inline void FreeAllocatedSid(PSID sid)
{
    FreeSid(sid);
}
inline void ReleaseCryptContext(HCRYPTPROV provider)
{
    CryptReleaseContext(provider, 0);
}
inline void DestroyCryptKey(HCRYPTKEY key)
{
    CryptDestroyKey(key);
}
inline void DestroyCryptHash(HCRYPTHASH hash)
{
    CryptDestroyHash(hash);
}

// A handle of a library loaded at run time, held with the function that closes it. The function is found before
// the handle is made, so that a handle made can always be closed.
template <class T, class CloseFunction> struct FoundClose
{
    struct Type
    {
        T handle{};
        CloseFunction close = nullptr;
    };
    static Type Invalid() { return {}; }
    static bool IsValid(const Type& owned) { return owned.handle != T{} && owned.close != nullptr; }
    static void Close(const Type& owned) { owned.close(owned.handle); }
};
} // namespace HandlePolicy

using UniqueHandle = UniqueAny<HandlePolicy::Kernel>;
using UniqueFindHandle = UniqueAny<HandlePolicy::Find>;
using UniqueMapView = UniqueAny<HandlePolicy::MapView>;
using UniqueHKey = UniqueAny<HandlePolicy::Simple<HKEY, nullptr, HandlePolicy::CloseKey>>;
using UniqueServiceHandle = UniqueAny<HandlePolicy::Simple<SC_HANDLE, nullptr, HandlePolicy::CloseService>>;
using UniqueModule = UniqueAny<HandlePolicy::Simple<HMODULE, nullptr, HandlePolicy::UnloadModule>>;
using UniqueLocal = UniqueAny<HandlePolicy::Simple<HLOCAL, nullptr, HandlePolicy::ReleaseLocal>>;
// Closed without destroying the namespace: it lives on while another process has it open.
using UniquePrivateNamespace = UniqueAny<HandlePolicy::Simple<HANDLE, nullptr, HandlePolicy::CloseNamespace>>;
using UniqueBoundaryDescriptor = UniqueAny<HandlePolicy::Simple<HANDLE, nullptr, HandlePolicy::DeleteBoundary>>;
// A SID of AllocateAndInitializeSid.
using UniqueSid = UniqueAny<HandlePolicy::Simple<PSID, nullptr, HandlePolicy::FreeAllocatedSid>>;
using UniqueCryptProvider = UniqueAny<HandlePolicy::Simple<HCRYPTPROV, 0, HandlePolicy::ReleaseCryptContext>>;
using UniqueCryptKey = UniqueAny<HandlePolicy::Simple<HCRYPTKEY, 0, HandlePolicy::DestroyCryptKey>>;
using UniqueCryptHash = UniqueAny<HandlePolicy::Simple<HCRYPTHASH, 0, HandlePolicy::DestroyCryptHash>>;

// The two handles CreateProcessW returns.
struct UniqueProcessInformation
{
    UniqueProcessInformation() = default;
    explicit UniqueProcessInformation(const PROCESS_INFORMATION& information)
        : process(information.hProcess), thread(information.hThread), processId(information.dwProcessId)
    {}
    UniqueHandle process;
    UniqueHandle thread;
    DWORD processId = 0;
};
} // namespace Ravix
