#pragma once
// Links inside a rich edit: for a dialog that receives EN_LINK (WM_NOTIFY) from one.
#include <windows.h>
#include <richedit.h>
#include <string>

// The text of the link's character range; empty when the range is invalid.
std::wstring RichEditLinkText(const ENLINK& link);

// On the release of the left button over a link, opens its text with OpenUrl. Returns true when the
// notification was such a release.
bool OnRichEditLink(const ENLINK& link);
