// The one site choice: every row of the shared table, and the checks of a target folder against the machine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/PackageFileNames.h"
#include "core/SiteChoice.h"
#include "core/TargetFolderCheck.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/ExpectedPackage.h"
#include "tests/e2e/SiteChoiceCases.h"

namespace {

using namespace site_choice_cases;

// The test converts between the two sets of enumerations by number, so a value added or moved in
// one of them has to break the build here.
static_assert(static_cast<int>(Radio::NewNamed) == static_cast<int>(SiteRadio::NewNamed) &&
                  static_cast<int>(Radio::Existing) == static_cast<int>(SiteRadio::Existing) &&
                  static_cast<int>(Radio::NewDefault) == static_cast<int>(SiteRadio::NewDefault) &&
                  static_cast<int>(Radio::None) == static_cast<int>(SiteRadio::None),
              "the table's radio buttons are the choice's");
static_assert(static_cast<int>(Kind::Existing) == static_cast<int>(SiteKind::Existing) &&
                  static_cast<int>(Kind::NewNamed) == static_cast<int>(SiteKind::NewNamed) &&
                  static_cast<int>(Kind::NewDefault) == static_cast<int>(SiteKind::NewDefault),
              "the table's designations are the choice's");

std::string Narrow(const std::wstring& text)
{
    // Cuts each wide character down to one char, which is good enough for failure messages but
    // loses text outside that range.
    return std::string(text.begin(), text.end());
}

TEST(ChooseSite, DecidesEveryCaseOfTheTable)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const ExistingInstallations installations = InstallationsOf(c);
        SiteChoiceInput input(installations, c.location);
        // When the row names no radio button, the input keeps the default it was constructed with.
        if (c.radio)
            input.radio = static_cast<SiteRadio>(*c.radio);
        // A null pointer means that nothing was typed, which differs from an empty name that was
        // typed.
        input.typedName = c.typedName ? std::optional<std::wstring_view>(c.typedName) : std::nullopt;
        input.accepted = c.accepted;
        const SiteChoice choice = ChooseSite(input);
        EXPECT_EQ(static_cast<int>(choice.designated), static_cast<int>(c.designated));
        EXPECT_EQ(choice.installation, c.row);
        EXPECT_EQ(choice.siteName, c.siteName);
        // No refusal counts as exit code 0, the value the table uses for an accepted choice. The
        // refusal's text is printed to explain a mismatch.
        EXPECT_EQ(choice.refusal ? choice.refusal->exitCode : 0u, c.exitCode)
            << (choice.refusal ? Narrow(choice.refusal->text) : std::string());
        if (c.reasonStart && choice.refusal)
        {
            // rfind with position 0 can match only at the start, so this tests how the text
            // begins; the rest may vary with the case.
            EXPECT_EQ(choice.refusal->text.rfind(c.reasonStart, 0), 0u) << Narrow(choice.refusal->text);
        }
        EXPECT_EQ(choice.InstallEnabled(), c.exitCode == 0);
    }
}

// A relative location is used as its absolute form, taken from the current folder.
TEST(ChooseSite, MakesARelativeLocationAbsolute)
{
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring expected(current);
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += L"relative\\Tandrel SSH Server";
    const ExistingInstallations none;
    // The trailing backslash given here must be gone from the resulting folder.
    const SiteChoice choice = ChooseSite(SiteChoiceInput(none, L"relative\\Tandrel SSH Server\\"));
    EXPECT_EQ(choice.folder, expected);
    EXPECT_TRUE(choice.InstallEnabled());
    EXPECT_EQ(choice.designated, SiteKind::NewDefault);
}

