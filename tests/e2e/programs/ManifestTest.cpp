// Every program of the package that runs on its own carries a manifest: the execution level Windows starts
// it with (without one, its writes to protected folders and keys are virtualised), common controls 6 where
// it shows windows, and nothing that would stop the 64-bit build from starting.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

namespace {

// The RT_MANIFEST resource 1 of the program; empty when it has none.
std::string ManifestOf(const std::wstring& path)
{
    const HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    std::string text;
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
        if (const HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

std::string LevelOf(const std::string& manifest)
{
    std::smatch match;
    return std::regex_search(manifest, match,
                             std::regex(R"re(<requestedExecutionLevel level="([A-Za-z]+)" uiAccess="false"/>)re"))
               ? match[1].str()
               : "";
}

bool NeedsCommonControls6(const std::string& manifest)
{
    return std::regex_search(manifest,
                             std::regex(R"re(name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0")re"));
}

} // namespace

TEST(Manifests, EachProgramHasItsLevelAndCommonControlsWhereItShowsWindows)
{
    const struct
    {
        const wchar_t* program; // below the build folder
        const char* level;
        bool windows;
        bool only64BitPrefix = false; // a 32-bit system cannot open a 64-bit program, not even as data
    } cases[] = {
        {L"programs32\\bin\\uninst.exe", "requireAdministrator", true},
        {L"programs32\\bin\\TssCfgManip.exe", "requireAdministrator", true},
        {L"programs32\\bin\\TssCtrl.exe", "asInvoker", true},
        {L"programs32\\bin\\TssCfg.exe", "asInvoker", false},
        {L"programs32\\bin\\TssStat.exe", "asInvoker", false},
        {L"programs32\\bin\\TnSshServer.exe", "asInvoker", false},
        {L"programs64\\bin\\TnSshServer.exe", "asInvoker", false, true},
    };
    for (const auto& c : cases)
    {
        if (c.only64BitPrefix && !testsupport::TestEnv::Is64BitPrefix())
            continue;
        const std::wstring path = testsupport::TestEnv::BinDir() + L"\\" + c.program;
        const std::string name(path.begin(), path.end());
        const std::string manifest = ManifestOf(path);
        ASSERT_FALSE(manifest.empty()) << name;
        EXPECT_EQ(LevelOf(manifest), c.level) << name;
        EXPECT_EQ(NeedsCommonControls6(manifest), c.windows) << name;
        // An architecture that differs from the program's keeps Windows from starting it at all.
        EXPECT_EQ(manifest.find("processorArchitecture=\"x86\""), std::string::npos) << name;
        EXPECT_EQ(manifest.find("processorArchitecture=\"amd64\""), std::string::npos) << name;
    }
}

// The manifests keep the programs startable: each answers a plain start as before.
TEST(Manifests, TheProgramsStillStart)
{
    for (const wchar_t* program : {L"programs32\\bin\\TssCfg.exe", L"programs32\\bin\\TnSshServer.exe"})
    {
        const std::wstring path = testsupport::TestEnv::BinDir() + L"\\" + program;
        const testsupport::ProcessResult run = testsupport::RunCaptured(testsupport::QuoteArgument(path));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u) << std::string(path.begin(), path.end()) << run.output;
    }
    if (testsupport::TestEnv::Is64BitPrefix())
    {
        const std::wstring server = testsupport::TestEnv::BinDir() + L"\\programs64\\bin\\TnSshServer.exe";
        EXPECT_EQ(testsupport::RunCaptured(testsupport::QuoteArgument(server)).exitCode, 0u);
    }
}
