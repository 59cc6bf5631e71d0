/*
 * Turns registry areas and file areas into one sorted map from item name to a textual description,
 * and compares two such maps. MachineSnapshot::Take walks the registry through RegistryRecorder,
 * then the files through RecordFileArea, and both write straight into the snapshot's items.
 * Values, files and access lists become text while they are recorded, so Diff, Serialize and Parse
 * work on strings alone and do not touch the machine. Snapshots are comparable when taken with the
 * same areas: an area given to one of them shows up as added or removed items.
 */
#include "testsupport/MachineSnapshot.h"

#include "winsys/FolderEntries.h"
#include "testsupport/MachineRead.h"
#include "testsupport/ScopedHandles.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cwctype>
#include <sstream>

namespace testsupport {

namespace {

// False for a native process, and also when the query itself fails. The answer decides which
// registry views Take reads and whether file system redirection has to be switched off.
bool IsWow64()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring RootName(HKEY root)
{
    // The label becomes the start of the item names. A root not listed here is labelled HKEY, so
    // add it here before recording areas under it.
    if (root == HKEY_LOCAL_MACHINE)
        return L"HKLM";
    if (root == HKEY_CURRENT_USER)
        return L"HKCU";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKCR";
    if (root == HKEY_USERS)
        return L"HKU";
    return L"HKEY";
}

// High nibble first, a space between bytes: 0x3F and 0x0A give "3F 0A".
std::wstring Hex(const BYTE* data, size_t size)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
    {
        if (i)
            text += L' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// A string as it is stored, quoted; NULs inside show as \0 and a missing terminator is said.
std::wstring QuotedText(const wchar_t* text, size_t length)
{
    // Doubling backslashes keeps a stored NUL (shown as \0) apart from a stored backslash followed
    // by the digit 0 (shown as \\0).
    std::wstring quoted = L"\"";
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == L'\0')
            quoted += L"\\0";
        else if (text[i] == L'"' || text[i] == L'\\')
            quoted += std::wstring(L"\\") + text[i];
        else
            quoted += text[i];
    }
    return quoted + L"\"";
}

// Data that does not have the size its type calls for falls out of the switch to the hex form at
// the end, so malformed values are still recorded: a REG_DWORD of the two bytes 01 00 becomes
// "type 4 [01 00]".
std::wstring DescribeValue(DWORD type, const std::vector<BYTE>& data)
{
    const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
    // Rounds down, so an odd last byte is not read as half a character; the byte counts in the
    // texts below still reveal it.
    const size_t count = data.size() / sizeof(wchar_t);
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // Six bytes holding "ab" and its NUL give REG_SZ "ab"; the same text in four bytes gets
        // the note "(no terminator, 4 bytes)". An odd size counts as unterminated.
        const bool terminated = count > 0 && chars[count - 1] == L'\0' && data.size() % 2 == 0;
        std::wstring text =
            (type == REG_SZ ? L"REG_SZ " : L"REG_EXPAND_SZ ") + QuotedText(chars, terminated ? count - 1 : count);
        return terminated ? text : text + L" (no terminator, " + std::to_wstring(data.size()) + L" bytes)";
    }
    case REG_MULTI_SZ: {
        // Each string, as the reader of the list sees them; an empty string shows as "".
        std::wstring text = L"REG_MULTI_SZ [";
        size_t start = 0;
        bool first = true;
        size_t end = count;
        // Drops the list's own terminator but keeps the NUL that ends the last string. For a, NUL,
        // b, NUL, NUL the count is 5 and end becomes 4, so the loop yields "a" and "b" without a
        // trailing "".
        if (end >= 2 && chars[end - 1] == L'\0' && chars[end - 2] == L'\0')
            end -= 1;
        while (start < end)
        {
            size_t stop = start;
            while (stop < end && chars[stop] != L'\0')
                ++stop;
            text += (first ? L"" : L", ") + QuotedText(chars + start, stop - start);
            first = false;
            start = stop + 1;
        }
        return text + L"] (" + std::to_wstring(data.size()) + L" bytes)";
    }
    case REG_DWORD:
        if (data.size() == 4)
        {
            DWORD value = *reinterpret_cast<const DWORD*>(data.data());
            wchar_t hex[16];
            wsprintfW(hex, L"0x%08X", value);
            return L"REG_DWORD " + std::to_wstring(value) + L" (" + hex + L")";
        }
        break;
    case REG_QWORD:
        if (data.size() == 8)
            return L"REG_QWORD " + std::to_wstring(*reinterpret_cast<const unsigned long long*>(data.data()));
        break;
    default:
        break;
    }
    return L"type " + std::to_wstring(type) + L" [" + Hex(data.data(), data.size()) + L"]";
}

