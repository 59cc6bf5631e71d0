#pragma once
// Installation operation: the package's files, unpacked from the LZMA-compressed container in the
// executable's resource "BINARY"/130 while it is decoded.
//
// The container is a sequence of messages: a type byte, a 4-byte big-endian body length, the body.
// Header messages (name, group tag, platform) describe an entry; data messages carry its content.
#include <windows.h>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PackageIntegrity.h"
#include "InstallLib/InstallTargets.h"
#include "InstallLib/OperationWithRollback.h"
#include "InstallLib/OutputFile.h"
#include "InstallLib/OverwrittenFiles.h"

class RunJournal;

namespace WriteFilesFromLzmaStreamText {
inline constexpr std::wstring_view HeaderTooLong =
    L"WriteFilesFromLzmaStream::ProcessOutBytes(): unsupported header message size ";
inline constexpr std::wstring_view HeaderMaximum = L", maximum: ";
inline constexpr std::wstring_view InvalidState = L"WriteFilesFromLzmaStream::ProcessOutBytes() - invalid state";
inline constexpr std::wstring_view UnsupportedType =
    L"WriteFilesFromLzmaStream::ProcessHeader() - unsupported header message type ";
inline constexpr std::wstring_view NoName = L"WriteFilesFromLzmaStream::ProcessData() - file to write has no name";
inline constexpr std::wstring_view CreatingFailed = L"Error creating target installation file '";
inline constexpr std::wstring_view WritingFailed = L"Error writing to target installation file '";
inline constexpr std::wstring_view FailureSeparator = L"' - ";
inline constexpr std::wstring_view UnsafeName =
    L"WriteFilesFromLzmaStream::ProcessHeader() - unsafe file name in the package: '";
inline constexpr std::wstring_view UnsafeNameEnd = L"'";
inline constexpr std::wstring_view MessageCutOff = L"WriteFilesFromLzmaStream: the package data ends inside a message";
inline constexpr std::wstring_view RecordDamaged = L"WriteFilesFromLzmaStream: the package integrity record is damaged";
inline constexpr std::wstring_view DigestMismatch =
    L"WriteFilesFromLzmaStream: the package is damaged (its SHA-256 does not match its integrity record)";
inline constexpr std::wstring_view EntryCountMismatch = L"WriteFilesFromLzmaStream: the package holds ";
inline constexpr std::wstring_view EntryCountExpected = L" entries, its integrity record ";
} // namespace WriteFilesFromLzmaStreamText

namespace PackageMessageType {
constexpr BYTE Name = 1;
constexpr BYTE Group1 = 2;
constexpr BYTE Group2 = 3;
constexpr BYTE Group4 = 4;
constexpr BYTE Group8 = 5;
constexpr BYTE Platform = 100;
constexpr BYTE Data = 101;
} // namespace PackageMessageType

class WriteFilesFromLzmaStream : public OperationWithRollback
{
public:
    // Group bit that also selects installation mode: progress lines, overwrite confirmation, uninstall
    // commands, and file errors that end the run.
    static constexpr DWORD InstallationMode = 16;
    static constexpr DWORD AllGroups = 0x1F;
    static constexpr size_t MaxHeaderSize = 4096;
    static constexpr size_t DecodeChunkSize = 0x20000;
    static constexpr WORD PackageResourceId = 130;
    static constexpr const wchar_t* PackageResourceType = L"BINARY";

    // Nothing on disk yet; Extract makes the change. In installation mode each file is journalled before it
    // is written (RunJournal::Unrecorded outside an installation run).
    explicit WriteFilesFromLzmaStream(RunJournal& journal) : journal(journal), overwritten(journal) {}
    // Unless committed or -noRollback, removes every file it created, newest first, and puts back the files
    // it overwrote.
    ~WriteFilesFromLzmaStream();

    // Keeps the files; the ones they overwrote are deleted.
    void Commit() override;

    // Unpacks the package resource: the entries of the requested groups for this machine's platform.
    // Raises InstallError for format and decoding errors, a message cut off by the end of the data, an entry
    // name that is not a relative path below the target, and a package that does not match its integrity
    // record (resource "BINARY"/131), having removed the files it wrote; in installation mode a file error
    // ends the run (109), outside it raises InstallError.
    void Extract(const InstallTargets& targets, DWORD requestedGroups);
    // The same for a stream in memory; the integrity check only when a record is given. The entry count is
    // compared only when the whole container was decoded.
    void ExtractFromMemory(const BYTE* stream, size_t size, const InstallTargets& targets, DWORD requestedGroups,
                           const PackageIntegrity* integrity = nullptr);

    // The disk space the entries of the requested groups for this machine's platform take: each file's
    // size rounded up to whole clusters of clusterBytes. Writes nothing; raises InstallError as Extract.
    static ULONGLONG UnpackedBytes(DWORD requestedGroups, DWORD clusterBytes);

    // The container parser on its own, fed with decoded bytes in pieces of any size.
    void BeginContainer(const InstallTargets& targets, DWORD requestedGroups);
    void ProcessOutBytes(const BYTE* bytes, size_t count);
    // Raises InstallError when the data ended inside a message (a zero-length one excepted).
    void EndContainer();
    // True once every requested group has been written, outside installation mode.
    bool StopRequested() const { return stopRequested; }

    // Keeps a copy of the decoded bytes written for the entry of this name in the target folder (before
    // Extract). After a successful Extract they are the bytes the package's integrity record vouches for.
    void KeepEntry(std::wstring_view name) { keepName = name; }
    const std::vector<BYTE>& KeptEntry() const { return keptBytes; }

    // Full paths of the files created, oldest first.
    const std::vector<std::wstring>& CreatedFiles() const { return createdFiles; }
    // Entries whose data began, written or skipped.
    DWORD EntryCount() const { return entryCount; }
    // Bytes written into the files created.
    unsigned long long BytesWritten() const { return bytesWritten; }

private:
    enum class Phase
    {
        None,
        Header,
        Data
    };

    void ProcessHeader(BYTE type, const BYTE* body, DWORD length);
    void ProcessData(const BYTE* bytes, size_t count);
    void OpenEntryFile(const std::wstring& path);
    bool InstallationModeOn() const { return (requestedGroups & InstallationMode) != 0; }
    std::wstring EntryPath() const;
    void RemoveCreatedFiles() noexcept;
    void CheckIntegrity(const BYTE* stream, size_t size, const PackageIntegrity& integrity) const;

    RunJournal& journal;
    std::vector<std::wstring> createdFiles;
    OverwrittenFiles overwritten;

    int state = 0;
    BYTE messageType = 0;
    DWORD length = 0;
    DWORD expected = 0;
    std::unique_ptr<BYTE[]> headerBuffer;
    DWORD headerFill = 0;

    std::wstring entryName;
    DWORD entryGroup = InstallationMode;
    BYTE entryPlatform = 3;
    BYTE machinePlatform = 0; // this machine's platform bit, found when the container begins
    std::wstring entryPath;
    // The entry's file replaced a file of its size, to be compared once the entry is complete.
    bool compareWhenWritten = false;
    OutputFile output;
    std::wstring keepName;
    bool keeping = false;
    std::vector<BYTE> keptBytes;
    Phase phase = Phase::None;

    DWORD requestedGroups = 0;
    DWORD completedGroups = 0;
    bool stopRequested = false;
    DWORD entryCount = 0;
    unsigned long long bytesWritten = 0;
    InstallTargets targets;
    // Measuring instead of writing (UnpackedBytes): the cluster size, and the bytes counted.
    DWORD measureCluster = 0;
    ULONGLONG measuredBytes = 0;
};
