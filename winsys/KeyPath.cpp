/*
 * Splits a textual key path at its first backslash and finds the part before it in a table of root
 * names. An unknown root yields a null key, not an exception, so callers have to check root before
 * they use it.
 */
#include "winsys/KeyPath.h"

namespace Ravix {

const RootName RootNameTable[9] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKCU", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

namespace {

// Folds a to z only and ignores the locale, so "hklm" matches "HKLM" under any user's language
// settings.
wchar_t AsciiUpper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

} // namespace

HKEY RootKeyFromName(std::wstring_view rootName)
{
    for (const RootName& root : RootNameTable)
        if (EqualIgnoringAsciiCase(rootName, root.name))
            return root.key;
    return nullptr;
}

KeyPathParts SplitKeyPath(std::wstring_view keyPath)
{
    const size_t slash = keyPath.find(L'\\');
    if (slash == std::wstring_view::npos)
        return {RootKeyFromName(keyPath), std::wstring()};
    // "HKLM\SOFTWARE\X" gives HKEY_LOCAL_MACHINE and "SOFTWARE\X". "HKLM\" gives an empty subkey,
    // as substr may start right at the end of the text.
    return {RootKeyFromName(keyPath.substr(0, slash)), std::wstring(keyPath.substr(slash + 1))};
}

} // namespace Ravix
