// Whole-file reads and writes and the byte orders of the package formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Paths are UTF-8 or native text as the caller has them; a manifest's source files and the
// builder's own output all pass through here.
Bytes ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const Bytes& data);
bool FileHasContent(const std::string& path, const Bytes& data);
bool IsNonEmptyFile(const std::string& path);

// Container message lengths use this order, while the LZMA header and PE fields are little-endian.
void AppendBigEndian32(Bytes& out, uint32_t value);
// The pointer readers take no length, so callers must first check that 2, 4 or 8 bytes remain.
uint32_t ReadBigEndian32(const uint8_t* p);
uint16_t ReadLittleEndian16(const uint8_t* p);
uint32_t ReadLittleEndian32(const uint8_t* p);
uint64_t ReadLittleEndian64(const uint8_t* p);
void AppendLittleEndian32(Bytes& out, uint32_t value);
void AppendLittleEndian64(Bytes& out, uint64_t value);
