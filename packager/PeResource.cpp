/*
 * Finds one resource in the raw bytes of an executable file without loading it through Windows.
 * The constructor validates the headers and locates the section table and the resource directory.
 * The lookup then descends three directory levels, type, identifier and language, and copies the
 * data found. Directory offsets count from the resource base, whereas the data's own address is an
 * RVA that must be mapped through the sections. Bad input ends in an exception.
 */
#include "PeResource.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr uint32_t ResourceDirectoryIndex = 2;
constexpr uint32_t SubdirectoryFlag = 0x80000000;
// This is the same bit as SubdirectoryFlag but in an entry's other field: there it marks a
// subdirectory, here a name given as a string.
constexpr uint32_t NameFlag = 0x80000000;

// Keeps a reference to the image rather than a copy, so the bytes must outlive the object and stay
// unchanged.
class PeImage
{
public:
    explicit PeImage(const Bytes& image) : image_(image)
    {
        // The DOS header is 0x40 bytes long and holds the offset of the PE header in its last
        // four, at 0x3C.
        Require(0, 0x40);
        if (image_[0] != 'M' || image_[1] != 'Z')
            throw std::runtime_error("not an executable image");
        const uint32_t peOffset = ReadLittleEndian32(&image_[0x3C]);
        // The 24 bytes are the 4-byte signature and the 20-byte file header.
        Require(peOffset, 24);
        if (ReadLittleEndian32(&image_[peOffset]) != 0x00004550)
            throw std::runtime_error("no PE signature");
        const uint16_t sectionCount = ReadLittleEndian16(&image_[peOffset + 6]);
        const uint16_t optionalSize = ReadLittleEndian16(&image_[peOffset + 20]);
        const uint32_t optional = peOffset + 24;
        Require(optional, optionalSize);
        const uint16_t magic = ReadLittleEndian16(&image_[optional]);
        // The data directories start later in PE32+ (magic 0x20B), whose optional header has wider
        // fields.
        const uint32_t directories = optional + (magic == 0x20B ? 112 : 96);
        // Each directory slot is 8 bytes, so reaching the end of slot 2 takes (2 + 1) * 8 = 24
        // bytes.
        Require(directories, (ResourceDirectoryIndex + 1) * 8);
        resourceRva_ = ReadLittleEndian32(&image_[directories + ResourceDirectoryIndex * 8]);
        sections_ = optional + optionalSize;
        sectionCount_ = sectionCount;
        // Section headers are 40 bytes each. Checking the whole table once lets FileOffset read it
        // without further checks.
        Require(sections_, sectionCount_ * 40u);
        if (resourceRva_ == 0)
            throw std::runtime_error("the image has no resources");
        // This must come after sections_ and sectionCount_ are set, since FileOffset searches
        // them.
        resourceBase_ = FileOffset(resourceRva_);
    }

    // Maps an address in the loaded image to a file position. With a section at address 0x2000 and
    // raw data at 0x600, 0x2010 becomes 0x600 + 0x10 = 0x610. The result may lie past the end of
    // the file, so users of it call Require before reading.
    uint32_t FileOffset(uint32_t rva) const
    {
        for (uint32_t i = 0; i < sectionCount_; ++i)
        {
            const uint32_t header = sections_ + i * 40;
            const uint32_t virtualSize = ReadLittleEndian32(&image_[header + 8]);
            const uint32_t virtualAddress = ReadLittleEndian32(&image_[header + 12]);
            const uint32_t rawSize = ReadLittleEndian32(&image_[header + 16]);
            const uint32_t rawPointer = ReadLittleEndian32(&image_[header + 20]);
            // Either size can be the larger one: raw data is padded to the file alignment, and
            // memory may extend beyond the raw data.
            const uint32_t extent = virtualSize > rawSize ? virtualSize : rawSize;
            if (rva >= virtualAddress && rva - virtualAddress < extent)
                return rawPointer + (rva - virtualAddress);
        }
        throw std::runtime_error("address outside every section");
    }