std::wstring DaclText(PSECURITY_DESCRIPTOR descriptor)
{
    LPWSTR sddl = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &sddl, nullptr))
        return L"(no access list: error " + std::to_wstring(GetLastError()) + L")";
    // The returned string is built from sddl before the locals are destroyed, so releasing the
    // buffer here does not affect the result.
    ScopedLocal owned(sddl);
    return sddl;
}

std::wstring KeyDacl(HKEY key)
{
    // The first call is expected to fail and just reports the size needed; the result of the
    // second one counts. The buffer gets at least one byte so that it has storage even when no
    // size was reported.
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    const LONG rc = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size);
    if (rc != ERROR_SUCCESS)
        return L"(no access list: error " + std::to_wstring(rc) + L")";
    return DaclText(buffer.data());
}

std::wstring FileDacl(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           nullptr, nullptr, &descriptor);
    if (rc != ERROR_SUCCESS)
        return L"(no access list: error " + std::to_wstring(rc) + L")";
    // The descriptor is allocated by GetNamedSecurityInfoW and belongs to the caller; it has to
    // stay alive until DaclText has converted it.
    ScopedLocal owned(descriptor);
    return DaclText(descriptor);
}

// Records one area in one registry view. It keeps references to the snapshot and the area, so both
// must outlive it; Take uses it as a temporary within a single statement.
class RegistryRecorder
{
public:
    RegistryRecorder(MachineSnapshot& snapshot, const RegistryArea& area, REGSAM view, const std::wstring& label)
        : snapshot_(snapshot), area_(area), view_(view), label_(label)
    {}

    void Record()
    {
        HKEY opened = nullptr;
        // A key that cannot be opened leaves no item at all, so a key created between two
        // snapshots appears in Diff as added.
        if (RegOpenKeyExW(area_.root, area_.subKey.c_str(), 0, KEY_READ | view_, &opened) != ERROR_SUCCESS)
            return;
        ScopedKey key(opened);
        RecordKey(key.get(), label_ + L"\\" + area_.subKey, 0);
    }

private:
    void RecordKey(HKEY key, const std::wstring& name, int level)
    {
        snapshot_.items[name] = area_.recordAccessLists ? L"key " + KeyDacl(key) : L"key";
        RecordValues(key, name);
        // The key's own values are already recorded here. Depth 0 stops at the area's key, depth 1
        // also records its direct subkeys with their values, and a negative depth does not stop.
        if (area_.depth >= 0 && level >= area_.depth)
            return;
        for (const std::wstring& sub : SubkeyNames(key))
        {
            HKEY opened = nullptr;
            // The view flag is repeated for each subkey so that the whole walk stays in the view
            // the area was opened in.
            if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ | view_, &opened) != ERROR_SUCCESS)
            {
                // The name was listed, so the subkey is recorded even though its contents cannot
                // be read; a key deleted since the listing ends up here too.
                snapshot_.items[name + L"\\" + sub] = L"key (cannot be opened)";
                continue;
            }
            ScopedKey subKey(opened);
            RecordKey(subKey.get(), name + L"\\" + sub, level + 1);
        }
    }

    void RecordValues(HKEY key, const std::wstring& name)
    {
        DWORD maxName = 0;
        DWORD maxData = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                             nullptr, nullptr) != ERROR_SUCCESS)
            return;
        // The reported maximum name length leaves out the terminator, which RegEnumValueW needs
        // room for.
        std::vector<wchar_t> valueName(maxName + 2);
        std::vector<BYTE> data(maxData + 2);
        for (DWORD index = 0;; ++index)
        {
            // Both sizes are in-out parameters: the previous call replaced them with the lengths
            // of its value, so they are reset to the full capacity each time.
            DWORD nameLength = static_cast<DWORD>(valueName.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = 0;
            const LONG rc =
                RegEnumValueW(key, index, valueName.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
            if (rc == ERROR_MORE_DATA)
            { // grew meanwhile
                valueName.resize(valueName.size() * 2 + 256);
                data.resize(data.size() * 2 + 256);
                // Repeats the same index with larger buffers. At index 0 the unsigned value wraps
                // around and the loop's increment brings it back to 0.
                --index;
                continue;
            }
            if (rc != ERROR_SUCCESS)
                break;
            const std::wstring shown = nameLength ? std::wstring(valueName.data(), nameLength) : L"(default)";
            // Just the dataSize bytes written for this value are passed on; the rest of the buffer
            // may hold bytes of an earlier, longer value.
            snapshot_.items[name + L" : " + shown] =
                DescribeValue(type, std::vector<BYTE>(data.begin(), data.begin() + dataSize));
        }
    }

    MachineSnapshot& snapshot_;
    const RegistryArea& area_;
    REGSAM view_;
    std::wstring label_;
};

