#pragma once
// How the installer starts a site's control panel: the quoted path of its program, with this argument when
// the panel was open before the run, in a command buffer of ControlPanelCommandCapacity characters.
#include <cstddef>
#include <string_view>

inline constexpr std::wstring_view ControlPanelStartMinimizedArgument = L" -startMinimized";
inline constexpr size_t ControlPanelCommandCapacity = 280;
