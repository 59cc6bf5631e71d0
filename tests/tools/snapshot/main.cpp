// tn-snapshot: records the machine state of the default snapshot areas, or compares two records.
//   tn-snapshot save FILE                         write the snapshot to FILE
//   tn-snapshot diff BEFORE AFTER [EXCLUDE...]    print the differences; exit code 1 when there are any
//   tn-snapshot diff BEFORE - [EXCLUDE...]        compare with the machine as it is now
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TempDir.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

const char* const Usage = "usage: tn-snapshot save FILE | tn-snapshot diff BEFORE AFTER|- [EXCLUDE...]\n";

bool ReadAll(const wchar_t* path, std::string& content)
{
    ScopedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got)
        content.append(buffer, got);
    return true;
}

void Write(const std::string& text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc > 1 ? argv[1] : L"";
    try
    {
        if (action == L"save" && argc == 3)
        {
            WriteFileBytes(argv[2], MachineSnapshot::Take(SnapshotAreas::Default()).Serialize());
            return 0;
        }
        if (action == L"diff" && argc >= 4)
        {
            std::string before;
            std::string after;
            if (!ReadAll(argv[2], before) || (std::wstring(argv[3]) != L"-" && !ReadAll(argv[3], after)))
            {
                Write("tn-snapshot: cannot read the snapshot files\n");
                return 2;
            }
            const MachineSnapshot now = std::wstring(argv[3]) == L"-" ? MachineSnapshot::Take(SnapshotAreas::Default())
                                                                      : MachineSnapshot::Parse(after);
            const std::string diff =
                MachineSnapshot::Parse(before).Diff(now, std::vector<std::wstring>(argv + 4, argv + argc));
            Write(diff);
            return diff.empty() ? 0 : 1;
        }
    }
    catch (const std::exception& e)
    {
        Write(std::string("tn-snapshot: ") + e.what() + "\n");
        return 2;
    }
    Write(Usage);
    return 2;
}
