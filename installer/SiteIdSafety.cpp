#include "installer/SiteIdSafety.h"
#include <windows.h>
#include <cwchar>

namespace {
constexpr std::wstring_view ForbiddenCharacters = L"\\/:*?\"<>|";

bool IsControlCharacter(wchar_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_CNTRL) != 0;
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A high surrogate without its low half, or a low one without its high half.
bool HasUnpairedSurrogate(std::wstring_view id)
{
    for (size_t i = 0; i < id.size(); ++i)
    {
        if (IsHighSurrogate(id[i]) && i + 1 < id.size() && IsLowSurrogate(id[i + 1]))
            ++i;
        else if (IsHighSurrogate(id[i]) || IsLowSurrogate(id[i]))
            return true;
    }
    return false;
}

bool NameEquals(std::wstring_view name, const wchar_t* device)
{
    return name.size() == wcslen(device) && _wcsnicmp(name.data(), device, name.size()) == 0;
}

// The numbered devices take 0 to 9 and the superscript digits one to three.
bool IsDeviceDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
}

// The part of a name Windows compares with the device names: before the first dot, trailing spaces cut.
bool IsDeviceName(std::wstring_view id)
{
    std::wstring_view base = id.substr(0, id.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    {
        if (NameEquals(base, device))
            return true;
    }
    if (base.size() != 4 || !IsDeviceDigit(base[3]))
        return false;
    return NameEquals(base.substr(0, 3), L"COM") || NameEquals(base.substr(0, 3), L"LPT");
}
} // namespace

bool IsSafeSiteId(std::wstring_view id)
{
    if (id.empty() || id.size() > MaxSiteIdLength || HasUnpairedSurrogate(id))
        return false;
    for (wchar_t c : id)
    {
        if (IsControlCharacter(c) || ForbiddenCharacters.find(c) != std::wstring_view::npos)
            return false;
    }
    for (wchar_t end : {id.front(), id.back()})
    {
        if (end == L' ' || end == L'.')
            return false;
    }
    return !IsDeviceName(id);
}
