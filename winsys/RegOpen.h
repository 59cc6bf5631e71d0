#pragma once
// Opens a registry key (optionally inside a kernel transaction).
#include "winsys/Reg.h"

namespace Ravix {

struct RegCallResult
{
    DWORD code; // 0 on success
    const wchar_t* function; // the failed call, "Name()"
};

// RegOpenKeyTransactedW when transaction is a real handle (null and INVALID_HANDLE_VALUE mean none;
// error 50 before Windows NT 6.0), else RegOpenKeyExW.
RegCallResult OpenRegistryKey(HKEY parent, const wchar_t* subKey, REGSAM access, HANDLE transaction, HKEY& key);

template <int Throwing, int View = RegView::Own> class CRegOpen : public CReg<Throwing>
{
public:
    // keyPath such as "HKLM\\SOFTWARE\\X"; a transaction handle makes the open transacted.
    explicit CRegOpen(std::wstring_view keyPath, REGSAM access = KEY_QUERY_VALUE, HANDLE transaction = nullptr)
        : CReg<Throwing>(keyPath)
    {
        Open(access, transaction);
    }

    // subKey under a root (such as HKEY_LOCAL_MACHINE, with KEY_READ) or under an open key.
    CRegOpen(HKEY parent, std::wstring_view subKey, REGSAM access = KEY_QUERY_VALUE) : CReg<Throwing>(parent, subKey)
    {
        Open(access, nullptr);
    }

    // The open key of another living object, opened again with this access.
    CRegOpen(HKEY openKey, REGSAM access) : CReg<Throwing>(openKey, {}) { Open(access, nullptr); }

protected:
    void Open(REGSAM access, HANDLE transaction)
    {
        if (this->Failed())
            return;
        const RegCallResult result = OpenRegistryKey(this->parentKey, this->SubKeyOrNull(),
                                                     AccessInView<View>(access, this->isWow64), transaction, this->key);
        if (result.code != 0)
            return this->Fail(result.function, result.code);
        this->isOpen = true;
    }
};

} // namespace Ravix
