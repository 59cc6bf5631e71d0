#pragma once
// COM, or OLE, initialised on this thread for the scope, and uninitialised at its end when it was started.
#include <windows.h>

namespace Ravix {

class ComScope
{
public:
    // COM with the apartment of flags (COINIT_...); a failure raises ComException naming CoInitializeEx().
    explicit ComScope(DWORD apartmentFlags);
    // OLE for what needs it beyond COM (a DLL server's registration, for one). A failure is not raised: what runs
    // in the scope reports its own.
    struct OleTag
    {};
    static constexpr OleTag Ole{};
    explicit ComScope(OleTag);
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    void(__stdcall* uninitialize_)() = nullptr;
};

} // namespace Ravix
