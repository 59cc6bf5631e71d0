// launch-floor: the floor of an installation's process launches. "launch-floor N" starts itself N - 1 times,
// one after the other, each copy ending at once, so that a run of it under line-times costs N process
// launches and nothing else.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    const int launches = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 0;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (int i = 1; i < launches; ++i)
    {
        std::wstring command = L"\"" + std::wstring(self) + L"\" 0";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 2;
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return 0;
}
