#pragma once
// The installer's rich-text documents, kept as resources of type "RTF".
#include <windows.h>
#include <string>

// The document converted from the ANSI code page; raises InstallError when the resource cannot be read.
std::wstring ResourceText(WORD resourceId);
