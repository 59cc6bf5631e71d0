#include "UpgradeTestSupport.h"

#include <stdexcept>

namespace {

SleepSeam* activeSleep = nullptr;

} // namespace

std::vector<std::wstring> FakeUninstaller::CommandLines() const
{
    std::vector<std::wstring> lines;
    const std::wstring path = dir_.Join(L"log.txt");
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return lines;
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    // Only text ended by a newline counts as a line: "a\nb" yields just "a".
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = text.substr(start, end - start);
        const int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0);
        std::wstring wide(size, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), size);
        lines.push_back(wide);
    }
    return lines;
}

std::vector<BYTE> ReadFileBytes(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open a file to read");
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::vector<BYTE> bytes(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile; read stays 0 and matches the size.
    const BOOL ok = bytes.empty() || ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read != bytes.size())
        throw std::runtime_error("cannot read a file");
    return bytes;
}

SleepSeam::SleepSeam() : hook_("Sleep", &Intercept)
{
    activeSleep = this;
}
SleepSeam::~SleepSeam()
{
    // Cleared before hook_ is destroyed, so a call arriving in between finds null and is dropped.
    activeSleep = nullptr;
}
void WINAPI SleepSeam::Intercept(DWORD milliseconds)
{
    if (activeSleep)
        activeSleep->calls_.push_back(milliseconds);
}
