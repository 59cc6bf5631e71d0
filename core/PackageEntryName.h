#pragma once
// Which entry names of the package container may become paths below the target folder: relative names of
// folders and files separated by backslashes; no component empty, made of dots only ("..", "."), or ending
// in a dot or a space (Windows would drop them); no root, drive, stream (":"), forward slash or control
// character. Plain C++, shared with the host-side
// package builder, which checks the UTF-8 names it writes; the installer checks the names it reads.
#include <string_view>
#include <type_traits>

template <typename Char> bool IsSafePackageEntryName(std::basic_string_view<Char> name)
{
    using View = std::basic_string_view<Char>;
    if (name.empty())
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = name.find(Char('\\'), start);
        const View component = name.substr(start, end == View::npos ? View::npos : end - start);
        bool onlyDots = true;
        for (Char c : component)
        {
            const auto code = static_cast<std::make_unsigned_t<Char>>(c);
            if (code < 0x20 || c == Char(':') || c == Char('/'))
                return false;
            onlyDots = onlyDots && c == Char('.');
        }
        if (component.empty() || onlyDots || component.back() == Char('.') || component.back() == Char(' '))
            return false;
        if (end == View::npos)
            return true;
        start = end + 1;
    }
}
