#pragma once
// Private files (keys, settings) are always new files: written under a new name in their folder, then moved
// over the old one. The old file, its security and every other name it has (a hard link someone keeps) stay
// as they were; only the path names the new file, which takes the folder's inherited security.
#include <string>
#include <string_view>

// Raises SystemError naming the failed call ("CreateFile()", "WriteFile()", "FlushFileBuffers()",
// "MoveFileEx()"); the new file is removed again on failure.
void ReplaceWithNewFile(const std::wstring& path, std::string_view bytes);
