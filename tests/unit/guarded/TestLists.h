#pragma once
// String lists in tests: readable failure messages, and reading a test value directly.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace std {
inline void PrintTo(const vector<wstring>& list, ostream* os)
{
    *os << "[";
    for (size_t i = 0; i < list.size(); ++i) {
        *os << (i ? ", \"" : "\"");
        for (wchar_t c : list[i])
            *os << (c < 128 ? char(c) : '?');
        *os << "\"";
    }
    *os << "]";
}
}  // namespace std

namespace guarded_test {

// The REG_MULTI_SZ value under HKEY_CURRENT_USER, split at its NULs (empty elements kept);
// {"<absent>"} when it cannot be read.
inline std::vector<std::wstring> ReadHkcuList(const std::wstring& subKey, const std::wstring& name)
{
    std::vector<wchar_t> data(1 << 16);
    DWORD size = DWORD(data.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND, nullptr,
                     data.data(), &size) != ERROR_SUCCESS)
        return {L"<absent>"};
    std::wstring text(data.data(), size / sizeof(wchar_t));
    std::vector<std::wstring> list;
    if (text.size() <= 2 && text.find_first_not_of(L'\0') == std::wstring::npos)
        return list;
    text.pop_back();  // the list's own terminator; every element ends with a NUL
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(L'\0', start);
        list.push_back(text.substr(start, end - start));
        start = end == std::wstring::npos ? text.size() : end + 1;
    }
    return list;
}

// Text output of a child with its line ends as "\n".
inline std::string WithLineFeeds(std::string text)
{
    std::string result;
    for (char c : text)
        if (c != '\r')
            result += c;
    return result;
}

}  // namespace guarded_test
