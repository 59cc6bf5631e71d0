// Another installed site's copy of the configuration tool, to which the COM class can be handed over.
#pragma once

#include <string>
#include "core/PackageFileNames.h"
#include <string_view>

inline constexpr std::wstring_view ServerFileName = PackageFileName::ConfigurationManipulator;

// The first installed site (in the order of the uninstall entries) whose folder holds ServerFileName as a
// file other than executable; empty when no other site remains.
std::wstring OtherInstalledSiteServer(const std::wstring& executable);
