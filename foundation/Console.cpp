#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include <windows.h>

void Print(std::wstring_view text)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty())
        return;
    DWORD mode;
    DWORD written;
    if (GetConsoleMode(out, &mode))
    {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    try
    {
        std::string bytes = WideToNarrow(text);
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    catch (...)
    {
    }
}

void PrintLine(std::wstring_view text)
{
    Print(text);
    Print(L"\r\n");
}
