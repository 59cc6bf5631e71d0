// desktop-holder: keeps the window station's desktop in use, as a signed-in Windows session always does. It
// asks for the desktop window, writes "ready" once it has it, and ends when its standard input is closed.
// Without it a prefix without a display driver makes the desktop afresh (and tries to start its shell) for
// every program that first needs it while nothing else holds it.
#include <windows.h>

#include <cstdio>

int wmain()
{
    if (!GetDesktopWindow())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read != 0)
    {}
    return 0;
}
