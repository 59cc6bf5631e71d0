#pragma once
// Drive letters compared the way the installer compares them: ASCII letters, case folded.

inline wchar_t FoldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

inline bool IsAsciiLetter(wchar_t c)
{
    c = FoldAscii(c);
    return c >= L'a' && c <= L'z';
}
