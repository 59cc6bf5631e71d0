// Times the package extraction against a plain decode of the same stream, and reports peak memory.
//   bench_extraction extract STREAM DIR     Extract everything (installation mode) into DIR, with the run
//                                           journal written as an installation writes it
//   bench_extraction floor STREAM DIR       the same files created and written from the same decoder and chunks
//                                           by a plain walk of the container: no progress line, overwrite check,
//                                           uninstall command, journal entry or pending-deletion check
//   bench_extraction group1 STREAM DIR      only group 1, with the early stop
//   bench_extraction decode STREAM FILE     the whole stream decoded into one file, the same decoder and chunks
//   bench_extraction idle STREAM            the stream read, nothing decoded
//   bench_extraction pending COUNT          "PendingFileRenameOperations" := COUNT deletions of other files
//                                           (0: the value removed), the state the extraction then meets
//   bench_extraction steps STREAM DIR       each step installation mode adds to a new file, timed on its own over
//                                           the paths of the stream's files in DIR, removed first (one line
//                                           "bench: step <name> ..." a step)
// Prints one line "bench: <mode> seconds=<s> peak_private=<bytes> peak_working_set=<bytes>" on standard error:
// the highest private (pagefile-backed) and working-set sizes the process reached.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/RunJournal.h"
#include "core/UninstallCommands.h"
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

// The files of this machine's platform written as they are decoded, by a walk of the container that checks
// nothing: each entry's data into a new file named by its name message.
class FloorWriter
{
public:
    explicit FloorWriter(const std::wstring& dir) : dir(dir)
    {
        SYSTEM_INFO info{};
        GetNativeSystemInfo(&info);
        machinePlatform = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? 2 : 1;
    }

    const std::vector<std::wstring>& Created() const { return created; }

    void Feed(const BYTE* bytes, size_t count)
    {
        while (count != 0)
        {
            if (lengthBytes < 5)
            {
                (lengthBytes == 0 ? type : header[lengthBytes - 1]) = *bytes++;
                --count;
                if (++lengthBytes == 5)
                    Begin();
                continue;
            }
            const size_t take = std::min<size_t>(count, remaining);
            if (type == PackageMessageType::Data)
                Write(bytes, take);
            else
                body.insert(body.end(), bytes, bytes + take);
            bytes += take;
            count -= take;
            remaining -= take;
            if (remaining == 0)
                End();
        }
    }

private:
    void Begin()
    {
        remaining = DWORD(header[0]) << 24 | DWORD(header[1]) << 16 | DWORD(header[2]) << 8 | header[3];
        body.clear();
        if (type == PackageMessageType::Data && (platform & machinePlatform) != 0)
        {
            created.push_back(JoinPath(dir, name));
            if (output.Create(created.back()) != 0)
                throw std::runtime_error("cannot create a file");
        }
        if (remaining == 0)
            End();
    }
    void Write(const BYTE* bytes, size_t count)
    {
        if (output.IsOpen() && output.Write(bytes, count) != 0)
            throw std::runtime_error("cannot write a file");
    }
    void End()
    {
        lengthBytes = 0;
        if (type == PackageMessageType::Data)
        {
            output.Close();
            platform = 3;
        }
        else if (type == PackageMessageType::Name)
            name = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        else if (type == PackageMessageType::Platform && !body.empty())
            platform = body[0];
    }

    std::wstring dir, name;
    BYTE machinePlatform = 1, platform = 3, type = 0, header[4]{};
    unsigned lengthBytes = 0;
    DWORD remaining = 0;
    std::vector<BYTE> body;
    std::vector<std::wstring> created;
    OutputFile output;
};

// Returns the paths of the files written.
std::vector<std::wstring> FloorExtract(const std::vector<BYTE>& stream, const std::wstring& dir)
{
    CreateDirectoryW(JoinPath(dir, PackageFileName::TermInfoDir).c_str(), nullptr);
    LzmaStreamDecoder decoder(stream.data(), stream.size());
    std::unique_ptr<BYTE[]> chunk(new BYTE[WriteFilesFromLzmaStream::DecodeChunkSize]);
    FloorWriter writer(dir);
    while (decoder.RemainingOutput() != 0)
        writer.Feed(chunk.get(), decoder.Decode(chunk.get(), WriteFilesFromLzmaStream::DecodeChunkSize));
    return writer.Created();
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

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// The per-file steps of installation mode beside the creation of the file itself, each over all paths.
int TimeSteps(const std::vector<BYTE>& stream, const std::wstring& dir)
{
    const std::vector<std::wstring> paths = FloorExtract(stream, dir);
    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());
    const unsigned count = unsigned(paths.size());
    const auto time = [&](const char* name, auto&& step) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (const std::wstring& path : paths)
            step(path);
        QueryPerformanceCounter(&end);
        const double seconds = Seconds(start, end);
        std::fprintf(stderr, "bench: step %s files=%u seconds=%.4f per_file_us=%.1f\n", name, count, seconds,
                     seconds * 1e6 / count);
    };
    time("print", [](const std::wstring& path) { PrintLine(L"Installing file '" + path + L"'"); });
    time("lookup", [](const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    });
    {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        std::optional<RunJournal> journal(std::in_place, JournalServiceName, false);
        QueryPerformanceCounter(&end);
        std::fprintf(stderr, "bench: step journal-create seconds=%.4f\n", Seconds(start, end));
        time("journal", [&](const std::wstring& path) {
            journal->Record(ExitCode::TargetFileWriteFailed, UninstallCommand::DelFile, path);
        });
        QueryPerformanceCounter(&start);
        journal.reset();
        QueryPerformanceCounter(&end);
        std::fprintf(stderr, "bench: step journal-delete seconds=%.4f\n", Seconds(start, end));
    }
    time("pending", [](const std::wstring& path) {
        Ravix::CancelDeleteOnReboot(path, Ravix::DeleteOnReboot::PathExistence::Absent);
    });
    time("create", [](const std::wstring& path) {
        OutputFile file;
        file.Create(path);
    });
    time("delete", [](const std::wstring& path) { DeleteFileW(path.c_str()); });
    return 0;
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
    if (mode == L"steps" && argc == 4)
        return TimeSteps(stream, argv[3]);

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
        FloorExtract(stream, argv[3]);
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
