// The machine-state snapshot sees a registry value and a file come and go, in the default areas.
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Takes a snapshot of the machine, makes a small known change, and checks that the difference
// names exactly that change and disappears once it is undone. The first test does so through the
// MachineSnapshot class with a registry value and a file; the second goes through the command-line
// tool, which keeps its first snapshot in a file between runs. Both tests remove what they add
// before the last comparison, since leftovers would show up in it.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c); // the names used here are ASCII
    return out;
}

std::wstring ProgramFiles()
{
    wchar_t buffer[MAX_PATH];
    // On 64-bit Windows a 32-bit process gets the "(x86)" folder from this variable. The returned
    // length excludes the terminating null and is 0 when the variable is not set, which gives an
    // empty string.
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles", buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

} // namespace

TEST(HarnessSnapshot, DetectsAValueAndAFileAddedAndRemoved)
{
    if (RestartPhase() > 0)
        GTEST_SKIP() << "ran before the restart";
    const SnapshotAreas areas = SnapshotAreas::Default();
    const MachineSnapshot before = MachineSnapshot::Take(areas);

    // A 32-bit program's view of HKLM\SOFTWARE is the 32-bit one: "(32)" in a 64-bit prefix.
    const std::string view = TestEnv::Is64BitPrefix() ? "HKLM(32)" : "HKLM";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD value = 7;
    ASSERT_EQ(RegSetValueExW(key, L"HarnessProbe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::wstring folder = ProgramFiles() + L"\\Tandrel Harness";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WriteFileBytes(folder + L"\\probe.txt", "hello");

    const MachineSnapshot during = MachineSnapshot::Take(areas);
    // The patterns leave out the key and the folder themselves. They match whole item names: the
    // first ends at "Tandrel", so the item "Tandrel : HarnessProbe" stays in the difference, and
    // the second ends at the folder's backslash, so probe.txt stays too.
    const std::string diff = before.Diff(during, {L"HKLM*\\SOFTWARE\\Tandrel", L"*\\Tandrel Harness\\"});
    EXPECT_EQ(diff, "+ " + Utf8(folder) +
                        "\\probe.txt = file 5 bytes hash A430D84680AABD0B\n"
                        "+ " +
                        view + "\\SOFTWARE\\Tandrel : HarnessProbe = REG_DWORD 7 (0x00000007)\n");
    // The new key and folder are there too, with the access lists Wine answers.
    EXPECT_EQ(during.items.count(std::wstring(view.begin(), view.end()) + L"\\SOFTWARE\\Tandrel"), 1u) << diff;
    EXPECT_EQ(during.items.count(folder + L"\\"), 1u);

    // RegDeleteKeyW removes the key with its values but refuses a key that has subkeys.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel"), ERROR_SUCCESS);
    ASSERT_TRUE(RemoveTree(folder));
    // No patterns this time: the key and the folder must be gone as well, and nothing else in the
    // watched areas may have changed since the first snapshot.
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(areas)), "");
}

TEST(HarnessSnapshot, ToolSavesAndComparesFromTheCommandLine)
{
    if (RestartPhase() > 0)
        GTEST_SKIP() << "ran before the restart";
    TempDir dir;
    const std::wstring tool = QuoteArgument(TestEnv::TestProgram(L"tn-snapshot.exe"));
    const std::wstring saved = QuoteArgument(dir.Join(L"before.txt"));
    ASSERT_EQ(RunCaptured(tool + L" save " + saved).exitCode, 0u);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t command[] = L"probe.exe";
    // sizeof the array counts bytes and includes the terminating null, as REG_SZ needs.
    ASSERT_EQ(RegSetValueExW(key, L"TnHarnessTool", 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof(command)),
              ERROR_SUCCESS);
    // "-" in place of a second file compares the saved snapshot with the machine as it is now.
    // Both this run and the next must come before the value is deleted.
    const ProcessResult changed = RunCaptured(tool + L" diff " + saved + L" -");
    const ProcessResult excluded = RunCaptured(tool + L" diff " + saved + L" - *TnHarness*");
    RegDeleteValueW(key, L"TnHarnessTool");
    RegCloseKey(key);
    const ProcessResult restored = RunCaptured(tool + L" diff " + saved + L" -");

    // The tool exits with 1 when it finds differences and with 0 when none remain, whether they
    // were excluded by a pattern or undone.
    EXPECT_EQ(changed.exitCode, 1u);
    EXPECT_EQ(changed.output,
              "+ HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run : TnHarnessTool = REG_SZ \"probe.exe\"\n");
    EXPECT_EQ(excluded.exitCode, 0u) << excluded.output;
    EXPECT_EQ(restored.exitCode, 0u) << restored.output;
}
