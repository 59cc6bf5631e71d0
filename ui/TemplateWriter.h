#pragma once
// Little-endian writer of template images: numbers, ordinals and zero-terminated UTF-16 strings.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

class TemplateWriter
{
public:
    void Byte(BYTE value) { Bytes(&value, sizeof value); }
    void Word(WORD value) { Bytes(&value, sizeof value); }
    void Short(int16_t value) { Bytes(&value, sizeof value); }
    void Dword(DWORD value) { Bytes(&value, sizeof value); }
    // 0xFFFF followed by the ordinal.
    void Ordinal(WORD value)
    {
        Word(0xFFFF);
        Word(value);
    }
    // The text and its terminating zero.
    void String(const std::wstring& text) { Bytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
    void Bytes(const void* data, size_t size)
    {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        m_image.insert(m_image.end(), bytes, bytes + size);
    }
    std::vector<BYTE> Take() { return std::move(m_image); }

private:
    std::vector<BYTE> m_image;
};