    // Offset of the entry's target (directory or data entry) below the resource base.
    uint32_t FindEntry(uint32_t directory, const std::u16string* name, uint16_t id, bool anyEntry) const
    {
        const uint32_t at = resourceBase_ + directory;
        Require(at, 16);
        // Named entries and integer entries are counted separately but stored in one run, so the
        // sum covers both.
        const uint32_t count = uint32_t(ReadLittleEndian16(&image_[at + 12])) + ReadLittleEndian16(&image_[at + 14]);
        Require(at + 16, count * 8);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t entry = at + 16 + i * 8;
            const uint32_t nameField = ReadLittleEndian32(&image_[entry]);
            const uint32_t target = ReadLittleEndian32(&image_[entry + 4]);
            // With anyEntry the first entry wins, whatever its identifier; an empty directory
            // still ends in the exception below.
            if (anyEntry || Matches(nameField, name, id))
                return target;
        }
        throw std::runtime_error("resource not found");
    }

    Bytes DataAt(uint32_t dataEntry) const
    {
        const uint32_t at = resourceBase_ + dataEntry;
        Require(at, 16);
        // The data entry holds an RVA, not an offset from the resource base, hence the mapping.
        const uint32_t offset = FileOffset(ReadLittleEndian32(&image_[at]));
        const uint32_t size = ReadLittleEndian32(&image_[at + 4]);
        Require(offset, size);
        return Bytes(image_.begin() + offset, image_.begin() + offset + size);
    }

private:
    bool Matches(uint32_t nameField, const std::u16string* name, uint16_t id) const
    {
        // A null name selects matching by integer identifier.
        if (!name)
            return (nameField & NameFlag) == 0 && nameField == id;
        if ((nameField & NameFlag) == 0)
            return false;
        // The low 31 bits give the string's offset from the resource base. It is a 16-bit
        // character count followed by UTF-16 units, and the comparison is case-sensitive.
        const uint32_t at = resourceBase_ + (nameField & ~NameFlag);
        Require(at, 2);
        const uint16_t length = ReadLittleEndian16(&image_[at]);
        Require(at + 2, length * 2u);
        std::u16string text;
        for (uint16_t i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(ReadLittleEndian16(&image_[at + 2 + i * 2])));
        return text == *name;
    }

    void Require(size_t offset, size_t length) const
    {
        // The offset is tested first so that the subtraction cannot wrap below zero.
        if (offset > image_.size() || image_.size() - offset < length)
            throw std::runtime_error("truncated executable image");
    }

    const Bytes& image_;
    uint32_t resourceRva_ = 0;
    uint32_t resourceBase_ = 0;
    uint32_t sections_ = 0;
    uint32_t sectionCount_ = 0;
};

} // namespace

uint16_t ParseResourceNumber(const std::string& text)
{
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // The empty text needs its own test, because strtoul leaves end at the terminator there just
    // as after a valid number. Values too large for unsigned long come back as its maximum and
    // fail the range check.
    if (text.empty() || *end != '\0' || number > 0xFFFF)
        throw std::runtime_error("invalid resource number '" + text + "'");
    return static_cast<uint16_t>(number);
}

Bytes ReadPeResource(const Bytes& image, const std::string& type, uint16_t id)
{
    const PeImage pe(image);
    uint32_t types = 0;
    if (!type.empty() && type[0] == '#')
    {
        types = pe.FindEntry(0, nullptr, ParseResourceNumber(type.substr(1)), false);
    }
    else
    {
        std::u16string typeName;
        // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (char c : type)
            typeName.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        types = pe.FindEntry(0, &typeName, 0, false);
    }
    // The type and identifier levels must lead to subdirectories; only the language level may lead
    // to a data entry.
    if ((types & SubdirectoryFlag) == 0)
        throw std::runtime_error("malformed resource directory");
    const uint32_t ids = pe.FindEntry(types & ~SubdirectoryFlag, nullptr, id, false);
    if ((ids & SubdirectoryFlag) == 0)
        throw std::runtime_error("malformed resource directory");
    const uint32_t language = pe.FindEntry(ids & ~SubdirectoryFlag, nullptr, 0, true);
    if (language & SubdirectoryFlag)
        throw std::runtime_error("malformed resource directory");
    return pe.DataAt(language);
}
