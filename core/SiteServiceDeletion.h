// Deleting the site's service through the service control manager, for when the server program that
// unregisters it is missing or cannot run.
#pragma once

#include <string>
#include <string_view>

namespace ServiceDeletionText {
inline constexpr std::wstring_view Deleting = L"Deleting service '";
inline constexpr std::wstring_view DeletingEnd = L"' through the service control manager";
inline constexpr std::wstring_view Remains = L"ERROR: The service '";
inline constexpr std::wstring_view RemainsEnd = L"' remains registered: ";
inline constexpr std::wstring_view NotInFolder = L"its program does not lie in the site's folder '";
inline constexpr std::wstring_view Close = L"'";
} // namespace ServiceDeletionText

enum class ServiceDeletionOutcome
{
    Absent, // no such service
    Deleted,
    Remains, // a line says why
};

// Deletes the service named serviceName when its image path names a program inside siteFolder (resolved
// paths, without regard to letter case); a service whose program lies elsewhere belongs to another site.
ServiceDeletionOutcome DeleteSiteService(const std::wstring& serviceName, const std::wstring& siteFolder);

// Whether the service exists (a failure to ask counts as existing).
bool ServiceExists(const std::wstring& serviceName);

// The program of a service command line: the quoted first part, or the text up to the first space.
std::wstring ProgramOfCommandLine(std::wstring_view commandLine);

// Whether path lies inside folder: folder followed by a backslash begins it, without regard to letter case.
bool PathLiesIn(const std::wstring& path, const std::wstring& folder);
