// Answers the installer's get-operational-version request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "programs/TnLsa/LsaHeaders.h"

// The version this build of the package reports.
constexpr uint32_t TnLsaOperationalVersion = 11;

// STATUS_SUCCESS with the reply filled in; a request of another size, code, format or tag is refused
// (STATUS_INVALID_PARAMETER for a malformed one, STATUS_NOT_SUPPORTED for an unknown code or format).
NTSTATUS AnswerRequest(const void* request, size_t length, std::array<uint8_t, 8>& reply);
