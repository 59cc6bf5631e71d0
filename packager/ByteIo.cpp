/*
 * Reads and writes whole files and converts integers to and from a fixed byte order, independent
 * of the machine's own. Reading and writing throw on failure, while the two file tests answer
 * false. The integer readers take a bare pointer, so the caller must make sure that 2, 4 or 8
 * bytes are there.
 */
#include "ByteIo.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

Bytes ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read '" + path + "'");
    return data;
}

void WriteWholeFile(const std::string& path, const Bytes& data)
{
    // The content goes to a temporary file first, so a failed write leaves the file at path
    // untouched.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot create '" + temporary + "': " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing here brings out write errors before the rename; the end of the block then
        // closes the file.
        if (!out.flush())
            throw std::runtime_error("cannot write '" + temporary + "'");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename '" + temporary + "' to '" + path + "': " + std::strerror(errno));
}

// A file that cannot be opened counts as different.
bool FileHasContent(const std::string& path, const Bytes& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Bytes existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && existing == data;
}

bool IsNonEmptyFile(const std::string& path)
{
    // Opened at its end, so the position is the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in && in.tellg() > 0;
}

void AppendBigEndian32(Bytes& out, uint32_t value)
{
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // Each byte is widened before the shift, since a plain byte would become a signed int and
    // could overflow at 24.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t ReadLittleEndian16(const uint8_t* p)
{
    // The bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t ReadLittleEndian64(const uint8_t* p)
{
    return uint64_t(ReadLittleEndian32(p)) | (uint64_t(ReadLittleEndian32(p + 4)) << 32);
}

void AppendLittleEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendLittleEndian64(Bytes& out, uint64_t value)
{
    // The low half goes first, matching ReadLittleEndian64.
    AppendLittleEndian32(out, static_cast<uint32_t>(value));
    AppendLittleEndian32(out, static_cast<uint32_t>(value >> 32));
}
