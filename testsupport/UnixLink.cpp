#include "testsupport/UnixLink.h"

#include <windows.h>

#include <cstdlib>

namespace testsupport {
namespace {

// The Unix path of a Windows path, through Wine's own export.
std::string UnixPath(const std::wstring& path)
{
    using Convert = char*(CDECL*)(LPCWSTR);
    const auto convert =
        reinterpret_cast<Convert>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert)
        return {};
    char* converted = convert(path.c_str());
    if (!converted)
        return {};
    std::string result = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

std::wstring Widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The Unix path of a link's place: its folder's Unix path and its own name (the link need not exist).
std::string UnixPlace(const std::wstring& link)
{
    const size_t slash = link.find_last_of(L'\\');
    const std::string folder = UnixPath(link.substr(0, slash));
    if (folder.empty())
        return {};
    const std::wstring name = link.substr(slash + 1);
    return folder + "/" + std::string(name.begin(), name.end());
}

constexpr DWORD HostProgramTimeoutMs = 30000;
constexpr DWORD PollMs = 10;

// Starts a host program and waits until done() holds: Wine gives no handle that tells when a Unix program
// has ended, so the effect itself is awaited.
bool RunHostUntil(const wchar_t* program, std::wstring arguments, bool (*done)(const std::wstring&),
                  const std::wstring& path)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // For a Unix program Wine fills the process record with stale stack values, not handles: closing them
    // closed other handles of this process (its standard output among them), so they are left alone.
    for (DWORD waited = 0; waited < HostProgramTimeoutMs; waited += PollMs)
    {
        if (done(path))
            return true;
        Sleep(PollMs);
    }
    return done(path);
}

bool Present(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Gone(const std::wstring& path)
{
    return !Present(path);
}

} // namespace

bool MakeUnixLink(const std::wstring& target, const std::wstring& link)
{
    const std::string unixTarget = UnixPath(target);
    const std::string unixLink = UnixPlace(link);
    if (unixTarget.empty() || unixLink.empty())
        return false;
    return RunHostUntil(L"Z:\\bin\\ln", L"ln -s \"" + Widened(unixTarget) + L"\" \"" + Widened(unixLink) + L"\"",
                        &Present, link);
}

bool RemoveUnixLink(const std::wstring& link)
{
    const std::string unixLink = UnixPlace(link);
    if (unixLink.empty())
        return false;
    return RunHostUntil(L"Z:\\bin\\rm", L"rm -f \"" + Widened(unixLink) + L"\"", &Gone, link);
}

} // namespace testsupport
