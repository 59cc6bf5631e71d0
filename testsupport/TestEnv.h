// Where the built programs and the sources are, as run-test.sh hands them to a test (Windows paths).
#pragma once

#include <string>

namespace testsupport {

struct TestEnv
{
    static std::wstring InstallerPath(); // TN_INSTALLER: the built installer
    static std::wstring BinDir(); // TN_BIN_DIR: the build directory
    static std::wstring SourceDir(); // TN_SOURCE_DIR: the repository
    static bool Is64BitPrefix(); // TN_PREFIX_ARCH is "win64"
    // A fixture program or tool built by tn_test_program(), e.g. TestProgram(L"tn-snapshot.exe").
    static std::wstring TestProgram(const std::wstring& fileName);
    // TN_TEST_PREFIX_LINUX: the prefix's folder as a Linux path (for messages; not usable as a Windows path).
    static std::wstring PrefixLinuxPath();

    // Value of an environment variable; throws std::runtime_error when it is not set.
    static std::wstring Required(const wchar_t* name);
};

} // namespace testsupport
