// The uninstaller unpacked from the package into a new protected folder of the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <random>
#include <regex>

#include "UpgradeTestSupport.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "foundation/WException.h"
#include "testsupport/MachineRead.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "upgrade/CopyUninstallerToTemp.h"
#include "winsys/DeleteOnReboot.h"

namespace {

const std::string UninstallerContent = "the uninstaller's bytes";

// Bytes that do not compress, so that a cut through the stream falls inside this entry.
std::string Incompressible(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// The uninstaller first, then a large entry of group 2; the stream is cut off in the middle of the large
// entry, so that only a decoding that stops after the uninstaller succeeds.
std::vector<BYTE> CutPackage()
{
    const Bytes raw = TestContainer()
                          .Entry("uninst.exe", UninstallerContent, 1)
                          .Entry("Draxel32.dll", Incompressible(1 << 20), 2)
                          .Raw();
    Bytes stream = CompressAlone(raw);
    stream.resize(stream.size() / 2);
    return stream;
}

struct CapturedDirectory {
    std::wstring path;
    std::vector<BYTE> descriptor;  // self-relative copy
};
std::vector<CapturedDirectory>* capturedDirectories = nullptr;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;

BOOL WINAPI CaptureCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    CapturedDirectory captured{path, {}};
    if (attributes && attributes->lpSecurityDescriptor) {
        DWORD size = 0;
        MakeSelfRelativeSD(attributes->lpSecurityDescriptor, nullptr, &size);
        captured.descriptor.resize(size);
        if (!MakeSelfRelativeSD(attributes->lpSecurityDescriptor, captured.descriptor.data(), &size))
            captured.descriptor.clear();
    }
    capturedDirectories->push_back(captured);
    return realCreateDirectory(path, attributes);
}

struct AceSummary {
    std::wstring sid;
    BYTE flags;
    ACCESS_MASK mask;
    bool operator==(const AceSummary& o) const { return sid == o.sid && flags == o.flags && mask == o.mask; }
};

std::vector<AceSummary> DaclOf(const std::vector<BYTE>& descriptor, bool& isProtected)
{
    std::vector<AceSummary> aces;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR(descriptor.data()), &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR(descriptor.data()), &present, &dacl, &defaulted) || !dacl)
        return aces;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(dacl, i, &ace);
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        LPWSTR sidText = nullptr;
        ConvertSidToStringSidW(PSID(&allowed->SidStart), &sidText);
        aces.push_back({sidText ? sidText : L"?", allowed->Header.AceFlags, allowed->Mask});
        LocalFree(sidText);
    }
    return aces;
}

class CopyUninstallerToTempTest : public ::testing::Test {
protected:
    CopyUninstallerToTempTest() : tmp_(L"TMP", temp_.Path()), temp2_(L"TEMP", temp_.Path()) {}

    std::wstring TempPath() const { return temp_.Path(); }

    StateScope state_;
    testsupport::TempDir temp_;
    ScopedVariable tmp_;
    ScopedVariable temp2_;
};

TN_SEAM_CALL TempUninstaller CopyWithCapturedDirectories(std::vector<CapturedDirectory>& captured)
{
    capturedDirectories = &captured;
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> hook("CreateDirectoryW", &CaptureCreateDirectory);
    realCreateDirectory = hook.Original();
    return CopyUninstallerToTemp();
}

TEST_F(CopyUninstallerToTempTest, UnpacksOnlyTheUninstallerIntoANewProtectedFolderAndStopsDecodingAfterIt)
{
    const std::vector<BYTE> stream = CutPackage();
    PackageResource resource(stream);
    std::vector<CapturedDirectory> captured;
    const TempUninstaller copy = CopyWithCapturedDirectories(captured);

    EXPECT_TRUE(std::regex_match(copy.tempDir, std::wregex(std::regex_replace(TempPath(), std::wregex(LR"(\\)"),
                                                                              L"\\\\") +
                                                           LR"(\\Tandrel-[0-9A-F]{4})")))
        << copy.tempDir;
    EXPECT_EQ(copy.uninstallerPath, copy.tempDir + L"\\uninst.exe");
    const std::vector<BYTE> content = ReadFileBytes(copy.uninstallerPath);
    EXPECT_EQ(std::string(content.begin(), content.end()), UninstallerContent);
    EXPECT_EQ(GetFileAttributesW((copy.tempDir + L"\\Draxel32.dll").c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].path, copy.tempDir);
    bool isProtected = false;
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_EQ(DaclOf(captured[0].descriptor, isProtected),
              (std::vector<AceSummary>{{L"S-1-3-0", inherited, FILE_ALL_ACCESS},
                                       {L"S-1-5-32-544", inherited, FILE_ALL_ACCESS},
                                       {L"S-1-5-18", inherited, FILE_ALL_ACCESS}}));
    EXPECT_TRUE(isProtected);

    // The file goes at the next restart; the folder stays.
    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    bool scheduled = false;
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
        scheduled |= _wcsicmp(pending[i].c_str(), (L"\\??\\" + copy.uninstallerPath).c_str()) == 0 &&
                     pending[i + 1].empty();
    EXPECT_TRUE(scheduled);
    Ravix::CancelDeleteOnReboot(copy.uninstallerPath);

    // The same stream cannot be unpacked as a whole.
    testsupport::TempDir full;
    WriteFilesFromLzmaStream extraction;
    EXPECT_THROW(extraction.Extract(InstallTargets{full.Path(), {}, {}, {}}, 1 | 2), WException);
}

TEST_F(CopyUninstallerToTempTest, FailuresNameTheStepAndTheCause)
{
    std::wstring error;
    {
        // No package resource in the test executable.
        try {
            CopyUninstallerToTemp();
        } catch (const WException& e) {
            error = e.Description();
        }
        EXPECT_EQ(error.rfind(L"Copying uninst.exe to temporary path failed: FindResourceW() failed: ", 0), 0u)
            << error;
    }
    {
        const std::wstring missing = TempPath() + L"\\missing";
        ScopedVariable tmp(L"TMP", missing);
        ScopedVariable temp(L"TEMP", missing);
        try {
            CopyUninstallerToTemp();
        } catch (const SystemError& e) {
            error = e.Description();
        }
        const std::wregex form(L"Creating temporary directory '" +
                               std::regex_replace(missing, std::wregex(LR"(\\)"), L"\\\\") +
                               LR"(\\Tandrel-[0-9A-F]{4}' failed: CreateDirectory\(\) failed: Windows error 3: .+)");
        EXPECT_TRUE(std::regex_match(error, form)) << error;
    }
}

}  // namespace
