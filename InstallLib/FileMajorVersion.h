#pragma once
// The major file version from a file's version resource.
#include <windows.h>
#include <string>

// The high word of dwFileVersionMS, or 0 when the fixed version block is shorter than VS_FIXEDFILEINFO.
// Raises SystemError when the file has no version resource or it cannot be read.
DWORD FileMajorVersion(const std::wstring& path);
