// The files an installation must unpack, in package order, and where the build keeps each one's bytes.
// The tests' own table: a file the build forgets to pack (or packs for the wrong platform) fails them.
// Header only, shared by the end-to-end test programs.
#pragma once

#include <string>
#include <vector>

#include "testsupport/TestEnv.h"

namespace expected_package {

// Tells in which prefixes a row counts; ForThisPrefix evaluates it. A name whose bytes differ by
// platform has two rows, one Only32 and one Only64, so exactly one of them applies in a given
// prefix.
enum class Platform
{
    // Says nothing about the bitness of the bytes: Draxel32.dll is marked so and comes from the
    // 32-bit build in a 64-bit prefix too.
    Both,
    Only32,
    Only64
};
// Picks the root that SourcePath puts before a row's source. It is independent of Platform, so
// both have to be set to match.
enum class Origin
{
    Programs32,
    Programs64,
    SourceTree,
    Linux
};

struct File
{
    // Not unique in the table: TnSshServer.exe, TnLsa.dll and pelvars.exe each stand twice. Filter
    // with ForThisPrefix before looking up by name.
    const wchar_t* name; // below the installation folder
    Platform platform;
    Origin origin;
    // Starts without a backslash except for Linux rows, because SourcePath adds the separator for
    // the other origins only.
    const wchar_t* source; // below the origin's folder (Linux: an absolute path, backslashes)
};

inline const std::vector<File>& Files()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. Row order is part of the expectation: a new file goes where the package has it, not
    // at the end.
    static const std::vector<File> files = {
        {L"uninst.exe", Platform::Both, Origin::Programs32, L"uninst.exe"},
        {L"Draxel32.dll", Platform::Both, Origin::Programs32, L"Draxel32.dll"},
        {L"CryptoPP530Fips32.dll", Platform::Both, Origin::Programs32, L"CryptoPP530Fips32.dll"},
        {L"Draxel64.dll", Platform::Only64, Origin::Programs64, L"Draxel64.dll"},
        {L"CryptoPP530Fips64.dll", Platform::Only64, Origin::Programs64, L"CryptoPP530Fips64.dll"},
        {L"TnSshServer.exe", Platform::Only32, Origin::Programs32, L"TnSshServer.exe"},
        {L"TnSshServer.exe", Platform::Only64, Origin::Programs64, L"TnSshServer.exe"},
        {L"TnLsa.dll", Platform::Only32, Origin::Programs32, L"TnLsa.dll"},
        {L"TnLsa.dll", Platform::Only64, Origin::Programs64, L"TnLsa.dll"},
        {L"TssCtrl.exe", Platform::Both, Origin::Programs32, L"TssCtrl.exe"},
        {L"velso.exe", Platform::Both, Origin::Programs32, L"velso.exe"},
        {L"ScpServer.exe", Platform::Both, Origin::Programs32, L"ScpServer.exe"},
        {L"SftpServer.exe", Platform::Both, Origin::Programs32, L"SftpServer.exe"},
        {L"pelvars.exe", Platform::Only32, Origin::Programs32, L"pelvars.exe"},
        {L"pelvars.exe", Platform::Only64, Origin::Programs64, L"pelvars.exe"},
        {L"pelvarh32.dll", Platform::Both, Origin::Programs32, L"pelvarh32.dll"},
        {L"pelvarh64.dll", Platform::Only64, Origin::Programs64, L"pelvarh64.dll"},
        {L"TssCfg.exe", Platform::Both, Origin::Programs32, L"TssCfg.exe"},
        {L"TssCfgManip.exe", Platform::Both, Origin::Programs32, L"TssCfgManip.exe"},
        {L"TssCfgManip.idl", Platform::Both, Origin::SourceTree, L"programs\\TssCfgManip\\dist\\TssCfgManip.idl"},
        {L"tnPwd.exe", Platform::Both, Origin::Programs32, L"tnPwd.exe"},
        {L"tnRun.exe", Platform::Both, Origin::Programs32, L"tnRun.exe"},
        {L"TssStat.exe", Platform::Both, Origin::Programs32, L"TssStat.exe"},
        {L"TssStat.cpp", Platform::Both, Origin::SourceTree, L"programs\\TssStat\\dist\\TssStat.cpp"},
        {L"TermInfo\\ansi", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\a\\ansi"},
        {L"TermInfo\\cygwin", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\c\\cygwin"},
        {L"TermInfo\\linux", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\l\\linux"},
        {L"TermInfo\\scoansi", Platform::Both, Origin::Linux, L"\\usr\\share\\terminfo\\s\\scoansi"},
        {L"TermInfo\\screen", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\s\\screen"},
        {L"TermInfo\\vt100", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\v\\vt100"},
        {L"TermInfo\\vt102", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\v\\vt102"},
        {L"TermInfo\\vt220", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\v\\vt220"},
        {L"TermInfo\\vt320", Platform::Both, Origin::Linux, L"\\usr\\share\\terminfo\\v\\vt320"},
        {L"TermInfo\\wyse50", Platform::Both, Origin::Linux, L"\\usr\\share\\terminfo\\w\\wyse50"},
        {L"TermInfo\\wyse60", Platform::Both, Origin::Linux, L"\\usr\\share\\terminfo\\w\\wyse60"},
        {L"TermInfo\\xterm", Platform::Both, Origin::Linux, L"\\lib\\terminfo\\x\\xterm"},
        {L"TermInfo\\xterm-16color", Platform::Both, Origin::Linux, L"\\usr\\share\\terminfo\\x\\xterm-16color"},
    };
    return files;
}

inline bool ForThisPrefix(const File& file)
{
    if (file.platform == Platform::Both)
        return true;
    // Only32 and Only64 remain here, so comparing two truth values is enough: Only32 in a 32-bit
    // prefix gives false == false, which is a match, and in a 64-bit one false == true, which is
    // not.
    return (file.platform == Platform::Only64) == testsupport::TestEnv::Is64BitPrefix();
}

// The Windows path of the bytes the build packs as this file.
inline std::wstring SourcePath(const File& file)
{
    using testsupport::TestEnv;
    // There is no default label; Linux leaves the switch and gets its path from the last return.
    switch (file.origin)
    {
    case Origin::Programs32:
        return TestEnv::BinDir() + L"\\programs32\\bin\\" + file.source;
    case Origin::Programs64:
        return TestEnv::BinDir() + L"\\programs64\\bin\\" + file.source;
    case Origin::SourceTree:
        return TestEnv::SourceDir() + L"\\" + file.source;
    case Origin::Linux:
        break;
    }
    // Wine maps Z: to the root of the Linux file system by default, so \lib\terminfo\a\ansi
    // becomes Z:\lib\terminfo\a\ansi. The std::wstring is needed because a literal and a pointer
    // cannot be added.
    return std::wstring(L"Z:") + file.source;
}

// The names of the files of the running prefix's platform, in package order.
inline std::vector<std::wstring> NamesForThisPrefix()
{
    // Of the 37 rows 28 count for both platforms, 3 for 32-bit and 6 for 64-bit only, which gives
    // 31 names in a 32-bit prefix and 34 in a 64-bit one.
    std::vector<std::wstring> names;
    for (const File& file : Files())
        if (ForThisPrefix(file))
            names.push_back(file.name);
    return names;
}

} // namespace expected_package
