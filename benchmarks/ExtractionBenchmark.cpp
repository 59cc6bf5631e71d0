// Times the package extraction against a plain decode of the same stream, and reports peak memory.
//   bench_extraction extract STREAM DIR     Extract everything (installation mode) into DIR
//   bench_extraction group1 STREAM DIR      only group 1, with the early stop
//   bench_extraction decode STREAM FILE     the whole stream decoded into one file, the same decoder and chunks
//   bench_extraction idle STREAM            the stream read, nothing decoded
// Prints one line "bench: <mode> seconds=<s> peak_private=<bytes> peak_working_set=<bytes>" on standard error.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "InstallLib/LzmaStreamDecoder.h"
#include "InstallLib/OutputFile.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "foundation/WException.h"
#include "core/InstallerState.h"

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
    while (decoder.RemainingOutput() != 0) {
        const size_t produced = decoder.Decode(chunk.get(), WriteFilesFromLzmaStream::DecodeChunkSize);
        if (output.Write(chunk.get(), produced) != 0)
            throw std::runtime_error("cannot write the output file");
    }
}

void Extract(const std::vector<BYTE>& stream, const std::wstring& dir, DWORD groups)
{
    WriteFilesFromLzmaStream operation;
    operation.ExtractFromMemory(stream.data(), stream.size(), InstallTargets{dir, {}, {}, {}}, groups);
    operation.Commit();
}

int Run(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring mode = argv[1];
    InstallerState().interactive = false;
    const std::vector<BYTE> stream = ReadWhole(argv[2]);

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (mode == L"extract" && argc == 4)
        Extract(stream, argv[3], WriteFilesFromLzmaStream::AllGroups);
    else if (mode == L"group1" && argc == 4)
        Extract(stream, argv[3], 1);
    else if (mode == L"decode" && argc == 4)
        PlainDecode(stream, argv[3]);
    else if (mode != L"idle")
        return 2;
    QueryPerformanceCounter(&end);

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::fprintf(stderr, "bench: %ls seconds=%.3f peak_private=%lu peak_working_set=%lu\n", mode.c_str(),
                 double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                 static_cast<unsigned long>(memory.PeakPagefileUsage),
                 static_cast<unsigned long>(memory.PeakWorkingSetSize));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    try {
        return Run(argc, argv);
    } catch (const WException& e) {
        std::fprintf(stderr, "bench: failed: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: failed: %s\n", e.what());
    }
    return 1;
}
