// line-times: runs a program and stamps every console line with the milliseconds since the start, as the
// line arrives. With -uninstall=SITE it runs that site's stored "UninstallString" with " -unat" and the
// result mapping and event, as the installer runs a previous uninstaller, and waits for the result.
//   line-times COMMAND LINE...        prints "<ms>\t<line>" per line, then "end\t<ms>\t<exit code>"
//   line-times -uninstall=SITE        the same; "end" carries the delivered result
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

LARGE_INTEGER start, frequency;

double Elapsed()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Handle
{
    HANDLE h = nullptr;
    ~Handle()
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

std::mutex outputLock;

void Emit(double ms, const std::string& line)
{
    std::lock_guard<std::mutex> hold(outputLock);
    std::printf("%.1f\t%s\n", ms, line.c_str());
    std::fflush(stdout);
}

// Reads until every writer has closed the pipe; stamps each line when its end arrives.
void ReadLines(HANDLE pipe)
{
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got)
    {
        pending.append(buffer, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            Emit(Elapsed(), line);
        }
    }
    if (!pending.empty())
        Emit(Elapsed(), pending);
}

std::wstring UninstallString(const std::wstring& site)
{
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + site;
    wchar_t value[2048] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"UninstallString", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

std::wstring Hex(HANDLE handle)
{
    wchar_t text[20];
    std::swprintf(text, 20, L"%lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle)));
    return text;
}

// The rest of this program's own command line, as typed.
std::wstring CommandTail()
{
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: line-times COMMAND LINE... | line-times -uninstall=SITE\n");
        return 2;
    }
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);

    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    std::wstring command = CommandTail();
    Handle mapping, done;
    const std::wstring uninstallSwitch = L"-uninstall=";
    const bool uninstall = std::wstring(argv[1]).compare(0, uninstallSwitch.size(), uninstallSwitch) == 0;
    if (uninstall)
    {
        command = UninstallString(std::wstring(argv[1]).substr(uninstallSwitch.size()));
        if (command.empty())
        {
            std::fprintf(stderr, "line-times: no UninstallString\n");
            return 2;
        }
        mapping.h = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, 4, nullptr);
        done.h = CreateEventW(&inherited, TRUE, FALSE, nullptr);
        command += L" -unat -result=" + Hex(mapping.h) + L" -done=" + Hex(done.h);
    }

    Handle readEnd, writeEnd;
    CreatePipe(&readEnd.h, &writeEnd.h, &inherited, 0);
    SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.h;
    startup.hStdError = writeEnd.h;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    {
        std::fprintf(stderr, "line-times: cannot start the program (%lu)\n", GetLastError());
        return 2;
    }
    CloseHandle(writeEnd.h);
    writeEnd.h = nullptr;
    std::thread reader(ReadLines, readEnd.h);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    DWORD result = code;
    if (uninstall && (code & 1) && WaitForSingleObject(done.h, 300000) == WAIT_OBJECT_0)
    {
        const DWORD* view = static_cast<const DWORD*>(MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 4));
        if (view)
        {
            result = *view;
            UnmapViewOfFile(view);
        }
    }
    const double ended = Elapsed();
    // A process the program started may still hold the pipe; its lines are stamped as they come.
    reader.join();
    std::lock_guard<std::mutex> hold(outputLock);
    std::printf("end\t%.1f\t%lu\n", ended, static_cast<unsigned long>(result));
    return 0;
}
