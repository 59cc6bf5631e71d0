// Two processes editing the same test value at once, each through CRegSafeModify::Run.
#include "tests/fixtures/guarded_editor/AppendEditor.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/TestLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Ravix;
using guarded_fixture::AppendEditor;
using guarded_fixture::GuardedEditorProcess;
using guarded_fixture::NamedEvent;

namespace {

constexpr int AppendsPerProcess = 40;
// Widens the gap between reading the list and writing it back, so that unguarded edits by two
// processes would very likely overlap and lose items.
constexpr DWORD PauseBetweenReadAndWriteMs = 2;
constexpr DWORD ProcessTimeLimitMs = 120000;

TEST(ConcurrentRun, TwoProcessesAppendingAtOnceLoseNothing)
{
    const std::wstring subKey = L"Software\\TnTest\\guarded\\Concurrent-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring keyPath = L"HKCU\\" + subKey;
    const std::wstring valueName = L"list";
    // Removes what an earlier process with the same id may have left, which would spoil the
    // counts.
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    NamedEvent start(L"start");
    // The child receives the event by name, so the event has to exist before the process is
    // created.
    GuardedEditorProcess other(
        {L"append", keyPath, valueName, L"other", std::to_wstring(AppendsPerProcess), start.Name()});
    start.Set();
    for (int i = 0; i < AppendsPerProcess; ++i)
        AppendEditor(keyPath, valueName, L"this-" + std::to_wstring(i), PauseBetweenReadAndWriteMs).Run();
    DWORD exitCode = 0;
    // The list may be read only once the child has ended; before that its last items could still
    // be missing.
    ASSERT_TRUE(other.Wait(ProcessTimeLimitMs, exitCode));
    EXPECT_EQ(exitCode, 0u) << other.Output();

    StringList list = guarded_test::ReadHkcuList(subKey, valueName);
    // The list is already in memory, so the key can go before the checks, and a failed check
    // leaves nothing behind in the registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    // 2 * 40 = 80 items. Together with the checks below that each expected item occurs exactly
    // once, this rules out foreign entries.
    EXPECT_EQ(list.size(), size_t(2 * AppendsPerProcess));
    for (const wchar_t* prefix : {L"this-", L"other-"})
    {
        for (int i = 0; i < AppendsPerProcess; ++i)
        {
            const std::wstring item = prefix + std::to_wstring(i);
            EXPECT_EQ(std::count(list.begin(), list.end(), item), 1) << "missing or doubled";
        }
        // Each process's items stay in the order it appended them.
        std::vector<int> order;
        // Takes 7 from "this-7". Numbers are compared instead of text, because "this-10" would
        // sort before "this-9".
        for (const auto& element : list)
            if (element.rfind(prefix, 0) == 0)
                order.push_back(std::stoi(element.substr(wcslen(prefix))));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

} // namespace
