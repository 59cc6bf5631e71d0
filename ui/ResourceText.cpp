/*
 * Loads an RTF resource by its number and widens its bytes, using the resource's size rather than
 * a terminating null.
 */
#include "ui/ResourceText.h"

#include "foundation/TextConversion.h"
#include "InstallLib/LoadResourceData.h"

namespace {
constexpr const wchar_t* RichTextType = L"RTF";
}

std::wstring ResourceText(WORD resourceId)
{
    const ResourceData data = LoadResourceData(MAKEINTRESOURCEW(resourceId), RichTextType);
    return NarrowToWide(std::string_view(reinterpret_cast<const char*>(data.address), data.size));
}
