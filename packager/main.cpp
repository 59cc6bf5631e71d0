// tn-packager: builds the installer's package stream and reads it back.
//   tn-packager build MANIFEST OUTPUT         container of the manifest's entries, LZMA-compressed to OUTPUT,
//                                             and its integrity record to OUTPUT.integrity
//   tn-packager list STREAM                   header of an LZMA stream, then its entries
//   tn-packager list-container CONTAINER      entries of an uncompressed container
//   tn-packager resource EXE TYPE ID OUTPUT   copies a resource of a Windows executable to OUTPUT
//                                             (TYPE a name such as BINARY, or #N for an integer type)
// Entries are listed one a line: name, group, platform, size, separated by tabs.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PackageIntegrity.h"
#include "ContainerReader.h"
#include "ContainerWriter.h"
#include "LzmaAlone.h"
#include "PackageManifest.h"
#include "PeResource.h"

namespace {

constexpr const char* Usage = "usage: tn-packager build MANIFEST OUTPUT\n"
                              "       tn-packager list STREAM\n"
                              "       tn-packager list-container CONTAINER\n"
                              "       tn-packager resource EXE TYPE ID OUTPUT\n";

// The uncompressed container is kept beside the stream, so that an unchanged package is not compressed again.
std::string ContainerPathFor(const std::string& output)
{
    return output + ".container";
}

// The integrity record lies beside the stream: the installer carries it as a resource of its own.
std::string IntegrityPathFor(const std::string& output)
{
    return output + ".integrity";
}

// A stream made by an earlier rule for the dictionary is made again.
bool HasDictionaryFor(const std::string& streamPath, const Bytes& container)
{
    const Bytes stream = ReadWholeFile(streamPath);
    return stream.size() >= LzmaAloneHeaderSize &&
           ReadLzmaAloneHeader(stream).dictionarySize == DictionarySizeFor(container.size());
}

int Build(const std::string& manifest, const std::string& output)
{
    const std::vector<PackageEntry> entries = ReadPackageManifest(manifest);
    const Bytes container = WriteContainer(entries);
    const std::string containerPath = ContainerPathFor(output);
    if (!FileHasContent(containerPath, container) || !IsNonEmptyFile(output) || !HasDictionaryFor(output, container))
    {
        WriteWholeFile(output, CompressLzmaAlone(container));
        WriteWholeFile(containerPath, container);
    }
    const Bytes stream = ReadWholeFile(output);
    const Bytes record =
        PackageIntegrity::Of(stream.data(), stream.size(), static_cast<uint32_t>(entries.size())).Record();
    if (!FileHasContent(IntegrityPathFor(output), record))
        WriteWholeFile(IntegrityPathFor(output), record);
    return 0;
}

void PrintEntries(const std::vector<ListedEntry>& entries)
{
    for (const ListedEntry& entry : entries)
        std::printf("%s\t%u\t%s\t%llu\n", entry.name.c_str(), entry.group, PlatformText(entry.platform).c_str(),
                    static_cast<unsigned long long>(entry.size));
}

int List(const std::string& streamPath)
{
    const Bytes stream = ReadWholeFile(streamPath);
    const LzmaAloneHeader header = ReadLzmaAloneHeader(stream);
    std::printf("properties 0x%02X dictionary %u size %llu\n", header.properties, header.dictionarySize,
                static_cast<unsigned long long>(header.decompressedSize));
    PrintEntries(ReadContainer(DecompressLzmaAlone(stream)));
    return 0;
}

int ListContainer(const std::string& containerPath)
{
    PrintEntries(ReadContainer(ReadWholeFile(containerPath)));
    return 0;
}

int CopyResource(const std::string& exe, const std::string& type, const std::string& id, const std::string& output)
{
    WriteWholeFile(output, ReadPeResource(ReadWholeFile(exe), type, ParseResourceNumber(id)));
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() == 3 && args[0] == "build")
        return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 2 && args[0] == "list-container")
        return ListContainer(args[1]);
    if (args.size() == 5 && args[0] == "resource")
        return CopyResource(args[1], args[2], args[3], args[4]);
    std::fputs(Usage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "tn-packager: %s\n", e.what());
        return 1;
    }
}
