// A registry key of its own for one test, HKCU\Software\TnTest\winsys\<test name>, removed at scope end.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

// Owns the open handle and the key's lifetime; tests reach the key by handle, by subkey or by path
// text, whichever form the class under test takes.
class ScratchKey
{
public:
    // Must run inside a test, since the key is named after the current one, such as
    // "RegList.ListsEverySubKeyName". The view is 0 or a WOW64 flag, and is used for creating and
    // removing alike.
    explicit ScratchKey(HKEY root = HKEY_CURRENT_USER, REGSAM view = 0) : root_(root), view_(view)
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(test->test_suite_name()) + "." + test->name();
        subKey_ = L"Software\\TnTest\\winsys\\" + std::wstring(name.begin(), name.end());
        // Clears what an interrupted earlier run may have left, so that the test starts with an
        // empty key.
        Remove();
        if (RegCreateKeyExW(root_, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr))
            ADD_FAILURE() << "cannot create the scratch key";
    }
    ~ScratchKey()
    {
        if (key_)
            RegCloseKey(key_);
        Remove();
    }
    // A copy would close the same handle and delete the same key a second time.
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    HKEY Key() const { return key_; }
    const std::wstring& SubKey() const { return subKey_; }
    // The key path as text with the given root name ("HKCU\\Software\\...").
    std::wstring Path(const std::wstring& rootName = L"HKCU") const { return rootName + L"\\" + subKey_; }

    void SetRaw(const wchar_t* name, DWORD type, const std::vector<BYTE>& data) const
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, name, 0, type, data.data(), static_cast<DWORD>(data.size())));
    }
    // Stores exactly the characters given and adds no terminator, so callers write each NUL
    // themselves: L"a\0"s is stored as four bytes, L"abc"s as six without an end.
    void SetText(const wchar_t* name, DWORD type, const std::wstring& textWithNuls) const
    {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(textWithNuls.data());
        SetRaw(name, type, std::vector<BYTE>(bytes, bytes + textWithNuls.size() * sizeof(wchar_t)));
    }
    // The stored type and bytes of a value; type 0 when it is absent.
    std::vector<BYTE> Raw(const wchar_t* name, DWORD& type) const
    {
        DWORD size = 0;
        type = 0;
        if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        {
            // A failed query may have left something in type, so it is set back to the value that
            // means absent.
            type = 0;
            return {};
        }
        std::vector<BYTE> data(size);
        RegQueryValueExW(key_, name, nullptr, &type, data.data(), &size);
        data.resize(size);
        return data;
    }

private:
    // Deletes the key and everything below it, opening its parent in the key's view.
    void Remove() const
    {
        // Splits the path at its last backslash, because the tree is deleted by name from its open
        // parent: "Software\TnTest\winsys" and the test's own name.
        const size_t slash = subKey_.rfind(L'\\');
        HKEY parent = nullptr;
        // On a first run the parent does not exist yet, so there is nothing to delete.
        if (RegOpenKeyExW(root_, subKey_.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view_, &parent))
            return;
        RegDeleteTreeW(parent, subKey_.substr(slash + 1).c_str());
        RegCloseKey(parent);
    }

    HKEY root_;
    REGSAM view_;
    std::wstring subKey_;
    HKEY key_ = nullptr;
};

// Takes int so that characters and numbers can be mixed in one list; each is cut to its low byte.
inline std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int value : values)
        bytes.push_back(static_cast<BYTE>(value));
    return bytes;
}
