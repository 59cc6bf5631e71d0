/*
 * Reads back what is on the machine so that tests can check it: files, folder names, registry
 * values and service states. Most failures are not reported but turn into an empty result, zero or
 * the caller's default, so a test cannot tell a missing item from an unreadable one. Folder trees
 * are walked recursively into a map from relative path to content, and the registry readers accept
 * only the value type they ask for.
 */
#include "testsupport/MachineRead.h"

#include <cwchar>
#include <memory>
#include <type_traits>

#include "winsys/FolderEntries.h"
#include "testsupport/ScopedHandles.h"

namespace testsupport {

namespace {

using ScopedService = Ravix::UniqueServiceHandle;

// The prefix grows by one folder per level, giving keys such as sub\file. Folders get no entry of
// their own, so an empty one leaves no trace.
void Collect(const std::wstring& folder, const std::wstring& prefix, std::map<std::wstring, std::string>& files)
{
    // A folder link is read through: the test sees what is behind it.
    Ravix::FolderEntries entries(folder);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        if (entry.IsFolder())
            Collect(entry.path, prefix + entry.name + L"\\", files);
        else
            files[prefix + entry.name] = ContentOf(entry.path);
    }
}

} // namespace

std::string ContentOf(const std::wstring& path)
{
    std::string content;
    // Sharing everything allows reading a file that another handle still holds open for writing or
    // deleting, provided that handle shares reading.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return content;
    std::vector<char> buffer(65536);
    DWORD read = 0;
    // A successful read of zero bytes marks the end of the file; a failed read also stops the loop
    // and keeps what was read so far.
    while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read != 0)
        content.append(buffer.data(), read);
    return content;
}

std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder)
{
    std::map<std::wstring, std::string> files;
    Collect(folder, L"", files);
    return files;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder, const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    Ravix::FolderEntries entries(folder, pattern);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
        names.push_back(entry.name);
    return names;
}

std::vector<std::wstring> SubkeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    // A key name has at most 255 characters, which leaves room for the terminator.
    wchar_t buffer[256];
    for (DWORD index = 0;; ++index)
    {
        // The call replaces the length with that of the name it found, so it has to be set anew
        // for each key.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buffer, length);
    }
    return names;
}

std::wstring MachineString(const std::wstring& subKey, const wchar_t* name)
{
    std::vector<wchar_t> buffer(32768);
    // One character less than the buffer holds is offered, so the last one stays zero and ends the
    // text in any case.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    return buffer.data();
}

DWORD MachineNumber(const std::wstring& subKey, const wchar_t* name, DWORD missing)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value of another type also counts as missing.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return missing;
    return value;
}

DWORD ServiceState(const std::wstring& serviceName)
{
    // Connecting and querying the status are the only rights asked for. Zero is no service state,
    // as SERVICE_STOPPED is 1, so it can stand for a service that cannot be read.
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return 0;
    const ScopedService service(OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_QUERY_STATUS));
    SERVICE_STATUS status{};
    if (!service || !QueryServiceStatus(service.get(), &status))
        return 0;
    return status.dwCurrentState;
}

std::vector<std::wstring> MultiStringValue(HKEY root, const std::wstring& subKey, const wchar_t* name)
{
    std::vector<wchar_t> buffer;
    DWORD size = 0;
    LONG status = RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size);
    // The value can grow between asking for its size and reading it: read again with the size it has now.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)
    {
        // The buffer gets one character more than reported: 10 bytes give 6 characters, and size
        // then becomes 12. The call overwrites size with the bytes it used or needs, which the
        // next round relies on.
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size);
        if (status == ERROR_SUCCESS)
            break;
    }
    std::vector<std::wstring> list;
    if (status != ERROR_SUCCESS)
        return list;
    // For "a\0b\0\0" size is 10 bytes, so end starts at character 5 and moves back to 4. The loop
    // below reads at 0 and 2 and stops at 4.
    const wchar_t* end = buffer.data() + size / sizeof(wchar_t);
    if (end > buffer.data())
        --end; // the list's terminator
    // Running up to end rather than to the first empty string keeps empty entries, which matter
    // for pending renames: there an empty target means that the file is to be deleted.
    for (const wchar_t* p = buffer.data(); p < end; p += wcslen(p) + 1)
        list.emplace_back(p);
    return list;
}

std::vector<std::wstring> PendingFileRenameOperations()
{
    return MultiStringValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                            L"PendingFileRenameOperations");
}

} // namespace testsupport
