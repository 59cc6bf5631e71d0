/*
 * Walks a package container message by message and rebuilds the list of entries, keeping data
 * sizes but not the data. Header messages fill a pending entry, and the first data message after
 * them adds it to the result. One flag tells whether the last message was data, which decides when
 * the pending entry is reset and when it is stored. Truncated or unknown messages end the walk
 * with an exception, so no partial list is returned.
 */
#include "ContainerReader.h"

#include <stdexcept>

#include "PackageMessage.h"

std::vector<ListedEntry> ReadContainer(const Bytes& container)
{
    std::vector<ListedEntry> entries;
    ListedEntry current;
    bool inData = true; // the first header starts an entry
    size_t offset = 0;
    while (offset < container.size())
    {
        // A message header takes 5 bytes: one for the type and four for the length.
        if (container.size() - offset < 5)
            throw std::runtime_error("truncated message header at offset " + std::to_string(offset));
        const uint8_t type = container[offset];
        const uint32_t length = ReadBigEndian32(&container[offset + 1]);
        const size_t bodyOffset = offset + 5;
        // Comparing with the bytes left, rather than adding length to the offset, keeps a huge
        // length from wrapping around.
        if (container.size() - bodyOffset < length)
            throw std::runtime_error("truncated message body at offset " + std::to_string(offset));
        const uint8_t* body = container.data() + bodyOffset;
        offset = bodyOffset + length;

        if (type == PackageMessage::Data)
        {
            // Further data messages skip this and only add to the same entry: bodies of 100 and 50
            // bytes list as size 150.
            if (!inData)
            {
                entries.push_back(current);
                inData = true;
            }
            // inData starts as true, so a leading data message stores no entry and ends up here.
            if (entries.empty())
                throw std::runtime_error("data message before any header message");
            entries.back().size += length;
            continue;
        }
        if (length > PackageMessage::MaxHeaderBody)
            throw std::runtime_error("header message of " + std::to_string(length) + " bytes");
        // The first header after data resets group, platform and size but not the name, so an
        // entry without a name message keeps the previous one.
        if (inData)
        {
            current.group = PackageMessage::NoGroup;
            current.platform = PackageMessage::BothPlatforms;
            current.size = 0;
            inData = false;
        }
        switch (type)
        {
        case PackageMessage::Name:
            current.name.assign(reinterpret_cast<const char*>(body), length);
            break;
        case PackageMessage::GroupTag1:
            current.group = 1;
            break;
        case PackageMessage::GroupTag2:
            current.group = 2;
            break;
        case PackageMessage::GroupTag4:
            current.group = 4;
            break;
        case PackageMessage::GroupTag8:
            current.group = 8;
            break;
        case PackageMessage::Platform:
            // An empty body leaves the platform as it was; of a longer body only the first byte
            // counts.
            if (length != 0)
                current.platform = body[0];
            break;
        default:
            throw std::runtime_error("unsupported message type " + std::to_string(type));
        }
    }
    return entries;
}
