/*
 * Tells whether a path names a file or folder by asking for its attributes.
 */
#include "OperationsFixture.h"

#include "core/SilentExit.h"

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
