// The machine state the authentication package set-up changes, read and reset directly with the Win32 API,
// and a fixture that gives every test a fresh machine and an unattended installer state.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/RunJournal.h"
#include "core/SilentExit.h"
#include "testsupport/ExitCodeOf.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

namespace lsa_test {

using Lines = std::vector<std::wstring>;

// The native system directory as this 32-bit process reaches it with redirection on.
std::wstring NativeSystemDir();
std::wstring NativeCopy(); // NativeSystemDir() + "\TnLsa.dll"
std::wstring RedirectedCopy(); // syswow64 in a 64-bit prefix, empty in a 32-bit one
std::vector<std::wstring> AsideFiles(); // "TnL*.tmp" in the native system directory

bool Exists(const std::wstring& path);
using testsupport::ContentOf;
void CopyOrFail(const std::wstring& from, const std::wstring& to);

// "RefCount" in the 32-bit view; nullopt when the value (or the key) is missing.
std::optional<DWORD> RefCount();
void SetRefCount(DWORD count);
bool CountKeyIn64BitView(); // the key exists in the 64-bit view (64-bit prefix only)
void DeleteCountKey(); // with the records of the sites' shares below it

// The sites (service names) the tests set the package up for: this run's, and one set up before.
inline const std::wstring ThisSite = L"TnSshServer-LsaTest";
inline const std::wstring EarlierSite = L"TnSshServer-LsaEarlier";

std::vector<std::wstring> AuthenticationPackages();
bool AuthenticationPackagesPresent();
void SetAuthenticationPackages(const std::vector<std::wstring>& names);
void DeleteAuthenticationPackages();
size_t Occurrences(const std::vector<std::wstring>& names, const std::wstring& name);

// "PendingFileRenameOperations", raw elements.
std::vector<std::wstring> PendingRenames();

// The built package for the prefix's platform, and the stand-ins with major versions 10 and 12.
std::wstring BuiltTnLsa();
std::wstring TestTnLsa(int major);

using testsupport::ExitCodeOf;

// The bytes of the package file in the run's installation directory, as the extraction unpacked them.
std::vector<BYTE> UnpackedTnLsa();

// Fresh machine (no copy, no count key, the prefix's own list) and an unattended run whose installation
// directory holds the built package; everything is put back afterwards.
class LsaMachineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const std::wstring& Commands() const;
    std::wstring Source() const { return installDir.Join(L"TnLsa.dll"); }

    testsupport::TempDir installDir;
    // The list as Windows always has one (a new Wine prefix has none): the prefix's own, or msv1_0 alone.
    std::vector<std::wstring> originalPackages;
    bool packagesValueWasAbsent = false;
    // The operations under test on their own keep no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
};

} // namespace lsa_test