unsigned long long ContentHash(const std::wstring& path, bool& readable)
{
    // FNV-1a, 64 bits: enough to tell changed contents apart.
    unsigned long long hash = 14695981039346656037ull;
    // Sharing read, write and delete lets files be hashed that another process holds open for
    // writing, and does not block others from changing or deleting them meanwhile.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // Reported apart from the hash, because the 0 returned for an unreadable file is also a
    // possible hash. An empty file is readable and hashes to the start value.
    readable = static_cast<bool>(file);
    if (!readable)
        return 0;
    std::vector<BYTE> buffer(1 << 16);
    DWORD got = 0;
    while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
    {
        for (DWORD i = 0; i < got; ++i)
        {
            hash ^= buffer[i];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

std::wstring DescribeFile(const std::wstring& path, const Ravix::FolderEntry& found, const FileArea& area)
{
    std::wstring text = L"file " + std::to_wstring(found.size) + L" bytes";
    if (area.hashContents)
    {
        bool readable = false;
        const unsigned long long hash = ContentHash(path, readable);
        wchar_t hex[24];
        // Printed as two 32-bit halves, high half first and zero-padded, which gives 16 digits:
        // 0x10000000A becomes 000000010000000A.
        wsprintfW(hex, L"%08X%08X", static_cast<unsigned>(hash >> 32), static_cast<unsigned>(hash));
        text += readable ? std::wstring(L" hash ") + hex : std::wstring(L" (unreadable)");
    }
    if (found.attributes & FILE_ATTRIBUTE_READONLY)
        text += L" read-only";
    return text;
}

void RecordFolder(MachineSnapshot& snapshot, const std::wstring& path, const FileArea& area)
{
    // The trailing backslash marks the item as a folder, so a file replaced by a folder of the
    // same name shows up as one item removed and one added.
    snapshot.items[path + L"\\"] = area.recordAccessLists ? L"folder " + FileDacl(path) : L"folder";
    // A folder link is recorded through: the snapshot holds what is behind it.
    Ravix::FolderEntries entries(path);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        if (entry.IsFolder())
            RecordFolder(snapshot, entry.path, area);
        else
            snapshot.items[entry.path] = DescribeFile(entry.path, entry, area);
    }
}

void RecordFileArea(MachineSnapshot& snapshot, const FileArea& area)
{
    std::wstring path = area.path;
    // Trailing backslashes would be doubled in item names. Stopping at three characters keeps the
    // one in a drive root such as C:\.
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that does not exist is recorded as nothing, so its later creation appears as added
    // items.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        RecordFolder(snapshot, path, area);
        return;
    }
    const size_t slash = path.rfind(L'\\');
    // A single file is looked up by listing its parent folder with the file name as the pattern,
    // which yields the same kind of entry DescribeFile gets from RecordFolder.
    Ravix::FolderEntries entries(path.substr(0, slash), path.substr(slash + 1));
    if (Ravix::FolderEntry found; slash != std::wstring::npos && entries.Next(found))
        snapshot.items[path] = DescribeFile(path, found, area);
}

// The system's view of the file system, not the 32-bit process's redirected one, for as long as it lives.
class NativeFileSystemView
{
public:
    // Redirection is a per-thread setting, so the object has to be created and destroyed on the
    // thread that reads the files. The destructor restores it just when it was really switched off
    // here.
    NativeFileSystemView() { active_ = IsWow64() && Wow64DisableWow64FsRedirection(&previous_); }
    ~NativeFileSystemView()
    {
        if (active_)
            Wow64RevertWow64FsRedirection(previous_);
    }
    NativeFileSystemView(const NativeFileSystemView&) = delete;
    NativeFileSystemView& operator=(const NativeFileSystemView&) = delete;

private:
    void* previous_ = nullptr;
    bool active_ = false;
};

std::wstring EnvironmentPath(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    // A missing variable gives length 0 and one that is too long gives the size it would need;
    // both end as an empty string, which SnapshotAreas::Add skips.
    return length && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring SpecialFolder(int csidl)
{
    wchar_t buffer[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) ? buffer : L"";
}

std::wstring WindowsDir()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

std::string ToUtf8(const std::wstring& text)
{
    // The conversion functions treat a length of 0 as an error, hence the early return. With an
    // explicit length no terminator is counted, so size is exactly that of the result.
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

bool Excluded(const std::wstring& item, const std::vector<std::wstring>& exclusions)
{
    // Patterns are matched against the whole item name and not the description; one that should
    // cover a key and what is below it has to end with *.
    for (const std::wstring& pattern : exclusions)
        if (WildcardMatch(pattern, item))
            return true;
    return false;
}

} // namespace

bool WildcardMatch(const std::wstring& pattern, const std::wstring& text)
{
    // Iterative match with a single backtrack point for the last '*'.
    size_t p = 0, t = 0, starP = std::wstring::npos, starT = 0;
    while (t < text.size())
    {
        // The star is tested before the literal comparison, otherwise a * in the text would use it
        // up as an ordinary character.
        if (p < pattern.size() && pattern[p] == L'*')
        {
            starP = p++;
            starT = t;
        }
        else if (p < pattern.size() && (pattern[p] == L'?' || std::towlower(pattern[p]) == std::towlower(text[t])))
        {
            ++p;
            ++t;
        }
        else if (starP != std::wstring::npos)
        {
            // Lets the last star swallow one more character and retries behind it. For "a*c" and
            // "abcc" it first takes "b", then "bc", and the final c matches. Earlier stars need no
            // retry, as the last one can absorb whatever they would.
            p = starP + 1;
            t = ++starT;
        }
        else
        {
            return false;
        }
    }
    // Stars left over match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

SnapshotAreas SnapshotAreas::Default()
{
    SnapshotAreas areas;
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel", true, -1, true});
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true});
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true});
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true});
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services"});
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Lsa"});
    // Depth 0 records this key's values without its subkeys.
    areas.Add(RegistryArea{HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", false, 0});
    areas.Add(RegistryArea{HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run"});
    areas.Add(RegistryArea{HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"});
    areas.Add(RegistryArea{HKEY_CLASSES_ROOT, L"CLSID", true});

    const std::wstring programFiles64 = EnvironmentPath(L"ProgramW6432");
    const std::wstring programFiles = EnvironmentPath(L"ProgramFiles");
    areas.Add(FileArea{programFiles, true, true});
    // In a 32-bit process on 64-bit Windows the two variables name different folders. In a 64-bit
    // process they agree, and the comparison avoids recording the same tree twice.
    if (!programFiles64.empty() && lstrcmpiW(programFiles64.c_str(), programFiles.c_str()) != 0)
        areas.Add(FileArea{programFiles64, true, true});
    const std::wstring windows = WindowsDir();
    areas.Add(FileArea{windows + L"\\system32\\TnLsa.dll", true});
    // Two separate files, provided redirection is off while they are read: with it on, a 32-bit
    // process asking for system32 would get the syswow64 one. Take ensures this with
    // NativeFileSystemView.
    if (IsWow64())
        areas.Add(FileArea{windows + L"\\syswow64\\TnLsa.dll", true});
    areas.Add(FileArea{SpecialFolder(CSIDL_COMMON_PROGRAMS)});
    areas.Add(FileArea{SpecialFolder(CSIDL_PROGRAMS)});
    return areas;
}

SnapshotAreas& SnapshotAreas::Add(const RegistryArea& area)
{
    registry.push_back(area);
    return *this;
}

SnapshotAreas& SnapshotAreas::Add(const FileArea& area)
{
    // Empty paths come from the folder lookups in Default when a folder is not known; such an area
    // is dropped.
    if (!area.path.empty())
        files.push_back(area);
    return *this;
}

MachineSnapshot MachineSnapshot::Take(const SnapshotAreas& areas)
{
    MachineSnapshot snapshot;
    const bool wow64 = IsWow64();
    for (const RegistryArea& area : areas.registry)
    {
        const std::wstring root = RootName(area.root);
        // The 64-bit view is asked for explicitly, since a 32-bit process would otherwise read the
        // redirected keys. The 32-bit view gets its own label, so that the same key in both views
        // makes two items.
        RegistryRecorder(snapshot, area, wow64 ? KEY_WOW64_64KEY : 0, root).Record();
        if (area.bothViews && wow64)
            RegistryRecorder(snapshot, area, KEY_WOW64_32KEY, root + L"(32)").Record();
    }
    // Has to stand before the loop and live through it; the setting is restored on return.
    NativeFileSystemView nativeView;
    for (const FileArea& area : areas.files)
        RecordFileArea(snapshot, area);
    return snapshot;
}

// Merges the two sorted maps in one pass. With a and c before, and b and a changed c after, it
// writes "- a", "+ b" and "~ c". Names are compared exactly, so one that changed just in case
// counts as removed and added.
std::string MachineSnapshot::Diff(const MachineSnapshot& after, const std::vector<std::wstring>& exclusions) const
{
    std::wstring diff;
    auto old = items.begin();
    auto now = after.items.begin();
    while (old != items.end() || now != after.items.end())
    {
        // The end checks come first, so that neither iterator is dereferenced past its end; once
        // this test fails, now is valid in the branches below.
        if (now == after.items.end() || (old != items.end() && old->first < now->first))
        {
            if (!Excluded(old->first, exclusions))
                diff += L"- " + old->first + L" = " + old->second + L"\n";
            ++old;
        }
        else if (old == items.end() || now->first < old->first)
        {
            if (!Excluded(now->first, exclusions))
                diff += L"+ " + now->first + L" = " + now->second + L"\n";
            ++now;
        }
        else
        {
            if (old->second != now->second && !Excluded(old->first, exclusions))
                diff += L"~ " + old->first + L": " + old->second + L" -> " + now->second + L"\n";
            ++old;
            ++now;
        }
    }
    return ToUtf8(diff);
}

std::string MachineSnapshot::Serialize() const
{
    std::string text;
    for (const auto& [item, description] : items)
        text += ToUtf8(item) + "\t" + ToUtf8(description) + "\n";
    return text;
}

MachineSnapshot MachineSnapshot::Parse(const std::string& text)
{
    MachineSnapshot snapshot;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Text saved with CRLF line ends would otherwise leave a carriage return in each
        // description and make it differ.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first tab ends the item name; further ones stay in the description. Lines without a
        // tab, such as blank ones, are skipped, and a repeated item keeps its last description.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        snapshot.items[FromUtf8(line.substr(0, tab))] = FromUtf8(line.substr(tab + 1));
    }
    return snapshot;
}

} // namespace testsupport
