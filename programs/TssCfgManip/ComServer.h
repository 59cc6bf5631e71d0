// "-Embedding": the process COM starts to serve the configuration class. Its class factory is registered
// for the life of the process, which ends when the last object is released and no lock is held.
#pragma once

#include <windows.h>

#include <string_view>

namespace ComServerText {
inline constexpr std::wstring_view NotServed = L"The configuration class cannot be served: ";
}

// Serves the class for the site of this executable's folder; 0, or 1 when it cannot be served.
DWORD RunComServer();
