// What the control panel keeps per user: where its window was, under HKCU\Software\Tandrel\Control Panel.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

std::optional<POINT> LoadPanelPosition(const std::wstring& serviceName);
void SavePanelPosition(const std::wstring& serviceName, POINT position);

// The control panel's uninstallation step: the site's panel settings go, and the parent keys when
// nothing else is left in them.
void RemovePanelSettings(const std::wstring& serviceName);
