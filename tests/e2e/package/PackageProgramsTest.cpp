// The built installer and the package's programs under Windows: the installer starts, its resources are found
// the way the product looks them up, every program runs and prints its banner, every library loads.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

using testsupport::TestEnv;

namespace {

// Selects the package directory in ProgramPath and decides in RunsHere whether a program can be
// started. A file name alone is not enough, since some files ship in both builds under one name.
enum class Bits
{
    x86,
    x64
};

struct Program
{
    const wchar_t* fileName;
    Bits bits;
};

// The programs that only identify themselves; the uninstaller, the control panel, the configuration tool
// and the status tool have behaviours of their own (tests/e2e/programs).
const Program Executables[] = {
    {L"TnSshServer.exe", Bits::x86}, {L"TnSshServer.exe", Bits::x64}, {L"velso.exe", Bits::x86},
    {L"ScpServer.exe", Bits::x86},   {L"SftpServer.exe", Bits::x86},  {L"pelvars.exe", Bits::x86},
    {L"pelvars.exe", Bits::x64},     {L"TssCfg.exe", Bits::x86},      {L"tnPwd.exe", Bits::x86},
    {L"tnRun.exe", Bits::x86},
};

// TnLsa.dll stands here once per build, and the file version test relies on both entries.
const Program Libraries[] = {
    {L"Draxel32.dll", Bits::x86},  {L"CryptoPP530Fips32.dll", Bits::x86}, {L"TnLsa.dll", Bits::x86},
    {L"pelvarh32.dll", Bits::x86}, {L"Draxel64.dll", Bits::x64},          {L"CryptoPP530Fips64.dll", Bits::x64},
    {L"TnLsa.dll", Bits::x64},     {L"pelvarh64.dll", Bits::x64},
};

std::wstring ProgramPath(const Program& program)
{
    // For example {L"TnLsa.dll", Bits::x64} gives <BinDir>\programs64\bin\TnLsa.dll. The brackets
    // around the choice are needed because + binds tighter than ?:.
    return TestEnv::BinDir() + (program.bits == Bits::x86 ? L"\\programs32\\bin\\" : L"\\programs64\\bin\\") +
           program.fileName;
}

// Cuts each wide character down to one char, which is right for ASCII only. That is enough for the
// file names and failure messages here.
std::string Narrow(const wchar_t* text)
{
    return std::string(text, text + wcslen(text));
}

// Lets unique_ptr own a module. It is not called for a null handle, so a failed load needs no
// special case.
struct ModuleFree
{
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ModuleHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// Maps the file without running its code or loading what it imports, so a module of the other
// bitness works too. A failure gives an empty handle, and callers print GetLastError().
ModuleHandle LoadAsData(const std::wstring& path)
{
    return ModuleHandle(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// (major << 16 | minor, build << 16 | revision) of the file version, or zeros without a version resource.
std::pair<DWORD, DWORD> FileVersion(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // Zero comes back for a file that cannot be read as well as for one without a version
    // resource.
    if (size == 0)
        return {0, 0};
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // fixed points into block, so the numbers have to be copied out before block goes away. The
    // size check keeps a short entry from being read as a full structure.
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixedSize < sizeof *fixed)
        return {0, 0};
    return {fixed->dwFileVersionMS, fixed->dwFileVersionLS};
}

// A text of the version resource's string table (US English, Unicode), empty when it is missing.
std::wstring VersionText(const std::wstring& path, const wchar_t* name)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> block(size);
    wchar_t* text = nullptr;
    UINT length = 0;
    // The table's name is the language 0409 followed by the code page 04B0, both in hex. A table
    // stored under another pair is not found and gives an empty text.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
        return {};
    // The reported length normally counts the terminating null, which would spoil a comparison of
    // strings: "6.31" arrives with length 5 and is cut to 4. The test for length > 0 keeps the
    // index from wrapping round when the value is empty.
    return std::wstring(text, length > 0 && text[length - 1] == L'\0' ? length - 1 : length);
}

bool RunsHere(const Program& program)
{
    return program.bits == Bits::x86 || TestEnv::Is64BitPrefix();
}

} // namespace

TEST(Installer, StartsAndEnds)
{
    const testsupport::ProcessResult result =
        testsupport::RunCaptured(testsupport::QuoteArgument(TestEnv::InstallerPath()) + L" -help");
    EXPECT_FALSE(result.timedOut);
    // With -help the installer ends with code 200, not 0.
    EXPECT_EQ(result.exitCode, 200u);
    EXPECT_NE(result.output.find("Tandrel SSH Server 6.31"), std::string::npos) << result.output;
}

TEST(Installer, ResourcesAreFoundAsTheProductLooksThemUp)
{
    // Has to live until the end of the test: the resource pointers below point into this mapping
    // and are not freed on their own.
    const ModuleHandle installer = LoadAsData(TestEnv::InstallerPath());
    ASSERT_TRUE(installer) << GetLastError();
    // LOAD_LIBRARY_AS_DATAFILE tags the handle's low bits; resource calls accept it.
    const HMODULE module = installer.get();

    const HRSRC package = FindResourceW(module, MAKEINTRESOURCEW(130), L"BINARY");
    ASSERT_TRUE(package) << GetLastError();
    const DWORD size = SizeofResource(module, package);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, package)));
    ASSERT_TRUE(data);
    // Makes sure there is data before the first byte is read.
    ASSERT_GT(size, 13u);
    EXPECT_EQ(data[0], 0x5D);

    // Number 130 also names the BINARY resource above; type and number together identify a
    // resource, so the two do not clash.
    for (int document : {129, 130})
    {
        const HRSRC rtf = FindResourceW(module, MAKEINTRESOURCEW(document), L"RTF");
        ASSERT_TRUE(rtf) << document;
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, rtf)));
        ASSERT_TRUE(text);
        // A resource has no terminating null, so the length is given and just the first six
        // characters are read.
        EXPECT_EQ(std::string(text, 6), "{\\rtf1") << document;
    }

    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(103), RT_DIALOG));
    for (const auto& [id, pixels] : {std::pair{117, 32}, std::pair{119, 16}})
    {
        // With width and height 0 and no LR_DEFAULTSIZE, the icon keeps the size stored in the
        // resource, so the check below sees the real 32 or 16 pixels and not a scaled picture.
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, 0));
        ASSERT_TRUE(icon) << id;
        ICONINFO info = {};
        // Hands out new bitmaps that the caller must delete, separately from the icon.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap = {};
        // The mask is measured because every icon has one, while hbmColor is null for a black and
        // white icon.
        GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, pixels) << id;
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
}

