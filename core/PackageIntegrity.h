#pragma once
// The package's integrity record, the resource beside the package stream: the SHA-256 of the whole stream
// (header included) and the number of entries of the container, little-endian. Plain C++, shared with the
// host-side package builder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/Sha256.h"

struct PackageIntegrity
{
    static constexpr uint16_t ResourceId = 131;
    static constexpr size_t RecordSize = 36;

    Sha256Digest streamDigest{};
    uint32_t entryCount = 0;

    static PackageIntegrity Of(const uint8_t* stream, size_t size, uint32_t entries)
    {
        return PackageIntegrity{Sha256::Of(stream, size), entries};
    }

    std::vector<uint8_t> Record() const
    {
        std::vector<uint8_t> record(streamDigest.begin(), streamDigest.end());
        for (int i = 0; i < 4; ++i)
            record.push_back(static_cast<uint8_t>(entryCount >> (8 * i)));
        return record;
    }

    // Nothing when the record does not have the size of one.
    static std::optional<PackageIntegrity> FromRecord(const uint8_t* record, size_t size)
    {
        if (size != RecordSize)
            return std::nullopt;
        PackageIntegrity integrity;
        for (size_t i = 0; i < integrity.streamDigest.size(); ++i)
            integrity.streamDigest[i] = record[i];
        for (int i = 3; i >= 0; --i)
            integrity.entryCount = (integrity.entryCount << 8) | record[32 + i];
        return integrity;
    }
};
