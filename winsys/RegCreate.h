#pragma once
// Creates (or opens) a registry key for writing.
#include "winsys/RegOpen.h"

namespace Ravix {

// RegCreateKeyExW; disposition receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
RegCallResult CreateRegistryKey(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY& key, DWORD& disposition);

template <int Throwing, int View = RegView::Own> class CRegCreate : public CReg<Throwing>
{
public:
    explicit CRegCreate(std::wstring_view keyPath, REGSAM access = KEY_SET_VALUE) : CReg<Throwing>(keyPath)
    {
        Create(access);
    }

    // subKey under a root (such as HKEY_LOCAL_MACHINE) or under an open key.
    CRegCreate(HKEY parent, std::wstring_view subKey, REGSAM access = KEY_SET_VALUE) : CReg<Throwing>(parent, subKey)
    {
        Create(access);
    }

    // The open key of another living object, reopened with KEY_SET_VALUE; valueType := REG_OPENED_EXISTING_KEY.
    explicit CRegCreate(HKEY openKey) : CReg<Throwing>(openKey, {}) { Reopen(); }

private:
    void Reopen()
    {
        const RegCallResult result = OpenRegistryKey(
            this->parentKey, nullptr, AccessInView<View>(KEY_SET_VALUE, this->isWow64), nullptr, this->key);
        if (result.code != 0)
            return this->Fail(result.function, result.code);
        this->isOpen = true;
        this->valueType = REG_OPENED_EXISTING_KEY;
    }

    void Create(REGSAM access)
    {
        const RegCallResult result =
            CreateRegistryKey(this->parentKey, this->subKey.c_str(), AccessInView<View>(access, this->isWow64),
                              this->key, this->valueType);
        if (result.code != 0)
            return this->Fail(result.function, result.code);
        this->isOpen = true;
    }
};

} // namespace Ravix
