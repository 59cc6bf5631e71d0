/*
 * Unpacks a package held in memory into files, or only adds up the space they would take. Extract
 * and UnpackedBytes both go through ExtractFromMemory, which decodes chunk by chunk and feeds
 * ProcessOutBytes, a state machine that splits the output into messages wherever the chunks happen
 * to end. Header messages describe an entry through ProcessHeader; the data that follows goes to
 * ProcessData, which decides whether to open a file for it. Created and overwritten files are
 * tracked so that an error or a rollback can undo them.
 */
#include "InstallLib/WriteFilesFromLzmaStream.h"

#include <algorithm>
#include <cstring>

#include "foundation/CallNames.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "winsys/Kernel32Functions.h"
#include "winsys/Path.h"
#include "core/PackageEntryName.h"
#include "core/RunJournal.h"
#include "InstallLib/InstalledFile.h"
#include "InstallLib/LoadResourceData.h"
#include "InstallLib/LzmaStreamDecoder.h"
#include "InstallLib/RemoveCreatedFile.h"

namespace {
constexpr BYTE Platform32 = 0x01;
constexpr BYTE Platform64 = 0x02;
// Both bits are set, so an entry without a platform message matches either machine.
constexpr BYTE BothPlatforms = 0x03;

bool NativeMachineIs64Bit()
{
    SYSTEM_INFO info{};
    // The native query is needed because GetSystemInfo describes the emulated 32-bit processor to
    // a process under WOW64.
    Ravix::Kernel32::GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

std::wstring FailureText(std::wstring_view start, const std::wstring& path, const SystemError& error)
{
    return std::wstring(start) + path + std::wstring(WriteFilesFromLzmaStreamText::FailureSeparator) +
           std::wstring(error.Description());
}
} // namespace

WriteFilesFromLzmaStream::~WriteFilesFromLzmaStream()
{
    output.Close();
    if (RollbackDue(true))
        RemoveCreatedFiles();
}

void WriteFilesFromLzmaStream::Commit()
{
    OperationWithRollback::Commit();
    overwritten.Discard();
}

void WriteFilesFromLzmaStream::Extract(const InstallTargets& extractTargets, DWORD groups)
{
    const ResourceData package = LoadResourceData(MAKEINTRESOURCEW(PackageResourceId), PackageResourceType);
    const ResourceData record = LoadResourceData(MAKEINTRESOURCEW(PackageIntegrity::ResourceId), PackageResourceType);
    const std::optional<PackageIntegrity> integrity = PackageIntegrity::FromRecord(record.address, record.size);
    // Checked before unpacking starts, so a damaged record leaves the disk untouched.
    if (!integrity)
        throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::RecordDamaged));
    ExtractFromMemory(package.address, package.size, extractTargets, groups, &*integrity);
}

// Runs the normal decoding in a separate object, so the sum follows the same platform and group
// selection as Extract.
ULONGLONG WriteFilesFromLzmaStream::UnpackedBytes(DWORD groups, DWORD clusterBytes)
{
    const ResourceData package = LoadResourceData(MAKEINTRESOURCEW(PackageResourceId), PackageResourceType);
    RunJournal noJournal = RunJournal::Unrecorded();
    WriteFilesFromLzmaStream measure(noJournal);
    // A cluster size of 0 becomes 1, which gives exact byte sums. A nonzero measureCluster is also
    // what makes ProcessData count instead of opening files.
    measure.measureCluster = clusterBytes == 0 ? 1 : clusterBytes;
    // Measuring opens no file: nothing is announced or recorded, whatever the groups.
    measure.ExtractFromMemory(package.address, package.size, InstallTargets{}, groups);
    // Commits the temporary object, so that its destruction is not taken for a rollback.
    measure.Commit();
    return measure.measuredBytes;
}

void WriteFilesFromLzmaStream::CheckIntegrity(const BYTE* stream, size_t size, const PackageIntegrity& integrity) const
{
    // The digest covers the packed stream as a whole, so it can be compared even when unpacking
    // stopped early.
    if (Sha256::Of(stream, size) != integrity.streamDigest)
        throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::DigestMismatch));
    // After an early stop the remaining entries were never seen, so their count would prove
    // nothing.
    if (!stopRequested && entryCount != integrity.entryCount)
        throw InstallError(
            std::wstring(WriteFilesFromLzmaStreamText::EntryCountMismatch) + std::to_wstring(entryCount) +
            std::wstring(WriteFilesFromLzmaStreamText::EntryCountExpected) + std::to_wstring(integrity.entryCount));
}

void WriteFilesFromLzmaStream::ExtractFromMemory(const BYTE* stream, size_t size, const InstallTargets& extractTargets,
                                                 DWORD groups, const PackageIntegrity* integrity)
{
    try
    {
        LzmaStreamDecoder decoder(stream, size);
        std::unique_ptr<BYTE[]> chunk(new BYTE[DecodeChunkSize]);
        BeginContainer(extractTargets, groups);
        while (decoder.RemainingOutput() != 0 && !stopRequested)
        {
            const size_t produced = decoder.Decode(chunk.get(), DecodeChunkSize);
            ProcessOutBytes(chunk.get(), produced);
        }
        EndContainer();
        if (integrity)
            CheckIntegrity(stream, size, *integrity);
    }
    catch (const WException&)
    {
        // Undone here and not left to the destructor, so the files also go when the caller catches
        // the exception and keeps the object.
        RemoveCreatedFiles();
        throw;
    }
}

