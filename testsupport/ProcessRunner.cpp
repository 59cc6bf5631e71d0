#include "testsupport/ProcessRunner.h"

#include "testsupport/ScopedHandles.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

struct Pipe
{
    ScopedHandle read;
    ScopedHandle write; // inheritable, handed to the child
};

// Only the writing end is inheritable, and it is made so only once the pipe exists.
Pipe MakePipe()
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0))
        throw std::runtime_error("RunCaptured: CreatePipe failed");
    Pipe pipe{ScopedHandle(read), ScopedHandle(write)};
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return pipe;
}

// Programs started at once from several threads would each inherit the pipes made for the others: a
// grandchild holding another run's pipe open keeps that run's children writing into a pipe nobody reads.
// Making the inheritable handles, starting the program and closing our copies happen under this lock.
std::mutex& InheritableHandlesLock()
{
    static std::mutex lock;
    return lock;
}

ScopedHandle OpenNulForInput()
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return ScopedHandle(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

// Reads what the pipe holds now, without blocking; false once the writing ends are all closed.
bool DrainAvailable(HANDLE pipe, std::string& into)
{
    for (;;)
    {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available == 0)
            return true;
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof(buffer)), &got, nullptr))
            return false;
        into.append(buffer, got);
    }
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The caller's environment with the overrides applied, as a CreateProcessW block.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& overrides)
{
    std::vector<std::wstring> entries;
    if (wchar_t* strings = GetEnvironmentStringsW())
    {
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1)
            entries.emplace_back(p);
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : overrides)
    {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& entry) {
                                         // Entries such as "=C:=C:\" keep their leading '='.
                                         const size_t eq = entry.find(L'=', 1);
                                         return SameName(entry.substr(0, eq), name);
                                     }),
                      entries.end());
        if (!value.empty())
            entries.push_back(name + L"=" + value);
    }
    std::wstring block;
    for (const std::wstring& entry : entries)
        block += entry + L'\0';
    block += L'\0';
    return block;
}

} // namespace

ProcessResult RunCaptured(const std::wstring& commandLine, const ProcessOptions& options)
{
    std::unique_lock<std::mutex> inheriting(InheritableHandlesLock());
    Pipe output = MakePipe();
    Pipe error;
    if (!options.mergeErrorIntoOutput)
        error = MakePipe();
    ScopedHandle input = OpenNulForInput();

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.write.get();
    startup.hStdError = options.mergeErrorIntoOutput ? output.write.get() : error.write.get();

    std::wstring environment;
    if (!options.environment.empty())
        environment = EnvironmentBlock(options.environment);

    std::wstring mutableCommandLine = commandLine;
    PROCESS_INFORMATION started{};
    // The job lets a timeout end the program's own children too.
    ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!CreateProcessW(nullptr, mutableCommandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                        environment.empty() ? nullptr : environment.data(),
                        options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &startup, &started))
    {
        const DWORD code = GetLastError();
        throw std::runtime_error("RunCaptured: CreateProcessW failed with error " + std::to_string(code));
    }
    ScopedHandle process(started.hProcess);
    ScopedHandle thread(started.hThread);
    const bool inJob = job && AssignProcessToJobObject(job.get(), process.get());
    ResumeThread(thread.get());
    // Our copies of the writing ends would keep the pipes open after the child exits.
    output.write.reset();
    error.write.reset();
    input.reset();
    inheriting.unlock();

    ProcessResult result;
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
    bool outputOpen = true;
    bool errorOpen = !options.mergeErrorIntoOutput;
    for (;;)
    {
        const DWORD waited = WaitForSingleObject(process.get(), 5);
        const size_t outputBefore = result.output.size();
        if (outputOpen)
            outputOpen = DrainAvailable(output.read.get(), result.output);
        if (options.watchOutput && result.output.size() != outputBefore)
            options.watchOutput(result.output);
        if (errorOpen)
            errorOpen = DrainAvailable(error.read.get(), result.error);
        if (waited == WAIT_OBJECT_0)
            break;
        if (GetTickCount64() >= deadline)
        {
            if (inJob)
                TerminateJobObject(job.get(), ERROR_TIMEOUT);
            TerminateProcess(process.get(), ERROR_TIMEOUT);
            WaitForSingleObject(process.get(), INFINITE);
            result.timedOut = true;
            break;
        }
    }
    // What the program wrote just before it exited.
    if (outputOpen)
        DrainAvailable(output.read.get(), result.output);
    if (errorOpen)
        DrainAvailable(error.read.get(), result.error);
    GetExitCodeProcess(process.get(), &result.exitCode);
    return result;
}

std::vector<std::string> SplitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
        {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        size_t textEnd = (end > start && bytes[end - 1] == '\r') ? end - 1 : end;
        lines.emplace_back(bytes.substr(start, textEnd - start));
        start = end + 1;
    }
    return lines;
}

std::wstring AnsiToWide(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

std::vector<std::wstring> AnsiLines(std::string_view bytes)
{
    std::vector<std::wstring> lines;
    for (const std::string& line : SplitLines(bytes))
        lines.push_back(AnsiToWide(line));
    return lines;
}

} // namespace testsupport
