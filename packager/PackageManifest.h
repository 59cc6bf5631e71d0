// The package builder's input: one entry a line, "name<TAB>group<TAB>platform<TAB>source file", in container order.
#pragma once

#include <string>
#include <vector>

#include "PackageEntry.h"

// Reads the manifest and the content of every source file.
std::vector<PackageEntry> ReadPackageManifest(const std::string& path);
