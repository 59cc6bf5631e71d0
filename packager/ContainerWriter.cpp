/*
 * Serialises entries in their given order into one buffer of typed, length-prefixed messages. Each
 * entry is checked and then written as its name, its optional tags and finally its data. The data
 * message must come last, because ReadContainer stores an entry when it meets the data that
 * follows its headers. A failed check throws, so the caller gets no partial container.
 */
#include "ContainerWriter.h"

#include <limits>
#include <stdexcept>

#include "core/PackageEntryName.h"
#include "PackageMessage.h"

namespace {

// A body may be null when length is 0, as for group tags, which carry their meaning in the type
// alone.
void AppendMessage(Bytes& out, uint8_t type, const uint8_t* body, size_t length)
{
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("message body of " + std::to_string(length) + " bytes does not fit a 32-bit length");
    out.push_back(type);
    AppendBigEndian32(out, static_cast<uint32_t>(length));
    out.insert(out.end(), body, body + length);
}

// Group 16 has no tag and would throw here, so WriteContainer leaves it out before calling.
uint8_t GroupTagType(uint32_t group)
{
    switch (group)
    {
    case 1:
        return PackageMessage::GroupTag1;
    case 2:
        return PackageMessage::GroupTag2;
    case 4:
        return PackageMessage::GroupTag4;
    case 8:
        return PackageMessage::GroupTag8;
    }
    throw std::runtime_error("group " + std::to_string(group) + " has no tag message");
}

} // namespace

Bytes WriteContainer(const std::vector<PackageEntry>& entries)
{
    Bytes out;
    for (const PackageEntry& entry : entries)
    {
        // ReadContainer refuses header bodies above the same limit.
        if (entry.name.empty() || entry.name.size() > PackageMessage::MaxHeaderBody)
            throw std::runtime_error("entry name '" + entry.name + "' is empty or longer than 4096 bytes");
        if (!IsSafePackageEntryName(std::string_view(entry.name)))
            throw std::runtime_error("entry name '" + entry.name + "' is not a relative path below the target folder");
        AppendMessage(out, PackageMessage::Name, reinterpret_cast<const uint8_t*>(entry.name.data()),
                      entry.name.size());
        if (entry.group != PackageMessage::NoGroup)
            AppendMessage(out, GroupTagType(entry.group), nullptr, 0);
        // Without a platform message the reader falls back to both platforms.
        if (entry.platform)
            AppendMessage(out, PackageMessage::Platform, &*entry.platform, 1);
        // This is written even for an empty file, since without it ReadContainer would not list
        // the entry.
        AppendMessage(out, PackageMessage::Data, entry.data.data(), entry.data.size());
    }
    return out;
}
