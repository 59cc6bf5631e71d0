// The site's configuration folder and its files. The folder is readable only by LocalSystem and the
// Administrators, since it holds the host's private keys; every file in it inherits that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/WException.h"

class ConfigSaveError : public WStrException
{
public:
    using WStrException::WStrException;
};

// Creates the folder with its protected access list, or gives an existing one that list. Raises
// ConfigSaveError.
void MakeProtectedConfigFolder(const std::wstring& folder);

// Replaces the file by a new one holding the bytes (written beside it, then moved over it): another name of
// the old file keeps the old bytes, and a file another process holds open is not replaced. Raises
// ConfigSaveError.
void WriteConfigFile(const std::wstring& path, std::string_view bytes);

// The bytes of a file named on the command line; nothing when it does not exist or cannot be read.
std::optional<std::string> ReadInputFile(const std::wstring& path);
