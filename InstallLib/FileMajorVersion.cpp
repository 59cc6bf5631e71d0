/*
 * Reads the major version in the three steps of the Windows version API: ask for the size of the
 * version data, copy the data into a buffer, and query the fixed block at its root. Each function
 * is looked up by name through VersionFunction just before its use, and a failed step raises a
 * SystemError that names the call.
 */
#include "InstallLib/FileMajorVersion.h"

#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/SystemDlls.h"
#include "winsys/SystemFunction.h"

namespace {
constexpr UINT FixedFileInfoSize = 52;
static_assert(sizeof(VS_FIXEDFILEINFO) == FixedFileInfoSize, "VS_FIXEDFILEINFO is 52 bytes");

template <class Function> Function VersionFunction(const char* functionName, const wchar_t* callName)
{
    return Ravix::SystemFunctionOrRaise<Function>(&Ravix::DelayLoadVersionDll, functionName, callName);
}
} // namespace

DWORD FileMajorVersion(const std::wstring& path)
{
    const auto getSize =
        VersionFunction<decltype(&::GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW", GetFileVersionInfoSizeCall);
    DWORD ignored = 0;
    const DWORD size = getSize(path.c_str(), &ignored);
    if (size == 0)
        throw SystemError(GetFileVersionInfoSizeCall, GetLastError());
    std::vector<BYTE> block(size);
    const auto getInfo =
        VersionFunction<decltype(&::GetFileVersionInfoW)>("GetFileVersionInfoW", GetFileVersionInfoCall);
    if (!getInfo(path.c_str(), 0, size, block.data()))
        throw SystemError(GetFileVersionInfoCall, GetLastError());
    const auto query = VersionFunction<decltype(&::VerQueryValueW)>("VerQueryValueW", VerQueryValueCall);
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!query(block.data(), L"\\", &fixed, &fixedSize))
        throw SystemError(VerQueryValueCall, GetLastError());
    if (fixed == nullptr || fixedSize < FixedFileInfoSize)
        return 0;
    // The query returns a pointer into block, so the value has to be read while block is alive. A
    // dwFileVersionMS of 0x000A0002, version 10.2, gives 10.
    return HIWORD(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
}
