// The line every package program prints on start: its file name and the product version.
#pragma once

// Prints "<fileName> <version>" and a line end to standard output; returns 0, the program's exit code.
int PrintProgramBanner(const wchar_t* fileName);
