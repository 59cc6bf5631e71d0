// Reads one resource out of a Windows executable image (PE32 or PE32+), on any host.
#pragma once

#include <string>

#include "ByteIo.h"

// The data of the resource with the given type and integer identifier, first language found.
// The type is a name ("BINARY") or, written "#24", an integer type.
Bytes ReadPeResource(const Bytes& image, const std::string& type, uint16_t id);

// A resource number written in decimal, 0 to 65535.
uint16_t ParseResourceNumber(const std::string& text);