TEST(PackagePrograms, EachProgramPrintsItsNameAndVersion)
{
    for (const Program& program : Executables)
    {
        // A 64-bit program cannot start in a 32-bit prefix, so it is passed over without a
        // failure.
        if (!RunsHere(program))
            continue;
        const std::wstring path = ProgramPath(program);
        const testsupport::ProcessResult result = testsupport::RunCaptured(testsupport::QuoteArgument(path));
        EXPECT_EQ(result.exitCode, 0u) << Narrow(path.c_str());
        // The whole output must match, for example "velso.exe 6.31\r\n"; a further line or a
        // different line end fails.
        EXPECT_EQ(result.output, Narrow(program.fileName) + " 6.31\r\n") << Narrow(path.c_str());
    }
}

TEST(PackagePrograms, EachLibraryLoads)
{
    for (const Program& program : Libraries)
    {
        const std::wstring path = ProgramPath(program);
        if (program.bits == Bits::x86)
        {
            // A real load: the imports are resolved and DllMain runs, so a dependency that cannot
            // be found shows up here.
            const ModuleHandle library(LoadLibraryW(path.c_str()));
            EXPECT_TRUE(library) << Narrow(path.c_str()) << " error " << GetLastError();
        }
        else if (TestEnv::Is64BitPrefix())
        {
            // A 32-bit process cannot run 64-bit code; on 64-bit Windows it can map the image.
            EXPECT_TRUE(LoadAsData(path)) << Narrow(path.c_str()) << " error " << GetLastError();
        }
    }
}

TEST(PackagePrograms, AuthenticationPackageHasFileVersion11)
{
    for (const Program& program : Libraries)
    {
        // The conversion to wstring makes this a comparison of text; two plain pointers would be
        // compared by address.
        if (std::wstring(program.fileName) != L"TnLsa.dll")
            continue;
        // 11 << 16 is 11.0 in the high half, and the 0 stands for build and revision. RunsHere is
        // not asked, because reading a version resource runs nothing.
        const std::pair<DWORD, DWORD> expected{11u << 16, 0};
        EXPECT_EQ(FileVersion(ProgramPath(program)), expected) << (program.bits == Bits::x86 ? 32 : 64);
    }
}

// One row of what a file must say about itself. The name in program serves twice: it locates the
// file and is the expected OriginalFilename.
struct ShippedFile
{
    Program program;
    const wchar_t* description;
    DWORD fileMajor; // the file version is major.minor.0.0
    DWORD fileMinor;
};

// Expected in each file, whatever its own description says.
const wchar_t* const ProductName = L"Tandrel SSH Server";

