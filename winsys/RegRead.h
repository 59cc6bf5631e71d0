/*
 * Opens a key for querying and reads one named value during construction. Each constructor lets
 * the CRegOpen base open the key and then calls Read, which picks the ReadInto overload by the
 * type of the output. That overload fetches, checks and decodes the data through the RegValueData
 * functions. A failure in either stage goes to Fail, and the caller's output keeps its old
 * content.
 */
#pragma once
// Opens a key and reads one value into a string, a number or a string list.
#include "winsys/RegValueData.h"

namespace Ravix {

// The output is assigned only when the read succeeds; valueType receives the value's registry type.
template <int Throwing, int View = RegView::Own> class CRegRead : public CRegOpen<Throwing, View>
{
public:
    CRegRead(std::wstring_view keyPath, std::wstring_view name, std::wstring& out)
        : CRegOpen<Throwing, View>(keyPath, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }
    CRegRead(std::wstring_view keyPath, std::wstring_view name, DWORD& out)
        : CRegOpen<Throwing, View>(keyPath, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }
    CRegRead(std::wstring_view keyPath, std::wstring_view name, StringList& out)
        : CRegOpen<Throwing, View>(keyPath, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }

    CRegRead(HKEY parent, std::wstring_view subKey, std::wstring_view name, std::wstring& out)
        : CRegOpen<Throwing, View>(parent, subKey, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }
    CRegRead(HKEY parent, std::wstring_view subKey, std::wstring_view name, DWORD& out)
        : CRegOpen<Throwing, View>(parent, subKey, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }
    CRegRead(HKEY parent, std::wstring_view subKey, std::wstring_view name, StringList& out)
        : CRegOpen<Throwing, View>(parent, subKey, KEY_QUERY_VALUE)
    {
        Read(name, out);
    }

    // The open key of another living object, reopened with KEY_QUERY_VALUE.
    CRegRead(HKEY openKey, std::wstring_view name, std::wstring& out)
        : CRegOpen<Throwing, View>(openKey, REGSAM(KEY_QUERY_VALUE))
    {
        Read(name, out);
    }
    CRegRead(HKEY openKey, std::wstring_view name, DWORD& out)
        : CRegOpen<Throwing, View>(openKey, REGSAM(KEY_QUERY_VALUE))
    {
        Read(name, out);
    }
    CRegRead(HKEY openKey, std::wstring_view name, StringList& out)
        : CRegOpen<Throwing, View>(openKey, REGSAM(KEY_QUERY_VALUE))
    {
        Read(name, out);
    }

private:
    template <class Out> void Read(std::wstring_view name, Out& out)
    {
        // When Fail returns instead of raising, the constructor body still runs after a failed
        // open, and there is no key to read from.
        if (this->Failed())
            return;
        // A string_view need not end in a NUL, which the registry call requires of a name.
        const std::wstring valueName(name);
        // Decoding fills a local because DecodeStringList clears its output before it has checked
        // the data.
        Out value{};
        const RegCallResult result = ReadInto(valueName.c_str(), value);
        if (result.code != 0)
            return this->Fail(result.function, result.code);
        out = std::move(value);
    }

    RegCallResult ReadInto(const wchar_t* name, std::wstring& value)
    {
        return ReadString(this->key, name, this->valueType, value);
    }
    // valueType is passed by reference and set by the first query, so it is filled even when the
    // type is refused: a REG_SZ value read into a DWORD fails with ERROR_INVALID_DATATYPE and
    // leaves valueType at REG_SZ.
    RegCallResult ReadInto(const wchar_t* name, DWORD& value)
    {
        return ReadNumber(this->key, name, this->valueType, value);
    }
    RegCallResult ReadInto(const wchar_t* name, StringList& value)
    {
        return ReadStringList(this->key, name, this->valueType, value);
    }
};

} // namespace Ravix
