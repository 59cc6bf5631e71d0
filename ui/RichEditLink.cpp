/*
 * Turns a rich edit's link notification into an opened link: OnRichEditLink waits for the button
 * release, RichEditLinkText reads the characters of the range back from the control, and OpenUrl
 * gets the result.
 */
#include "ui/RichEditLink.h"

#include <vector>

#include "foundation/TextConversion.h"
#include "ui/OpenUrl.h"

namespace {
constexpr const wchar_t* NarrowClassName = L"RichEdit20A";
constexpr int ClassNameBuffer = 64;

bool IsNarrowRichEdit(HWND control)
{
    wchar_t name[ClassNameBuffer] = {};
    GetClassNameW(control, name, ClassNameBuffer);
    return lstrcmpW(name, NarrowClassName) == 0;
}
} // namespace

std::wstring RichEditLinkText(const ENLINK& link)
{
    const CHARRANGE range = link.chrg;
    if (range.cpMin < 0 || range.cpMax < 0 || range.cpMax < range.cpMin)
        return {};
    const size_t length = static_cast<size_t>(range.cpMax - range.cpMin);
    const HWND control = link.nmhdr.hwndFrom;
    // The two control classes expect different TEXTRANGE structures, so the buffer type and the
    // message call must both match the class.
    if (IsNarrowRichEdit(control))
    {
        std::vector<char> buffer(length + 1, '\0');
        TEXTRANGEA request{range, buffer.data()};
        const LRESULT copied = SendMessageA(control, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
        return NarrowToWide(std::string_view(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0));
    }
    // One element more for the terminating null the control writes: a range from 10 to 25 needs
    // 16. The returned count leaves the null out.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    TEXTRANGEW request{range, buffer.data()};
    const LRESULT copied = SendMessageW(control, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

bool OnRichEditLink(const ENLINK& link)
{
    if (link.msg != WM_LBUTTONUP)
        return false;
    const std::wstring text = RichEditLinkText(link);
    if (!text.empty())
        OpenUrl(text);
    return true;
}
