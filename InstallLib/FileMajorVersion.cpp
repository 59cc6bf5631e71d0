#include "InstallLib/FileMajorVersion.h"

#include <vector>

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
    constexpr wchar_t SizeCall[] = L"GetFileVersionInfoSize()";
    constexpr wchar_t InfoCall[] = L"GetFileVersionInfo()";
    constexpr wchar_t QueryCall[] = L"VerQueryValue()";
    const auto getSize = VersionFunction<decltype(&::GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW", SizeCall);
    DWORD ignored = 0;
    const DWORD size = getSize(path.c_str(), &ignored);
    if (size == 0)
        throw SystemError(SizeCall, GetLastError());
    std::vector<BYTE> block(size);
    const auto getInfo = VersionFunction<decltype(&::GetFileVersionInfoW)>("GetFileVersionInfoW", InfoCall);
    if (!getInfo(path.c_str(), 0, size, block.data()))
        throw SystemError(InfoCall, GetLastError());
    const auto query = VersionFunction<decltype(&::VerQueryValueW)>("VerQueryValueW", QueryCall);
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!query(block.data(), L"\\", &fixed, &fixedSize))
        throw SystemError(QueryCall, GetLastError());
    if (fixed == nullptr || fixedSize < FixedFileInfoSize)
        return 0;
    return HIWORD(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
}
