/*
 * Opens a key for writing, creating it when it is named by path or subkey, and stores one value
 * during construction. Each constructor lets the CRegCreate base obtain the key and then calls the
 * Write overload for the type of the value. The typed overloads turn the value into bytes and a
 * registry type, and the last overload passes these to WriteValue. valueType is not touched by the
 * write: it keeps the disposition that the base stored, not the type written.
 */
#pragma once
// Creates a key and writes one value: a string (REG_SZ), a number (REG_DWORD) or a string list (REG_MULTI_SZ).
#include "winsys/RegCreate.h"
#include "winsys/RegValueData.h"

namespace Ravix {

template <int Throwing, int View = RegView::Own> class CRegWrite : public CRegCreate<Throwing, View>
{
public:
    CRegWrite(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value)
        : CRegCreate<Throwing, View>(keyPath)
    {
        Write(name, value);
    }
    CRegWrite(std::wstring_view keyPath, std::wstring_view name, DWORD value) : CRegCreate<Throwing, View>(keyPath)
    {
        Write(name, value);
    }
    CRegWrite(std::wstring_view keyPath, std::wstring_view name, const StringList& value)
        : CRegCreate<Throwing, View>(keyPath)
    {
        Write(name, value);
    }

    // subKey under a root (such as HKEY_LOCAL_MACHINE).
    CRegWrite(HKEY parent, std::wstring_view subKey, std::wstring_view name, std::wstring_view value)
        : CRegCreate<Throwing, View>(parent, subKey)
    {
        Write(name, value);
    }
    CRegWrite(HKEY parent, std::wstring_view subKey, std::wstring_view name, DWORD value)
        : CRegCreate<Throwing, View>(parent, subKey)
    {
        Write(name, value);
    }
    CRegWrite(HKEY parent, std::wstring_view subKey, std::wstring_view name, const StringList& value)
        : CRegCreate<Throwing, View>(parent, subKey)
    {
        Write(name, value);
    }

    // The open key of another living object, reopened with KEY_SET_VALUE.
    CRegWrite(HKEY openKey, std::wstring_view name, std::wstring_view value) : CRegCreate<Throwing, View>(openKey)
    {
        Write(name, value);
    }
    // This form only reopens an existing key and never creates one. CRegSafeModify uses it to put
    // its guard value into the key it has already opened.
    CRegWrite(HKEY openKey, std::wstring_view name, DWORD value) : CRegCreate<Throwing, View>(openKey)
    {
        Write(name, value);
    }
    CRegWrite(HKEY openKey, std::wstring_view name, const StringList& value) : CRegCreate<Throwing, View>(openKey)
    {
        Write(name, value);
    }

private:
    void Write(std::wstring_view name, std::wstring_view value)
    {
        // The encoded bytes must stay alive until the call below returns, as only a pointer to
        // them is passed on. The size includes the terminator.
        const std::vector<BYTE> data = EncodeString(value);
        Write(name, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
    }
    // The number's own 4 bytes in memory are the data; Windows is little-endian, which is the
    // order REG_DWORD means.
    void Write(std::wstring_view name, DWORD value) { Write(name, REG_DWORD, &value, sizeof value); }
    void Write(std::wstring_view name, const StringList& value)
    {
        const std::vector<BYTE> data = EncodeStringList(value);
        Write(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
    }
    void Write(std::wstring_view name, DWORD type, const void* data, DWORD size)
    {
        // After a failed open or create that did not raise, there is no key to write to and the
        // first failure stays recorded.
        if (this->Failed())
            return;
        // The name is copied to gain the terminating NUL that a string_view does not promise.
        const std::wstring valueName(name);
        const RegCallResult result = WriteValue(this->key, valueName.c_str(), type, data, size);
        if (result.code != 0)
            this->Fail(result.function, result.code);
    }
};

} // namespace Ravix
