// Writes entries as a package container: name message, group tag, platform message, one data message each.
#pragma once

#include <vector>

#include "PackageEntry.h"

Bytes WriteContainer(const std::vector<PackageEntry>& entries);
