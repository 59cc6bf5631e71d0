// Times the package extraction against a plain decode of the same stream, and reports peak memory.
//   bench_extraction extract STREAM DIR     Extract everything (installation mode) into DIR, with the run
//                                           journal written as an installation writes it
//   bench_extraction floor STREAM DIR       the same files created and written, outside installation mode: no
//                                           guarded edit (overwrite check, uninstall command, journal entry)
//                                           and no pending-deletion check
//   bench_extraction group1 STREAM DIR      only group 1, with the early stop
//   bench_extraction decode STREAM FILE     the whole stream decoded into one file, the same decoder and chunks
//   bench_extraction idle STREAM            the stream read, nothing decoded
//   bench_extraction pending COUNT          "PendingFileRenameOperations" := COUNT deletions of other files
//                                           (0: the value removed), the state the extraction then meets
// Prints one line "bench: <mode> seconds=<s> peak_private=<bytes> peak_working_set=<bytes>" on standard error:
// the highest private (pagefile-backed) and working-set sizes the process reached.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/RunJournal.h"
#include "InstallLib/LzmaStreamDecoder.h"
#include "InstallLib/OutputFile.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"

namespace {

std::vector<BYTE> ReadWhole(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the stream");
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read != bytes.size())
        throw std::runtime_error("cannot read the stream");
    return bytes;
}

void PlainDecode(const std::vector<BYTE>& stream, const std::wstring& path)
{
    LzmaStreamDecoder decoder(stream.data(), stream.size());
    std::unique_ptr<BYTE[]> chunk(new BYTE[WriteFilesFromLzmaStream::DecodeChunkSize]);
    OutputFile output;
    if (output.Create(path) != 0)
        throw std::runtime_error("cannot create the output file");
    while (decoder.RemainingOutput() != 0)
    {
        const size_t produced = decoder.Decode(chunk.get(), WriteFilesFromLzmaStream::DecodeChunkSize);
        if (output.Write(chunk.get(), produced) != 0)
            throw std::runtime_error("cannot write the output file");
    }
}

// The journal an installation of this benchmark's own site keeps while it runs.
constexpr wchar_t JournalServiceName[] = L"TnSshServer-Benchmark";

void Extract(RunJournal& journal, const std::vector<BYTE>& stream, const std::wstring& dir, DWORD groups)
{
    // The run makes the product package's one folder before it unpacks.
    CreateDirectoryW(JoinPath(dir, PackageFileName::TermInfoDir).c_str(), nullptr);
    WriteFilesFromLzmaStream operation(journal);
    operation.ExtractFromMemory(stream.data(), stream.size(), InstallTargets{dir, {}, {}, {}}, groups);
    operation.Commit();
}

struct MemoryPeaks
{
    SIZE_T privateBytes = 0;
    SIZE_T workingSet = 0;
};

MemoryPeaks ReadMemoryPeaks()
{
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return {std::max(memory.PeakPagefileUsage, memory.PagefileUsage),
            std::max(memory.PeakWorkingSetSize, memory.WorkingSetSize)};
}

// Wine answers PeakPagefileUsage with the current figure, so the peak is also taken by sampling it
// while the work runs.
class MemoryPeakSampler
{
public:
    MemoryPeakSampler() : thread_(CreateThread(nullptr, 0, &MemoryPeakSampler::Sample, this, 0, nullptr)) {}
    ~MemoryPeakSampler() { Stop(); }
    MemoryPeakSampler(const MemoryPeakSampler&) = delete;
    MemoryPeakSampler& operator=(const MemoryPeakSampler&) = delete;

    MemoryPeaks Stop()
    {
        if (thread_)
        {
            stop_ = true;
            WaitForSingleObject(thread_.get(), INFINITE);
            thread_.reset();
            Take();
        }
        return peaks_;
    }

private:
    static constexpr DWORD IntervalMs = 2;

    static DWORD WINAPI Sample(void* self)
    {
        auto& sampler = *static_cast<MemoryPeakSampler*>(self);
        while (!sampler.stop_)
        {
            sampler.Take();
            Sleep(IntervalMs);
        }
        return 0;
    }
    void Take()
    {
        const MemoryPeaks now = ReadMemoryPeaks();
        peaks_.privateBytes = std::max(peaks_.privateBytes, now.privateBytes);
        peaks_.workingSet = std::max(peaks_.workingSet, now.workingSet);
    }

    std::atomic<bool> stop_{false};
    MemoryPeaks peaks_;
    Ravix::UniqueHandle thread_;
};

int SetPendingDeletions(unsigned count)
{
    const wchar_t* const key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const wchar_t* const name = L"PendingFileRenameOperations";
    if (count == 0)
    {
        const LONG status = RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, name);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : 1;
    }
    std::wstring data;
    for (unsigned i = 0; i < count; ++i)
        data += L"\\??\\C:\\bench-other\\pending-" + std::to_wstring(i) + L".dll" + L'\0' + L'\0';
    data += L'\0';
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_MULTI_SZ, data.data(),
                           DWORD(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS
               ? 0
               : 1;
}

int Run(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring mode = argv[1];
    if (mode == L"pending")
        return SetPendingDeletions(unsigned(std::wcstoul(argv[2], nullptr, 10)));
    InstallerState().interactive = false;
    const std::vector<BYTE> stream = ReadWhole(argv[2]);

    MemoryPeakSampler sampler;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (mode == L"extract" && argc == 4)
    {
        RunJournal journal(JournalServiceName, false);
        Extract(journal, stream, argv[3], WriteFilesFromLzmaStream::AllGroups);
    }
    else if (mode == L"floor" && argc == 4)
    {
        RunJournal noJournal = RunJournal::Unrecorded();
        Extract(noJournal, stream, argv[3],
                WriteFilesFromLzmaStream::AllGroups & ~WriteFilesFromLzmaStream::InstallationMode);
    }
    else if (mode == L"group1" && argc == 4)
    {
        RunJournal noJournal = RunJournal::Unrecorded();
        Extract(noJournal, stream, argv[3], 1);
    }
    else if (mode == L"decode" && argc == 4)
        PlainDecode(stream, argv[3]);
    else if (mode != L"idle")
        return 2;
    QueryPerformanceCounter(&end);

    const MemoryPeaks peaks = sampler.Stop();
    std::fprintf(stderr, "bench: %ls seconds=%.3f peak_private=%lu peak_working_set=%lu\n", mode.c_str(),
                 double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                 static_cast<unsigned long>(peaks.privateBytes), static_cast<unsigned long>(peaks.workingSet));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    try
    {
        return Run(argc, argv);
    }
    catch (const WException& e)
    {
        std::fprintf(stderr, "bench: failed: %s\n", e.what());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench: failed: %s\n", e.what());
    }
    return 1;
}
