#pragma once
// The folder given with -installDir: made absolute and canonical, and refused when it is not a folder of its own.
#include <string>
#include <string_view>

#include "core/SiteRules.h"

// CheckSiteFolder for the command line: the canonical folder, or CmdLine::Err with the refusal's text.
std::wstring CheckedInstallDir(std::wstring_view given);
