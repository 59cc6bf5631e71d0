/*
 * Moves value data between the registry and C++ strings, numbers and lists. The Read functions
 * fetch the raw bytes with QueryRawValue, which also checks the type, and pass them to the
 * matching Decode function; the Encode functions build the bytes that WriteValue stores. Failed
 * calls and malformed data come back as a RegCallResult, so the calling classes decide whether to
 * raise.
 */
#include "winsys/RegValueData.h"
#include <algorithm>
#include "foundation/CallNames.h"

namespace Ravix {

namespace {

constexpr RegCallResult Success{0, nullptr};
constexpr DWORD MinimumSubKeyNameBuffer = 260;
constexpr DWORD SubKeyNameBufferExtra = 10;
// Bounds the reads in QueryRawValue when a value keeps growing; after the last one the caller gets
// ERROR_MORE_DATA.
constexpr DWORD MaxGrowingValueReads = 100;

// The data as UTF-16 characters; a trailing odd byte is ignored.
std::wstring_view Characters(const std::vector<BYTE>& data)
{
    return std::wstring_view(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
}

RegCallResult Expand(const std::wstring& text, std::wstring& out)
{
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {GetLastError(), ExpandEnvironmentStringsWCall};
    // The count from the first call includes the NUL. The buffer is zero-filled and one character
    // longer than the size passed below, so assign() finds a NUL in any case: a text of 10
    // characters gives needed 11, a buffer of 13 and a passed size of 12.
    std::vector<wchar_t> buffer(needed + 2, L'\0');
    if (ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed + 1) == 0)
        return {GetLastError(), ExpandEnvironmentStringsWCall};
    out.assign(buffer.data());
    return Success;
}

} // namespace

RegCallResult QueryRawValue(HKEY key, const wchar_t* name, DWORD acceptedType, DWORD otherAcceptedType, DWORD& type,
                            std::vector<BYTE>& data)
{
    // Captures type by reference, so each use judges the type that the latest query returned.
    const auto accepted = [&] { return type == acceptedType || type == otherAcceptedType; };
    DWORD size = 0;
    LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return {static_cast<DWORD>(status), RegQueryValueExWCall};
    // Another process may change the value between the calls: while it has grown, read again with the size
    // it has now.
    for (DWORD attempt = 1; accepted(); ++attempt)
    {
        data.assign(size, 0);
        // With a null data pointer RegQueryValueExW only reports the size and succeeds, so growth
        // from 0 bytes would go unnoticed. An empty vector may return null, hence the stand-by
        // byte.
        BYTE none = 0;
        DWORD read = size;
        status = RegQueryValueExW(key, name, nullptr, &type, data.empty() ? &none : data.data(), &read);
        if (status == ERROR_SUCCESS)
        {
            // The value may have shrunk since it was measured, so the unused tail is cut off.
            data.resize(std::min<size_t>(read, data.size()));
            // The type is tested again because the value may have been replaced by one of another
            // type between the two queries.
            return accepted() ? Success : RegCallResult{ERROR_INVALID_DATATYPE, RegQueryValueExWCall};
        }
        if (status != ERROR_MORE_DATA || attempt == MaxGrowingValueReads)
            return {static_cast<DWORD>(status), RegQueryKeyExCall};
        // On ERROR_MORE_DATA read holds the size now needed: measured at 8 bytes and since grown
        // to 12, the value is read again with a buffer of 12.
        size = read;
    }
    return {ERROR_INVALID_DATATYPE, RegQueryValueExWCall};
}

RegCallResult DecodeString(DWORD type, const std::vector<BYTE>& data, std::wstring& out)
{
    const std::wstring_view characters = Characters(data);
    if (characters.empty())
    {
        out.clear();
        return Success;
    }
    // The last character must be a NUL, because the construction from a bare pointer below scans
    // until it meets one.
    if (characters.back() != L'\0')
        return {ERROR_INVALID_DATA, RegQueryValueExWCall};
    const std::wstring text(characters.data()); // up to the first NUL
    if (type == REG_EXPAND_SZ)
        return Expand(text, out);
    out = text;
    return Success;
}

RegCallResult DecodeNumber(DWORD type, const std::vector<BYTE>& data, DWORD& out)
{
    if (data.size() < sizeof(DWORD))
        return {ERROR_INVALID_DATA, RegQueryValueExWCall};
    // Both orders give 258 for their own form: 00 00 01 02 as big-endian and 02 01 00 00 as
    // little-endian. Bytes after the fourth are ignored. The casts come before the shifts so that
    // a high byte of 0x80 or more does not shift into the sign of an int.
    if (type == REG_DWORD_BIG_ENDIAN)
        out = DWORD(data[0]) << 24 | DWORD(data[1]) << 16 | DWORD(data[2]) << 8 | DWORD(data[3]);
    else
        out = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    return Success;
}

RegCallResult DecodeStringList(const std::vector<BYTE>& data, StringList& out)
{
    out.clear();
    std::wstring_view characters = Characters(data);
    if (characters.empty())
        return Success;
    if (characters.back() != L'\0')
        return {ERROR_INVALID_DATA, RegQueryValueExWCall};
    // Data of NULs alone is an empty list, so a list holding one empty string, which encodes to
    // two NULs, reads back as empty.
    if (characters.find_first_not_of(L'\0') == std::wstring_view::npos)
        return Success;
    // Drops the NUL that closes the list but keeps the one that ends the last element:
    // a,NUL,b,NUL,NUL becomes a,NUL,b,NUL and yields "a" and "b". Data with a single closing NUL,
    // such as a,NUL, is taken as it is and yields "a".
    if (characters.size() >= 2 && characters[characters.size() - 2] == L'\0')
        characters.remove_suffix(1);
    size_t position = 0;
    while (position < characters.size())
    {
        const size_t end = characters.find(L'\0', position);
        // The last character is still a NUL here, so find() always succeeds. Two NULs in a row
        // inside the data yield an empty element.
        out.emplace_back(characters.substr(position, end - position));
        position = end + 1;
    }
    return Success;
}

std::vector<BYTE> EncodeString(std::wstring_view value)
{
    // The extra zeroed character is the terminator: "ab" takes 6 bytes and an empty string 2.
    std::vector<BYTE> data((value.size() + 1) * sizeof(wchar_t), 0);
    std::copy(value.begin(), value.end(), reinterpret_cast<wchar_t*>(data.data()));
    return data;
}

std::vector<BYTE> EncodeStringList(const StringList& value)
{
    std::wstring characters;
    for (const std::wstring& element : value)
        characters.append(element).append(1, L'\0');
    // An empty list has no element to bring a NUL, so one is added here and the data is two NULs,
    // 4 bytes. The list "a", "b" gives 5 characters, 10 bytes.
    if (value.empty())
        characters.append(1, L'\0');
    characters.append(1, L'\0');
    const BYTE* bytes = reinterpret_cast<const BYTE*>(characters.data());
    return std::vector<BYTE>(bytes, bytes + characters.size() * sizeof(wchar_t));
}

RegCallResult ReadString(HKEY key, const wchar_t* name, DWORD& type, std::wstring& out)
{
    std::vector<BYTE> data;
    const RegCallResult raw = QueryRawValue(key, name, REG_SZ, REG_EXPAND_SZ, type, data);
    return raw.code != 0 ? raw : DecodeString(type, data, out);
}

RegCallResult ReadNumber(HKEY key, const wchar_t* name, DWORD& type, DWORD& out)
{
    std::vector<BYTE> data;
    const RegCallResult raw = QueryRawValue(key, name, REG_DWORD, REG_DWORD_BIG_ENDIAN, type, data);
    return raw.code != 0 ? raw : DecodeNumber(type, data, out);
}

RegCallResult ReadStringList(HKEY key, const wchar_t* name, DWORD& type, StringList& out)
{
    std::vector<BYTE> data;
    // Only one type is accepted, so it fills both type parameters.
    const RegCallResult raw = QueryRawValue(key, name, REG_MULTI_SZ, REG_MULTI_SZ, type, data);
    return raw.code != 0 ? raw : DecodeStringList(data, out);
}

RegCallResult WriteValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    const LONG status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    return {static_cast<DWORD>(status), RegSetValueExWCall};
}