// Puts the state machine back to its start. createdFiles is not cleared, so files from an earlier
// extraction with the same object stay subject to rollback.
void WriteFilesFromLzmaStream::BeginContainer(const InstallTargets& extractTargets, DWORD groups)
{
    // Asked once: under WOW64 the question goes to the system each time.
    machinePlatform = NativeMachineIs64Bit() ? Platform64 : Platform32;
    headerBuffer.reset(new BYTE[MaxHeaderSize]);
    headerFill = 0;
    state = 0;
    phase = Phase::None;
    stopRequested = false;
    compareWhenWritten = false;
    completedGroups = 0;
    entryCount = 0;
    bytesWritten = 0;
    requestedGroups = groups;
    targets = extractTargets;
}

void WriteFilesFromLzmaStream::EndContainer()
{
    output.Close();
    headerBuffer.reset();
    // States 2 and 3 with nothing expected mean a message with an empty body, of which no byte is
    // outstanding.
    const bool betweenMessages = state == 0 || ((state == 2 || state == 3) && expected == 0);
    if (!stopRequested && !betweenMessages)
        throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::MessageCutOff));
}

// A message is a type byte, a 4-byte big-endian length and that many body bytes. State 0 reads the
// type, 1 the length, 2 gathers a header body and 3 passes data on. Progress is kept in members,
// so a message may be split anywhere between two calls.
void WriteFilesFromLzmaStream::ProcessOutBytes(const BYTE* bytes, size_t count)
{
    while (count != 0 && !stopRequested)
    {
        switch (state)
        {
        case 0:
            messageType = *bytes++;
            --count;
            length = 0;
            expected = 4;
            state = 1;
            break;
        case 1:
            // The bytes 00 00 01 2C give 0, 0, 1 and then 1 * 256 + 44 = 300.
            length = (length << 8) | *bytes++;
            --count;
            if (--expected != 0)
                break;
            // Data is passed on in pieces without going through headerBuffer, so the header limit
            // below does not apply to it.
            if (messageType == PackageMessageType::Data)
            {
                expected = length;
                state = 3;
                break;
            }
            // Must come before state 2, which copies up to length bytes into headerBuffer without
            // a check of its own.
            if (length > MaxHeaderSize)
                throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::HeaderTooLong) + std::to_wstring(length) +
                                   std::wstring(WriteFilesFromLzmaStreamText::HeaderMaximum) +
                                   std::to_wstring(MaxHeaderSize));
            headerFill = 0;
            expected = length;
            state = 2;
            break;
        case 2: {
            // With 300 bytes expected and 100 at hand, this takes 100 and leaves 200 for the next
            // call.
            const DWORD take = static_cast<DWORD>(std::min<size_t>(count, expected));
            std::memcpy(headerBuffer.get() + headerFill, bytes, take);
            headerFill += take;
            bytes += take;
            count -= take;
            expected -= take;
            if (expected == 0)
            {
                ProcessHeader(messageType, headerBuffer.get(), length);
                state = 0;
            }
            break;
        }
        case 3: {
            const DWORD take = static_cast<DWORD>(std::min<size_t>(count, expected));
            ProcessData(bytes, take);
            bytes += take;
            count -= take;
            expected -= take;
            if (expected == 0)
            {
                state = 0;
                // An entry that was not selected has no open file, so it does not mark its group
                // as completed.
                if (output.IsOpen())
                    completedGroups |= entryGroup;
                if (compareWhenWritten)
                {
                    compareWhenWritten = false;
                    // The file is closed before it is compared with the one it replaced.
                    output.Close();
                    ConfirmOverwriteUnlessIdentical(entryPath, overwritten);
                }
                // Outside installation mode one finished entry per requested group is enough. For
                // requestedGroups 5, finishing group 1 gives 1 and finishing group 4 gives 5,
                // which ends the unpacking.
                if (!InstallationModeOn() && completedGroups == requestedGroups)
                    stopRequested = true;
            }
            break;
        }
        default:
            throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::InvalidState));
        }
    }
}

void WriteFilesFromLzmaStream::ProcessHeader(BYTE type, const BYTE* body, DWORD bodyLength)
{
    // The first header after data starts a new entry: the previous file is closed, and group and
    // platform return to their defaults. entryName is left as it is, so a new entry without a name
    // message keeps the old name.
    if (phase != Phase::Header)
    {
        output.Close();
        keeping = false;
        phase = Phase::Header;
        entryGroup = InstallationMode;
        entryPlatform = BothPlatforms;
    }
    switch (type)
    {
    case PackageMessageType::Name:
        entryName = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(body), bodyLength));
        // The name is later joined to targetDir, so an unacceptable one has to be refused before
        // it can become a path.
        if (!IsSafePackageEntryName(std::wstring_view(entryName)))
            throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::UnsafeName) + entryName +
                               std::wstring(WriteFilesFromLzmaStreamText::UnsafeNameEnd));
        break;
    case PackageMessageType::Group1:
    case PackageMessageType::Group2:
    case PackageMessageType::Group4:
    case PackageMessageType::Group8:
        // The distance from Group1 selects the bit: a type one above it gives 2, three above gives
        // 8.
        entryGroup = DWORD(1) << (type - PackageMessageType::Group1);
        break;
    case PackageMessageType::Platform:
        // An empty body leaves entryPlatform unchanged.
        if (bodyLength != 0)
            entryPlatform = body[0];
        break;
    default:
        throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::UnsupportedType) + std::to_wstring(type));
    }
}

