// One shell link: saved with its fields, rolled back, and the failure policy of a link that cannot be made.
#include "RegistrationsFixture.h"

#include "foundation/WindowsErrorText.h"
#include "InstallLib/CreateShortcut.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MessageBoxSeam.h"
#include "tests/e2e/install/ShortcutReader.h"

namespace {

// Constructs CreateShortcut against a temporary folder and compares the link file, the console
// lines, the recorded uninstall commands and the warning bits with what is expected. The
// constructor does the work and the destructor undoes it unless Commit was called, so the tests
// use inner scopes to decide when the rollback happens. The failure cases run one table through
// three policies: unattended ends the run, forced continues with a warning, and interactive asks
// in a message box. A failure comes either from a missing folder or from a replaced
// CoCreateInstance.
constexpr HRESULT ClassNotRegistered = static_cast<HRESULT>(0x80040154);
// Matches the signature of CoCreateInstance so that it can be hooked in its place. COM requires
// the out pointer to be null on failure, hence the assignment before the error is returned.
HRESULT WINAPI FailingCoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object)
{
    *object = nullptr;
    return ClassNotRegistered;
}

class CreateShortcutTest : public RegistrationsTest
{
protected:
    // As a fixture member it lives from before SetUp until after TearDown, so it spans the
    // shortcut's construction, its rollback and the reading back of the link.
    ComForTest com;
};

TEST_F(CreateShortcutTest, SavesTheLinkRecordsItsCommandAndRemovesItOnRollback)
{
    const std::wstring link = dir.Join(L"Site Control Panel.lnk");
    const std::wstring target = dir.Join(L"TssCtrl.exe");
    {
        // Left without Commit, so the end of this block runs the rollback that is checked below.
        // With the last argument empty, the link read back has its target as icon, at index 0.
        CreateShortcut shortcut(noJournal, link, target, L"\"Site\"", dir.Path(), L"Site 6.31 Control Panel", L"");
        const ShortcutFields fields = ReadShortcut(link);
        ASSERT_TRUE(fields.loaded);
        EXPECT_EQ(fields.target, target);
        EXPECT_EQ(fields.arguments, L"\"Site\"");
        EXPECT_EQ(fields.workingDirectory, dir.Path());
        EXPECT_EQ(fields.description, L"Site 6.31 Control Panel");
        EXPECT_EQ(fields.iconPath, target);
        EXPECT_EQ(fields.iconIndex, 0);
        // The command is recorded as soon as the link exists, with a leading space as separator
        // and quotes around the whole option.
        EXPECT_EQ(State().uninstallCommands, L" \"-delFile=" + link + L"\"");
    }
    EXPECT_FALSE(Exists(link));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(console.Lines(), (Lines{L"Creating shortcut '" + link + L"'",
                                      L"Rollback: removing previously created shortcut '" + link + L"'"}));
}

TEST_F(CreateShortcutTest, ACommittedLinkStays)
{
    const std::wstring link = dir.Join(L"kept.lnk");
    {
        CreateShortcut shortcut(noJournal, link, dir.Join(L"uninst.exe"), L"", L"", L"", L"");
        shortcut.Commit();
    }
    EXPECT_TRUE(Exists(link));
    EXPECT_EQ(console.Lines(), Lines{L"Creating shortcut '" + link + L"'"});
}

// How the link fails: its folder is missing (Save fails), or the shell link object cannot be made.
enum class Failure
{
    // The shell link object is created normally here, and the error comes from saving the file.
    MissingFolder,
    NoShellLink
};

// One row of the failure table. The console and box texts are kept apart because the box text ends
// with a period even where the console text has none.
struct FailureCase
{
    const char* what;
    Failure failure;
    std::wstring reason; // console text after "Creating shortcut failed: "
    std::wstring boxReason; // after "' failed.\n" in the box
};

