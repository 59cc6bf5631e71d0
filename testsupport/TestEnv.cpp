/*
 * Turns environment variables into settings for tests. The paths go through Required, which throws
 * when a variable is missing, while the architecture check takes a missing one as not 64-bit.
 */
#include "testsupport/TestEnv.h"

#include <windows.h>

#include <stdexcept>

namespace testsupport {

namespace {

bool Read(const wchar_t* name, std::wstring& value)
{
    // The first call returns the size with the terminator, the second the length without it:
    // "win64" gives 6, then 5, and the resize drops the extra character.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return false;
    value.resize(size);
    DWORD written = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(written);
    return true;
}

} // namespace

std::wstring TestEnv::Required(const wchar_t* name)
{
    std::wstring value;
    if (!Read(name, value))
    {
        std::string narrow;
        // Cutting each character to a byte keeps ASCII names intact.
        for (const wchar_t* p = name; *p; ++p)
            narrow += static_cast<char>(*p);
        throw std::runtime_error(narrow + " is not set: run the test through ctest (tests/wine/run-test.sh)");
    }
    return value;
}

std::wstring TestEnv::InstallerPath()
{
    return Required(L"TN_INSTALLER");
}

std::wstring TestEnv::BinDir()
{
    return Required(L"TN_BIN_DIR");
}

std::wstring TestEnv::SourceDir()
{
    return Required(L"TN_SOURCE_DIR");
}

std::wstring TestEnv::TestProgram(const std::wstring& fileName)
{
    return BinDir() + L"\\testbin\\" + fileName;
}

bool TestEnv::Is64BitPrefix()
{
    std::wstring arch;
    return Read(L"TN_PREFIX_ARCH", arch) && arch == L"win64";
}

std::wstring TestEnv::PrefixLinuxPath()
{
    return Required(L"TN_TEST_PREFIX_LINUX");
}

} // namespace testsupport
