/*
 * Builds the digits from the lowest up, at least one even for zero: HexCode32(5) gives 0x00000005,
 * and longer numbers are not cut.
 */
#include "foundation/HexText.h"

std::wstring UpperHex(std::uint64_t value, unsigned minDigits)
{
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring text;
    do
    {
        text.insert(text.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (text.size() < minDigits)
        text.insert(0, minDigits - text.size(), L'0');
    return text;
}

std::wstring HexCode32(std::uint32_t value)
{
    return L"0x" + UpperHex(value, 8);
}