class ShortcutFailureCases : public CreateShortcutTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
    // Constructs the shortcut under the case's failure; false when the run was ended.
    TN_SEAM_CALL DWORD Create(const std::wstring& link)
    {
        // Held by pointer so that the hook is installed for one kind of failure yet outlives the
        // if statement; it is removed when Create returns. A missing folder runs with the real
        // CoCreateInstance.
        std::unique_ptr<testsupport::ImportHook<decltype(&::CoCreateInstance)>> hook;
        if (GetParam().failure == Failure::NoShellLink)
            hook = std::make_unique<testsupport::ImportHook<decltype(&::CoCreateInstance)>>("CoCreateInstance",
                                                                                            &FailingCoCreateInstance);
        // The result is the exit code of an ended run, such as 105, and 0 when the constructor
        // returned and the run goes on.
        return ExitCodeOf(
            [&] { CreateShortcut shortcut(noJournal, link, dir.Join(L"TssCtrl.exe"), L"", L"", L"", L""); });
    }
    std::wstring LinkPath() const
    {
        return GetParam().failure == Failure::MissingFolder ? dir.Join(L"no such folder\\x.lnk") : dir.Join(L"x.lnk");
    }
};

TEST_P(ShortcutFailureCases, UnattendedEndsTheRunWith105)
{
    const std::wstring link = LinkPath();
    EXPECT_EQ(Create(link), 105u);
    Lines expected{L"Creating shortcut '" + link + L"'"};
    for (const std::wstring& line : AbortLines(L"Creating shortcut failed: " + GetParam().reason))
        expected.push_back(line);
    EXPECT_EQ(console.Lines(), expected);
    // A link that was not made must not leave a command to delete it at uninstallation.
    EXPECT_EQ(State().uninstallCommands, L"");
}

TEST_P(ShortcutFailureCases, ForcedContinuesWithWarning1AndNoCommand)
{
    State().force = true;
    const std::wstring link = LinkPath();
    EXPECT_EQ(Create(link), 0u);
    // The comparison is exact, so it also proves that the destructor prints no rollback line:
    // nothing was created, although Commit was not called either.
    EXPECT_EQ(console.Lines(), (Lines{L"Creating shortcut '" + link + L"'",
                                      L"Warning: Creating shortcut failed: " + GetParam().reason}));
    EXPECT_EQ(State().warnings, 1u);
    EXPECT_EQ(State().uninstallCommands, L"");
}

TEST_P(ShortcutFailureCases, InteractiveBoxShowsTheTrimmedReasonWithAPeriod)
{
    State().interactive = true;
    testsupport::MessageBoxSeam boxes;
    // Yes means continue, which is why Create returns 0 here without the force option.
    boxes.QueueAnswer(IDYES);
    const std::wstring link = LinkPath();
    EXPECT_EQ(Create(link), 0u);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Creating shortcut failed");
    EXPECT_EQ(boxes.Calls()[0].text, L"Creating shortcut '" + link + L"' failed.\n" + GetParam().boxReason +
                                         L"\n\nDo you want to continue with the installation anyway?");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
}

// The system may have no text for the code: then the wrapper's text ends with a period after the code.
const std::wstring ClassNotRegisteredText =
    L"CoCreateInstance(IShellLinkW) failed: COM error 0x80040154" +
    (SystemErrorText(ClassNotRegistered).empty() ? std::wstring(L".") : L": " + SystemErrorText(ClassNotRegistered));

// The second row adds a period to the box text only when the message lacks one. If the system has
// no text for the code, the message already ends in "0x80040154." and is used unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ShortcutFailureCases,
                         ::testing::Values(FailureCase{"save into a missing folder", Failure::MissingFolder,
                                                       L"IPersistFile::Save() failed", L"IPersistFile::Save() failed."},
                                           FailureCase{
                                               "no shell link object", Failure::NoShellLink, ClassNotRegisteredText,
                                               ClassNotRegisteredText.back() == L'.' ? ClassNotRegisteredText
                                                                                     : ClassNotRegisteredText + L"."}));

} // namespace
