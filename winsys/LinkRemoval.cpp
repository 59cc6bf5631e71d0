/*
 * Recognises links by their reparse-point attribute and removes them with the call that fits their
 * kind, printing a line when that fails.
 */
#include "winsys/LinkRemoval.h"
#include "foundation/Console.h"

bool IsLink(const std::wstring& path)
{
    // A missing path yields INVALID_FILE_ATTRIBUTES, which has every bit set; IsLinkAttributes
    // rules it out before testing the reparse bit.
    return IsLinkAttributes(GetFileAttributesW(path.c_str()));
}

bool RemoveLinkOrNameIt(const std::wstring& path, DWORD attributes)
{
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != FALSE
                                                                 : DeleteFileW(path.c_str()) != FALSE;
    if (!removed)
        PrintLine(std::wstring(LinkRemovalText::LeftInPlace) + path + std::wstring(LinkRemovalText::LeftInPlaceEnd));
    return removed;
}
