// Reads one resource out of a Windows executable image (PE32 or PE32+), on any host.
#pragma once

#include <string>

#include "ByteIo.h"

// The data of the resource with a string type and an integer identifier, first language found.
Bytes ReadPeResource(const Bytes& image, const std::string& type, uint16_t id);
