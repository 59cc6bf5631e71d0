#pragma once
// Where the product's own named objects live (a site's lock and its holder event): a private namespace
// bounded by the Administrators group where the system has private namespaces, so that no other account can
// create, open or forge a name in it; the "Global\" namespace where it has none (Windows 2000 and XP, Wine
// 8), with the objects' own descriptors as the only protection. Either spans every session.
#include <string>
#include <string_view>

#include "winsys/UniqueHandle.h"

class AdministratorsNamespace
{
public:
    static constexpr std::wstring_view Alias = L"Tandrel";
    static constexpr std::wstring_view BoundaryName = L"Tandrel-Administrators";
    static constexpr std::wstring_view GlobalPrefix = L"Global\\";

    // Opens the private namespace, or creates it (then only Administrators and SYSTEM may open it), where
    // the system has private namespaces. Raises SystemError.
    AdministratorsNamespace();
    AdministratorsNamespace(const AdministratorsNamespace&) = delete;
    AdministratorsNamespace& operator=(const AdministratorsNamespace&) = delete;

    bool IsPrivate() const { return static_cast<bool>(namespace_); }
    // A name of the "Global\" namespace ("Global\" + name) as named here: Alias + "\" + name in the private
    // namespace, the name itself without one. The namespace must outlive every object opened by the name:
    // while no process has it open, it is gone and the next one makes a new one.
    std::wstring ObjectName(std::wstring_view globalName) const;

private:
    Ravix::UniqueBoundaryDescriptor boundary_;
    Ravix::UniquePrivateNamespace namespace_;
};
