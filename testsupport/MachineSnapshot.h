// A record of the machine state that installations change: registry subtrees (values, types and data),
// folders and files (sizes, optionally content hashes) and access lists, compared as a readable diff.
//
//     MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
//     ... run the installer ...
//     MachineSnapshot after = MachineSnapshot::Take(SnapshotAreas::Default());
//     EXPECT_EQ(before.Diff(after, {L"HKLM*\\SOFTWARE\\Tandrel\\*"}), "");
//
// Items are named like
//     HKLM\SOFTWARE\Tandrel\TnSshServer                        a key
//     HKLM\SOFTWARE\Tandrel\TnSshServer : FirstRunFlag         a value ("(default)" for the unnamed one)
//     HKLM(32)\SOFTWARE\...                                    the 32-bit view, in a 64-bit prefix only
//     C:\Program Files\Tandrel SSH Server\uninst.exe           a file (folders end with a backslash)
// Access lists are recorded as Wine answers them (it does not keep what was set; see platform notes).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RegistryArea
{
    HKEY root;
    std::wstring subKey;
    bool bothViews = false; // SOFTWARE keys: also the 32-bit view in a 64-bit prefix
    int depth = -1; // levels of subkeys recorded; -1 = all, 0 = only the key's values
    bool recordAccessLists = false; // the DACL of every key, as RegGetKeySecurity answers
};

struct FileArea
{
    std::wstring path; // a folder (recorded with everything below it) or a single file
    bool hashContents = false;
    bool recordAccessLists = false; // the DACL of every folder, as GetNamedSecurityInfoW answers
};

struct SnapshotAreas
{
    std::vector<RegistryArea> registry;
    std::vector<FileArea> files;

    // The product key, uninstall entries, Run/RunOnce keys, services, LSA, the session manager's values
    // (PendingFileRenameOperations), HKCR\CLSID; Program Files (both), the system directories' TnLsa.dll,
    // the Start-menu program folders (all users and current user).
    static SnapshotAreas Default();
    SnapshotAreas& Add(const RegistryArea& area);
    SnapshotAreas& Add(const FileArea& area);
};

class MachineSnapshot
{
public:
    static MachineSnapshot Take(const SnapshotAreas& areas);

    // Item name -> description (type and data, size and hash, access list).
    std::map<std::wstring, std::wstring> items;

    // One line per difference, sorted by item: "+ item = new", "- item = old", "~ item: old -> new".
    // Items matching an exclusion pattern (wildcards * and ?, without regard to case) are left out.
    // Empty when nothing differs. UTF-8, so that test failures print it readably.
    std::string Diff(const MachineSnapshot& after, const std::vector<std::wstring>& exclusions = {}) const;

    // Lines "item<TAB>description" in UTF-8, and back.
    std::string Serialize() const;
    static MachineSnapshot Parse(const std::string& text);
};

// True when text matches the pattern (wildcards * and ?, without regard to case).
bool WildcardMatch(const std::wstring& pattern, const std::wstring& text);

} // namespace testsupport
