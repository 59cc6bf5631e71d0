// Reads a package container back into its entries, with the reset rules the installer applies.
#pragma once

#include <string>
#include <vector>

#include "ByteIo.h"

struct ListedEntry
{
    std::string name;
    uint32_t group = 16;
    uint8_t platform = 0x03;
    uint64_t size = 0;
};

std::vector<ListedEntry> ReadContainer(const Bytes& container);