RegCallResult DeleteValue(HKEY key, const wchar_t* name)
{
    const LONG status = RegDeleteValueW(key, name);
    return {static_cast<DWORD>(status), RegDeleteValueWCall};
}

RegCallResult ListSubKeys(HKEY key, StringList& out)
{
    DWORD subKeyCount = 0;
    DWORD longestName = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeyCount, &longestName, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return {static_cast<DWORD>(status), RegQueryInfoKeyWCall};
    out.clear();
    out.reserve(subKeyCount);
    // longestName does not count the terminating NUL, which the extra characters make room for: a
    // longest name of 12 gives 270 characters, one of 300 gives 310.
    std::vector<wchar_t> name(std::max(longestName, MinimumSubKeyNameBuffer) + SubKeyNameBufferExtra);
    for (DWORD index = 0;; ++index)
    {
        // Set anew for each call, because RegEnumKeyExW replaces the buffer size with the length
        // of the name it returned.
        DWORD length = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // The end of the enumeration stops the loop, not subKeyCount, which serves only to reserve
        // space and may be outdated by now.
        if (status == ERROR_NO_MORE_ITEMS)
            return Success;
        if (status != ERROR_SUCCESS)
            return {static_cast<DWORD>(status), RegEnumKeyExWCall};
        out.emplace_back(name.data(), length);
    }
}

} // namespace Ravix