TEST(ChooseSite, CaptionFollowsTheInstalledVersion)
{
    struct VersionCase
    {
        const wchar_t* version;
        std::wstring_view caption;
    };
    // The expected captions fit a comparison of versions as text: 10.00 sorts before 6.31 because
    // 1 comes before 6, so it gets the same caption as 6.20.
    for (const VersionCase& c : {VersionCase{L"6.20", UpgradeCaption}, VersionCase{L"6.31", ReplaceCaption},
                                 VersionCase{L"7.00", ReplaceCaption}, VersionCase{L"10.00", UpgradeCaption}})
    {
        ExistingInstallation record;
        record.uninstallKeyName = L"Tandrel SSH Server";
        record.counterpartName = L"Halvern";
        // Folder and location are the same, so the choice falls on this record and its version
        // decides the caption.
        record.installDir = record.targetDir = L"C:\\Sites\\Tandrel SSH Server";
        record.version = c.version;
        const ExistingInstallations installations{record};
        EXPECT_EQ(ChooseSite(SiteChoiceInput(installations, L"C:\\Sites\\Tandrel SSH Server")).caption, c.caption)
            << c.version;
    }
}

struct TargetCase
{
    const char* name;
    std::wstring folder;
    DWORD exitCode; // 0: no refusal
    // Only the beginning of the text is compared; it is left empty where no refusal is expected.
    std::wstring_view textStart;
};

// What the installation's steps would meet, answered before anything changes, with the codes those steps give.
TEST(TargetFolderRefusal, AnswersWhatTheInstallationWouldMeet)
{
    const testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Join(L"file"), "x");
    // Fills the path up to the exact limit, with 1 taken off for the backslash. The limit is 260 -
    // 1 - 1 - 31 = 227, so a temporary directory of 40 characters gets a name of 186.
    const std::wstring longest = dir.Join(std::wstring(LongestTargetFolder() - dir.Path().size() - 1, L'n'));
    // A file at the target itself gives 101 and a path that cannot be created gives 102, while a
    // path over the limit gives 110. The row for the missing drive needs a machine without a drive
    // Q.
    const TargetCase cases[] = {
        {"an existing folder", dir.Path(), 0, {}},
        {"a folder to be made", dir.Join(L"a\\b\\Tandrel SSH Server"), 0, {}},
        {"an existing file", dir.Join(L"file"), 101, TargetIsFileText},
        {"a file on the way", dir.Join(L"file\\Tandrel SSH Server"), 102, TargetPathHasFileText},
        {"a missing drive", L"Q:\\Sites\\Tandrel SSH Server", 102, TargetNoDriveText},
        {"a missing server", L"\\\\tn-no-such-server\\share\\Tandrel SSH Server", 102, TargetNoShareText},
        {"a name Windows refuses", dir.Join(L"a*?\\Tandrel SSH Server"), 102, TargetBadNameText},
        {"the longest folder", longest, 0, {}},
        {"one character longer", longest + L"n", 110, TargetTooLongStart},
        {"300 characters", dir.Join(std::wstring(300, L'x')), 110, TargetTooLongStart},
    };
    for (const TargetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<SiteRefusal> refusal = TargetFolderRefusal(c.folder);
        EXPECT_EQ(refusal ? refusal->exitCode : 0u, c.exitCode) << (refusal ? Narrow(refusal->text) : std::string());
        if (refusal)
        {
            EXPECT_EQ(refusal->text.rfind(c.textStart, 0), 0u) << Narrow(refusal->text);
        }
    }
    // Nothing was made on the way.
    EXPECT_EQ(GetFileAttributesW(dir.Join(L"a").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The longest folder leaves room for the longest path below it and for the control panel's command line.
TEST(TargetFolderRefusal, TheLongestFolderFitsEveryPathBelowIt)
{
    // The package's entries (the end-to-end tests hold the package to this table).
    bool found = false;
    for (const expected_package::File& file : expected_package::Files())
    {
        // No entry may be longer than the name on which the limit is based, or its full path could
        // pass MAX_PATH in the longest allowed folder.
        EXPECT_LE(std::wstring_view(file.name).size(), PackageFileName::LongestEntryName.size()) << file.name;
        found = found || PackageFileName::LongestEntryName == file.name;
    }
    EXPECT_TRUE(found);
    // The configuration tool's "Config\TnSshServer-HostKeys.wst" is longer still.
    EXPECT_EQ(LongestTargetFolder(), static_cast<size_t>(MAX_PATH - 1 - 1 - 31));
}

} // namespace
