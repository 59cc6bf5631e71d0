#include "ExtractionFixture.h"

#include <windows.h>

#include "installer/InstallerState.h"

namespace {
void Collect(const std::wstring& folder, const std::wstring& prefix, std::map<std::wstring, std::string>& files)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Collect(path, prefix + name + L"\\", files);
            continue;
        }
        std::string content;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[65536];
            DWORD read = 0;
            while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0)
                content.append(buffer, read);
            CloseHandle(file);
        }
        files[prefix + name] = content;
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
}  // namespace

std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder)
{
    std::map<std::wstring, std::string> files;
    Collect(folder, L"", files);
    return files;
}

bool MachineIs64Bit()
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

void ExtractionTest::SetUp()
{
    InstallerStateRecord& state = InstallerState();
    static_cast<InstallerStateFields&>(state) = InstallerStateFields{};
    state.interactive = false;
}

void ExtractionTest::TearDown()
{
    static_cast<InstallerStateFields&>(InstallerState()) = InstallerStateFields{};
}
