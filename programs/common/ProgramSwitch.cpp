/*
 * Splits command-line arguments into a name and an optional value, and turns handle values into
 * hexadecimal text and back.
 */
#include "programs/common/ProgramSwitch.h"
#include "foundation/HexText.h"

#include <cstdint>
#include <cwchar>

std::optional<ProgramSwitch> ParseSwitch(std::wstring_view argument)
{
    if (argument.size() < 2 || (argument[0] != L'-' && argument[0] != L'/'))
        return std::nullopt;
    const std::wstring_view body = argument.substr(1);
    const size_t equals = body.find(L'=');
    if (equals == std::wstring_view::npos)
        return ProgramSwitch{std::wstring(body), std::nullopt};
    // "-a=b=c" gives the name "a" and the value "b=c"; "-a=" gives an empty value, not a missing
    // one.
    return ProgramSwitch{std::wstring(body.substr(0, equals)), std::wstring(body.substr(equals + 1))};
}

bool SwitchIs(const ProgramSwitch& programSwitch, std::wstring_view name)
{
    return programSwitch.name.size() == name.size() &&
           _wcsnicmp(programSwitch.name.data(), name.data(), name.size()) == 0;
}

std::optional<HANDLE> ParseHandleValue(std::wstring_view text)
{
    // Two digits a byte, 16 in a 64-bit program, is the most a handle holds, so the shift below
    // loses no bits.
    if (text.empty() || text.size() > 2 * sizeof(std::uintptr_t))
        return std::nullopt;
    std::uintptr_t value = 0;
    for (wchar_t c : text)
    {
        unsigned digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            return std::nullopt;
        // "1A" becomes 1, then 1 * 16 + 10 = 26.
        value = value << 4 | digit;
    }
    return reinterpret_cast<HANDLE>(value);
}

std::wstring HandleValueText(HANDLE handle)
{
    return UpperHex(reinterpret_cast<std::uintptr_t>(handle));
}
