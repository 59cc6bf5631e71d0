#pragma once
// Adds or removes one name in the LSA's "Authentication Packages" list.
#include "foundation/WException.h"
#include "winsys/RegSafeModify.h"

#include <string>
#include <string_view>

namespace Ravix {
constexpr std::wstring_view LsaKeyPath = L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa";
constexpr std::wstring_view AuthenticationPackagesName = L"Authentication Packages";

class LsaAuthPackages : public CRegSafeModify
{
public:
    using TransactionAborted = RegSafeModifyTransactionAborted<LsaAuthPackages>;
    using MutexAcquireTimeout = RegSafeModifyMutexAcquireTimeout<LsaAuthPackages>;
    class TooManyAuthPackages : public WLitException
    {
    public:
        static constexpr std::wstring_view Text = L"Too may authentication packages registered.";
        TooManyAuthPackages() : WLitException(Text) {}
    };

    enum OpCheck : DWORD
    {
        AddMode = 0,
        RemoveMode = 2,
    };

    // Up to Windows NT 5.2 the stored list (every name and its terminator, plus the final one) may hold
    // at most this many characters.
    static constexpr size_t StoredSizeLimit = 64;

    explicit LsaAuthPackages(std::wstring packageName, OpCheck mode = AddMode)
        : packageName(std::move(packageName)), mode(mode)
    {}

    // Both raise on failure; false when the list already was as wanted.
    bool Add();
    bool Remove();

    std::wstring ValueKeyPath() const override;
    std::wstring ValueName() const override;
    bool Modify(StringList& list) override;
    void OnConflict(DWORD attempt, DWORD elapsedMs) override;
    DWORD MutexWaitTime(DWORD elapsedMs) override;

private:
    std::wstring packageName;
    OpCheck mode = AddMode;
};
} // namespace Ravix
