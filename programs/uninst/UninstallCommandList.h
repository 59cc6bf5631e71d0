// The command list an installation stores as "UninstallParam", read back into what each command names.
// Every command begins with a space and is either -name=value or, quoted, "-name=value".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/WException.h"

struct UninstallCommandList
{
    unsigned feedback = 0;
    std::wstring workDir;
    std::vector<std::wstring> servicesToStop;
    std::vector<std::wstring> processesToEnd;
    std::vector<std::wstring> uninstallPrograms; // programs whose own uninstallation step runs
    std::vector<std::wstring> markerFiles; // each marks its folder as an installation folder
    std::vector<std::wstring> directories; // folders the installation created
    std::vector<std::wstring> files; // files and links the installation wrote
    std::vector<std::wstring> filesToRestore; // journal only: "<moved aside>|<original path>"
    std::vector<std::wstring> serviceExecutables; // unregistered with their own switch
    bool removeTnLsa = false;
    std::vector<std::wstring> serverFiles; // COM servers, unregistered with their own switch
    std::vector<std::wstring> registryKeys; // below HKEY_LOCAL_MACHINE
};

namespace UninstallCommandListText {
inline constexpr std::wstring_view Unterminated = L"Unterminated quoted command at position ";
inline constexpr std::wstring_view NotACommand = L"Not an uninstall command: ";
inline constexpr std::wstring_view UnknownCommand = L"Unknown uninstall command: ";
inline constexpr std::wstring_view BadValue = L"Invalid value in uninstall command: ";
} // namespace UninstallCommandListText

class UninstallCommandListError : public WStrException
{
public:
    using WStrException::WStrException;
};

// Reads the whole list; any command it does not understand raises UninstallCommandListError, so that
// nothing is removed on a list that is only partly understood.
UninstallCommandList ParseUninstallCommandList(std::wstring_view text);

// The list as the installer stores it: " -feedback=" first, the commands in the installer's order (folders
// before files), the registry keys last; ParseUninstallCommandList reads it back as it is.
std::wstring FormatUninstallCommandList(const UninstallCommandList& list);
