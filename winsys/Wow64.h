#pragma once
// WOW64: whether this 32-bit process runs on 64-bit Windows, and file-system redirection.
#include <windows.h>

namespace Ravix {

// IsWow64Process on the current process; false when it fails or does not exist.
bool IsWow64();

// Turns off WOW64 file-system redirection for its lifetime (only when the process runs under WOW64).
class Wow64FsRedirectionOff
{
public:
    Wow64FsRedirectionOff();
    ~Wow64FsRedirectionOff();
    Wow64FsRedirectionOff(const Wow64FsRedirectionOff&) = delete;
    Wow64FsRedirectionOff& operator=(const Wow64FsRedirectionOff&) = delete;

    // True when redirection was turned off and will be restored.
    bool IsOff() const { return disabled_; }

private:
    bool disabled_ = false;
    void* oldValue_ = nullptr;
};

} // namespace Ravix
