#pragma once
// Opens a key and lists the names of its subkeys.
#include "winsys/RegValueData.h"

namespace Ravix {

// The output is assigned only when the listing succeeds.
template <int Throwing, int View = RegView::Own> class CRegList : public CRegOpen<Throwing, View>
{
public:
    static constexpr REGSAM ListAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

    CRegList(std::wstring_view keyPath, StringList& subKeyNames) : CRegOpen<Throwing, View>(keyPath, ListAccess)
    {
        List(subKeyNames);
    }
    CRegList(HKEY parent, std::wstring_view subKey, StringList& subKeyNames)
        : CRegOpen<Throwing, View>(parent, subKey, ListAccess)
    {
        List(subKeyNames);
    }

private:
    void List(StringList& subKeyNames)
    {
        if (this->Failed())
            return;
        StringList names;
        const RegCallResult result = ListSubKeys(this->key, names);
        if (result.code != 0)
            return this->Fail(result.function, result.code);
        subKeyNames = std::move(names);
    }
};

} // namespace Ravix
