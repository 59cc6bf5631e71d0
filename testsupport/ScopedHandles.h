// Owners of the Windows handles that test support opens.
#pragma once

#include <windows.h>

#include <memory>

namespace testsupport {

struct KernelHandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
struct FindHandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
};
struct KeyCloser {
    void operator()(HKEY key) const
    {
        if (key)
            RegCloseKey(key);
    }
};
struct LocalMemoryFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// Null or INVALID_HANDLE_VALUE mean "nothing owned"; test with Valid().
using ScopedHandle = std::unique_ptr<void, KernelHandleCloser>;
using ScopedFind = std::unique_ptr<void, FindHandleCloser>;
using ScopedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;
template <class T>
using ScopedLocal = std::unique_ptr<T, LocalMemoryFreer>;

inline bool Valid(const ScopedHandle& h)
{
    return h && h.get() != INVALID_HANDLE_VALUE;
}
inline bool Valid(const ScopedFind& h)
{
    return h && h.get() != INVALID_HANDLE_VALUE;
}

}  // namespace testsupport
