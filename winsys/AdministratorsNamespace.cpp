/*
 * Creates or joins a private namespace whose boundary requires the Administrators SID, and
 * translates global object names into it. The constructor builds the boundary, then alternates
 * between creating and opening until one succeeds. ObjectName depends on that outcome through
 * IsPrivate.
 */
#include "winsys/AdministratorsNamespace.h"

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/Kernel32Functions.h"
#include "winsys/WinSecurity.h"

namespace {
// A namespace that its last holder closes between this process's create and open is made again.
constexpr int OpenAttempts = 4;
} // namespace

AdministratorsNamespace::AdministratorsNamespace()
{
    namespace Kernel32 = Ravix::Kernel32;
    // Both handles stay empty here, so IsPrivate is false and ObjectName returns names unchanged.
    if (!Kernel32::HasPrivateNamespaces())
        return;
    boundary_.reset(Kernel32::CreateBoundaryDescriptorW(std::wstring(BoundaryName).c_str(), 0));
    if (!boundary_)
        throw SystemError(CreateBoundaryDescriptorCall, GetLastError());
    // The call below takes the handle by address and may write a different one there, hence the
    // local copy.
    HANDLE boundary = boundary_.get();
    if (!Kernel32::AddSIDToBoundaryDescriptor(&boundary, AdministratorsSid().Get()))
        throw SystemError(AddSIDToBoundaryDescriptorCall, GetLastError());
    // The descriptor may have been reallocated to hold the SID.
    boundary_.release();
    boundary_.reset(boundary);

    // SECURITY_ATTRIBUTES only points to its descriptor, so this object has to live through every
    // round of the loop.
    const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::NamedObject);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    const std::wstring alias(Alias);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt)
    {
        namespace_.reset(Kernel32::CreatePrivateNamespaceW(&attributes, boundary, alias.c_str()));
        if (namespace_)
            return;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            throw SystemError(CreatePrivateNamespaceCall, error);
        namespace_.reset(Kernel32::OpenPrivateNamespaceW(boundary, alias.c_str()));
        if (namespace_)
            return;
        error = GetLastError();
        // Not found means the namespace vanished after the create call reported it as existing;
        // only then is another round worthwhile.
        if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND)
            throw SystemError(OpenPrivateNamespaceCall, error);
    }
    throw SystemError(OpenPrivateNamespaceCall, ERROR_PATH_NOT_FOUND);
}

std::wstring AdministratorsNamespace::ObjectName(std::wstring_view globalName) const
{
    // With a private namespace "Global\Site" becomes "Tandrel\Site"; a name without the prefix is
    // returned unchanged.
    if (!IsPrivate() || globalName.substr(0, GlobalPrefix.size()) != GlobalPrefix)
        return std::wstring(globalName);
    return std::wstring(Alias) + L"\\" + std::wstring(globalName.substr(GlobalPrefix.size()));
}