// Groups 1, 2 and 4 go to the caller's fixed path when one was given. Any other group, or an empty
// fixed path, falls back to the entry name below targetDir, and only then is a name required.
std::wstring WriteFilesFromLzmaStream::EntryPath() const
{
    const std::wstring* fixedPath = nullptr;
    switch (entryGroup)
    {
    case 1:
        fixedPath = &targets.group1Path;
        break;
    case 2:
        fixedPath = &targets.group2Path;
        break;
    case 4:
        fixedPath = &targets.group4Path;
        break;
    }
    if (fixedPath && !fixedPath->empty())
        return *fixedPath;
    if (entryName.empty())
        throw InstallError(std::wstring(WriteFilesFromLzmaStreamText::NoName));
    return JoinPath(targets.targetDir, entryName);
}

void WriteFilesFromLzmaStream::ProcessData(const BYTE* bytes, size_t count)
{
    // Only the first data after a header settles what happens to the entry. It is counted even
    // when not selected, because CheckIntegrity compares entryCount with the number for the whole
    // package.
    if (phase != Phase::Data)
    {
        phase = Phase::Data;
        ++entryCount;
        // Platform 0x01 on a 64-bit machine gives 0x01 & 0x02 = 0 and is skipped; 0x03 & 0x02 =
        // 0x02 passes.
        const bool selected = (entryPlatform & machinePlatform) != 0 && (entryGroup & requestedGroups) != 0;
        // Sizes are rounded up to whole clusters: 5000 bytes in clusters of 4096 give (5000 +
        // 4095) / 4096 = 2, so 8192 is added. Widening length first keeps the sum from overflowing
        // 32 bits.
        if (selected && measureCluster != 0)
            measuredBytes += (static_cast<ULONGLONG>(length) + measureCluster - 1) / measureCluster * measureCluster;
        else if (selected)
            OpenEntryFile(EntryPath());
    }
    // Entries that are not selected or only measured have no open file; their bytes are passed
    // over.
    if (!output.IsOpen())
        return;
    if (const DWORD code = output.Write(bytes, count))
    {
        const SystemError error(WriteFileCall, code);
        if (InstallationModeOn())
            FailWritingInstalledFile(entryPath, error);
        throw InstallError(FailureText(WriteFilesFromLzmaStreamText::WritingFailed, entryPath, error));
    }
    bytesWritten += count;
    if (keeping)
        keptBytes.insert(keptBytes.end(), bytes, bytes + count);
}

void WriteFilesFromLzmaStream::OpenEntryFile(const std::wstring& path)
{
    entryPath = path;
    // An entry without its own name rewrites the file of the entry before it, which is this operation's own.
    const bool ownFile = std::find(createdFiles.begin(), createdFiles.end(), entryPath) != createdFiles.end();
    // An own file is passed with nullptr instead of overwritten, since it is not something a
    // rollback should bring back.
    if (InstallationModeOn())
        compareWhenWritten = PrepareInstalledFile(journal, entryPath, ownFile ? nullptr : &overwritten, length);
    if (const DWORD code = output.Create(entryPath))
    {
        const SystemError error(CreateFileCall, code);
        if (InstallationModeOn())
            FailCreatingInstalledFile(entryPath, error);
        throw InstallError(FailureText(WriteFilesFromLzmaStreamText::CreatingFailed, entryPath, error));
    }
    // Recorded only after Create has succeeded, so RemoveCreatedFiles leaves alone a file that
    // could not be created, and only once per path.
    if (!ownFile)
        createdFiles.push_back(entryPath);
    // Compared without regard to case, as Windows treats file names.
    keeping = !keepName.empty() && _wcsicmp(entryPath.c_str(), JoinPath(targets.targetDir, keepName).c_str()) == 0;
    // A file written again starts afresh, so keptBytes does not mix old and new contents.
    if (keeping)
        keptBytes.clear();
}

void WriteFilesFromLzmaStream::RemoveCreatedFiles() noexcept
{
    // A file still open for writing could not be deleted.
    output.Close();
    for (auto path = createdFiles.rbegin(); path != createdFiles.rend(); ++path)
        RemoveCreatedFile(*path);
    // Cleared so that a second call, such as the destructor's after a failed extraction, does not
    // delete the files restored below.
    createdFiles.clear();
    // Comes last, because the new files must be gone before the old ones can return to the same
    // paths.
    overwritten.RestoreAll();
}
