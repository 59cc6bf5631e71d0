// The test's prefix is a copy of a template that shares Wine's own installed files with every other copy
// (tests/wine/prefix.sh): those refuse to be written, so that no test can change them under the others,
// while the files Wine writes are the copy's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring SystemFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

std::wstring WindowsFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetWindowsDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

// The error of opening the file for writing; 0 when it opened.
DWORD WriteOpenError(const std::wstring& path, DWORD disposition)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

TEST(PrefixCopy, WinesOwnFilesRefuseToBeWritten)
{
    for (const std::wstring& path : {SystemFile(L"kernel32.dll"), WindowsFile(L"notepad.exe")})
    {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        // Opening changes nothing yet; only once that is refused are the truncating dispositions tried.
        ASSERT_EQ(WriteOpenError(path, OPEN_EXISTING), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(WriteOpenError(path, CREATE_ALWAYS), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(WriteOpenError(path, TRUNCATE_EXISTING), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(PrefixCopy, FilesWineWritesAreTheCopysOwn)
{
    const std::wstring ini = WindowsFile(L"win.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(L"tn-prefix-copy", L"written", L"1", ini.c_str()));
    wchar_t value[8] = {};
    GetPrivateProfileStringW(L"tn-prefix-copy", L"written", L"", value, 8, ini.c_str());
    EXPECT_EQ(std::wstring(value), L"1");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TnTest\\prefix-copy", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