// Every file the package ships, and the installer.
const ShippedFile ShippedFiles[] = {
    {{L"uninst.exe", Bits::x86}, L"Tandrel SSH Server uninstaller", 6, 31},
    {{L"Draxel32.dll", Bits::x86}, L"Tandrel SSH Server protocol library", 6, 31},
    {{L"CryptoPP530Fips32.dll", Bits::x86}, L"Tandrel SSH Server cryptographic library", 6, 31},
    {{L"Draxel64.dll", Bits::x64}, L"Tandrel SSH Server protocol library", 6, 31},
    {{L"CryptoPP530Fips64.dll", Bits::x64}, L"Tandrel SSH Server cryptographic library", 6, 31},
    {{L"TnSshServer.exe", Bits::x86}, L"Tandrel SSH Server service", 6, 31},
    {{L"TnSshServer.exe", Bits::x64}, L"Tandrel SSH Server service", 6, 31},
    {{L"TnLsa.dll", Bits::x86}, L"Tandrel SSH Server LSA authentication package", 11, 0},
    {{L"TnLsa.dll", Bits::x64}, L"Tandrel SSH Server LSA authentication package", 11, 0},
    {{L"TssCtrl.exe", Bits::x86}, L"Tandrel SSH Server Control Panel", 6, 31},
    {{L"velso.exe", Bits::x86}, L"Tandrel SSH Server helper", 6, 31},
    {{L"ScpServer.exe", Bits::x86}, L"Tandrel SSH Server SCP server", 6, 31},
    {{L"SftpServer.exe", Bits::x86}, L"Tandrel SSH Server SFTP server", 6, 31},
    {{L"pelvars.exe", Bits::x86}, L"Tandrel SSH Server session environment", 6, 31},
    {{L"pelvars.exe", Bits::x64}, L"Tandrel SSH Server session environment", 6, 31},
    {{L"pelvarh32.dll", Bits::x86}, L"Tandrel SSH Server session environment library", 6, 31},
    {{L"pelvarh64.dll", Bits::x64}, L"Tandrel SSH Server session environment library", 6, 31},
    {{L"TssCfg.exe", Bits::x86}, L"Tandrel SSH Server configuration", 6, 31},
    {{L"TssCfgManip.exe", Bits::x86}, L"Tandrel SSH Server configuration tool", 6, 31},
    {{L"tnPwd.exe", Bits::x86}, L"Tandrel SSH Server password tool", 6, 31},
    {{L"tnRun.exe", Bits::x86}, L"Tandrel SSH Server program launcher", 6, 31},
    {{L"TssStat.exe", Bits::x86}, L"Tandrel SSH Server status tool", 6, 31},
};

void ExpectDescribesItself(const std::wstring& path, const wchar_t* fileName, const wchar_t* description,
                           DWORD fileMajor, DWORD fileMinor)
{
    // Adds the path to each failure below, which would otherwise name just the text that differs.
    SCOPED_TRACE(Narrow(path.c_str()));
    // The shift binds tighter than |, so 6 and 31 give 6 << 16 | 31; build and revision must be 0.
    const std::pair<DWORD, DWORD> fileVersion{fileMajor << 16 | fileMinor, 0};
    EXPECT_EQ(FileVersion(path), fileVersion);
    const std::wstring fileVersionText =
        fileMinor == 0 ? std::to_wstring(fileMajor) + L".0.0.0" : std::to_wstring(fileMajor) + L"." + std::to_wstring(fileMinor);
    // ProductVersion is 6.31 for each file, including TnLsa.dll with its file version 11.
    const std::pair<const wchar_t*, std::wstring> texts[] = {
        {L"FileVersion", fileVersionText}, {L"ProductVersion", L"6.31"},      {L"ProductName", ProductName},
        {L"CompanyName", L"Tandrel"},      {L"FileDescription", description}, {L"OriginalFilename", fileName},
    };
    for (const auto& [name, expected] : texts)
        EXPECT_EQ(VersionText(path, name), expected) << Narrow(name);
}

TEST(ShippedFiles, EachDescribesItselfInItsVersionResource)
{
    for (const ShippedFile& file : ShippedFiles)
        ExpectDescribesItself(ProgramPath(file.program), file.program.fileName, file.description, file.fileMajor,
                              file.fileMinor);
    // The installer lies outside the two program directories, so ProgramPath cannot locate it. Its
    // expected original name is written out and does not depend on what the file is called on
    // disk.
    ExpectDescribesItself(TestEnv::InstallerPath(), L"TnSshServer-Inst.exe", L"Tandrel SSH Server Installer", 6, 31);
}

// Shortcuts and the uninstall entry show the first icon of these files.
TEST(ShippedFiles, UninstallerAndControlPanelShowTheSiteIcon)
{
    for (const wchar_t* fileName : {L"uninst.exe", L"TssCtrl.exe"})
    {
        const std::wstring path = ProgramPath({fileName, Bits::x86});
        HICON large = nullptr;
        HICON small = nullptr;
        // Index 0 asks for the first icon, once in the system's large and once in its small size;
        // 32 and 16 pixels are those sizes at normal scaling.
        ExtractIconExW(path.c_str(), 0, &large, &small, 1);
        // Both handles start as null, so an icon that was not extracted is noticed before it is
        // used.
        ASSERT_TRUE(large && small) << Narrow(fileName);
        for (const auto& [icon, pixels] : {std::pair{large, 32}, std::pair{small, 16}})
        {
            ICONINFO info = {};
            ASSERT_TRUE(GetIconInfo(icon, &info)) << Narrow(fileName);
            BITMAP bitmap = {};
            GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, pixels) << Narrow(fileName);
            // The two bitmaps from GetIconInfo and the icon itself are separate objects, and each
            // has to be released.
            DeleteObject(info.hbmMask);
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            DestroyIcon(icon);
        }
    }
}
