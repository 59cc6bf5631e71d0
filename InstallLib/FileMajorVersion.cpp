#include "InstallLib/FileMajorVersion.h"

#include <vector>

#include "foundation/WException.h"

namespace
{
constexpr UINT FixedFileInfoSize = 52;
static_assert(sizeof(VS_FIXEDFILEINFO) == FixedFileInfoSize, "VS_FIXEDFILEINFO is 52 bytes");
}

DWORD FileMajorVersion(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        throw SystemError(L"GetFileVersionInfoSize()", GetLastError());
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        throw SystemError(L"GetFileVersionInfo()", GetLastError());
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", &fixed, &fixedSize))
        throw SystemError(L"VerQueryValue()", GetLastError());
    if (fixed == nullptr || fixedSize < FixedFileInfoSize)
        return 0;
    return HIWORD(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
}
