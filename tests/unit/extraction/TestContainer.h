// Package containers and LZMA streams built by the tests themselves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<BYTE>;

// Messages appended in order: type byte, 4-byte big-endian length, body.
class TestContainer {
public:
    TestContainer& Message(BYTE type, std::string_view body);
    // A message whose length field claims more than the body that follows.
    TestContainer& MessageHeaderOnly(BYTE type, uint32_t length);
    TestContainer& Name(std::string_view name) { return Message(1, name); }
    // Group 1, 2, 4 or 8 through its tag message.
    TestContainer& Group(DWORD group);
    TestContainer& Platform(BYTE platform) { return Message(100, std::string_view(reinterpret_cast<char*>(&platform), 1)); }
    TestContainer& Data(std::string_view content) { return Message(101, content); }
    // Name, optional platform, optional group tag, one data message.
    TestContainer& Entry(std::string_view name, std::string_view content, DWORD group = 16, int platform = -1);

    const Bytes& Raw() const { return bytes_; }

private:
    Bytes bytes_;
};

// An LZMA "alone" stream of the data with the true size in its header and no end marker.
Bytes CompressAlone(const Bytes& data, uint32_t dictionarySize = 1u << 16);
