#pragma once
// One installation run, from COM initialisation to the destruction of the last installation operation.
#include <windows.h>
#include <string>
#include <string_view>

inline constexpr std::wstring_view EulaNotAcceptedText =
    L"Missing -acceptEULA parameter to indicate your acceptance of the Tandrel SSH Server End-User License "
    L"Agreement. Please run this installer without parameters to read the EULA, then supply the -acceptEULA "
    L"parameter for unattended installation.\n";
inline constexpr std::wstring_view CompletedBoxCaption = L"Installation completed";
inline constexpr std::wstring_view RestartRecommendedCaptionSuffix = L" - Windows restart is recommended";

// Performs every step of the installation in order; a run that returns ends with the warning bits of the
// installer state as its exit code. Anything that ends the run early leaves as an exception (SilentExit,
// CmdLine::Err, ...) for the outermost handling, after the operations created so far have been destroyed.
void RunInstallation();
