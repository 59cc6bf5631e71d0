// Test seam: swaps imported functions of a module (by default the test executable) for replacements.
//
// Product code linked into the test executable calls Windows through that executable's import address
// table, so a patched entry redirects every such call for the lifetime of the hook object:
//
//     static LONG WINAPI FakeRegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) { return ERROR_ACCESS_DENIED; }
//     ImportHook<decltype(&::RegOpenKeyExW)> hook("RegOpenKeyExW", &FakeRegOpenKeyExW);
//     ... hook.Original()(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) calls the real one ...
//
// Not caught: calls made inside system DLLs, C-runtime file I/O, and calls through a function pointer
// taken before the hook was installed. GCC treats an import slot as constant within one function, so a
// function that already called the import before the hook was made may keep the old pointer: in a test,
// make the calls that must be seen through a separate function (TN_SEAM_CALL marks one), not in the body
// that constructs the hook. Hooks nest: a later hook on the same function sees the earlier
// replacement as its Original(); destroy them in reverse order (scopes do that).
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

// Keeps a helper out of line so that its import calls read the patched slot.
#define TN_SEAM_CALL __attribute__((noinline))

namespace testsupport {

// Raised when the function is not among the module's imports (nothing in the module calls it).
class ImportNotFound : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Untyped patch of every import thunk of one function name. Restores the saved pointers on destruction.
class ImportPatch
{
public:
    // functionName is matched exactly (case-sensitive, as exported); dllName, when given, restricts the
    // match to imports from that DLL (case-insensitive, e.g. "advapi32.dll"). module null = the test exe.
    ImportPatch(const char* functionName, void* replacement, const char* dllName = nullptr, HMODULE module = nullptr);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // The pointer the first patched thunk held before (the real function, or an earlier hook).
    void* Original() const { return original_; }

private:
    void RestoreAll();

    struct PatchedSlot
    {
        void** slot;
        void* saved;
    };
    std::vector<PatchedSlot> slots_;
    void* original_ = nullptr;
};

// Typed convenience over ImportPatch: Fn is the function pointer type, e.g. decltype(&::GetVersionExW).
template <class Fn> class ImportHook
{
public:
    ImportHook(const char* functionName, Fn replacement, const char* dllName = nullptr, HMODULE module = nullptr)
        : patch_(functionName, reinterpret_cast<void*>(replacement), dllName, module)
    {}

    Fn Original() const { return reinterpret_cast<Fn>(patch_.Original()); }

private:
    ImportPatch patch_;
};

} // namespace testsupport
