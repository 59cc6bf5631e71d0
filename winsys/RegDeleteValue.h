#pragma once
// Opens a key with KEY_SET_VALUE and deletes one value (a missing value is a failure, code 2).
#include "winsys/RegValueData.h"

namespace Ravix {

template <int Throwing, int View = RegView::Own> class CRegDeleteValue : public CRegOpen<Throwing, View>
{
public:
    CRegDeleteValue(std::wstring_view keyPath, std::wstring_view name)
        : CRegOpen<Throwing, View>(keyPath, KEY_SET_VALUE)
    {
        Delete(name);
    }
    CRegDeleteValue(HKEY parent, std::wstring_view subKey, std::wstring_view name)
        : CRegOpen<Throwing, View>(parent, subKey, KEY_SET_VALUE)
    {
        Delete(name);
    }
    // The open key of another living object, reopened with KEY_SET_VALUE.
    CRegDeleteValue(HKEY openKey, std::wstring_view name) : CRegOpen<Throwing, View>(openKey, REGSAM(KEY_SET_VALUE))
    {
        Delete(name);
    }

private:
    void Delete(std::wstring_view name)
    {
        if (this->Failed())
            return;
        const std::wstring valueName(name);
        const RegCallResult result = DeleteValue(this->key, valueName.c_str());
        if (result.code != 0)
            this->Fail(result.function, result.code);
    }
};

} // namespace Ravix
