/*
 * Exercises SecureInstallDir, which checks the volume, judges the folders on the way to the
 * installation directory, and then creates or secures that directory. Real directories are made
 * below a temporary folder, while DirectorySecuritySeam records the security writes and answers
 * the reads with SDDL chosen by the test. Run performs the steps in their fixed order and reports
 * an abort as its exit code. FolderTrustTest builds on the same fixture with descriptors set per
 * path, and further seams imitate token privileges and a link in place of the directory.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <map>
#include <set>

#include "foundation/WException.h"
#include "winsys/Volume.h"
#include "core/ExitCodes.h"
#include "core/RunJournal.h"
#include "core/SilentExit.h"
#include "InstallLib/SecureInstallDir.h"
#include "testsupport/MessageBoxSeam.h"
#include "testsupport/TempDir.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/sites/InstallerStateScope.h"

namespace {

// The list expected on the installation directory, compared by position. 0x001F01FF is
// FILE_ALL_ACCESS, for SYSTEM and Administrators. 0xA0000000 is GENERIC_READ (0x80000000) plus
// GENERIC_EXECUTE (0x20000000), for Authenticated Users, who may thus run the programs but not
// change them.
const std::vector<DecodedAce> InstallDirDacl = {
    {L"S-1-5-18", 0x001F01FF, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    {L"S-1-5-32-544", 0x001F01FF, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    {L"S-1-5-11", 0xA0000000, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
};

// Kept without the "ERROR: " or "Warning: " prefix, because the same failure is printed with
// either one, depending on -force.
const std::wstring NoAclsLine =
    L"Securing installation directory failed: Access control is not supported by the underlaying file system.";

// Captures the directory calls of the code under test and answers its security and volume queries.
class DirectorySecuritySeam
{
public:
    struct CreateCall
    {
        std::wstring path;
        // Empty when the directory was created without a security descriptor, which is how tests
        // tell an unsecured creation from a secured one.
        std::optional<CapturedDescriptor> descriptor;
    };
    struct SetCall
    {
        std::wstring path;
        SECURITY_INFORMATION information;
        std::vector<DecodedAce> dacl;
        std::wstring owner; // SID text; empty when none is set
    };

    // Hook functions get no context argument, so they reach this object through active. One seam
    // may exist at a time, because the destructor clears the pointer without restoring an earlier
    // one.
    DirectorySecuritySeam()
        : create_("CreateDirectoryW", &Create), set_("SetNamedSecurityInfoW", &Set),
          get_("GetNamedSecurityInfoW", &Get), volume_("GetVolumeInformationW", &Volume)
    {
        active = this;
    }
    ~DirectorySecuritySeam() { active = nullptr; }

    std::vector<CreateCall> creates;
    std::vector<SetCall> sets;
    // The default is a protected list, so a directory that was just created reads back as already
    // secured and no second write is expected. It names no owner, so the trust check has none to
    // refuse.
    std::wstring existingSddl = L"D:PAI(A;OICI;FA;;;SY)"; // what GetNamedSecurityInfoW reports
    // The lookup is by exact text, so a key has to be spelled just as the code under test passes
    // the path, including case and backslashes.
    std::map<std::wstring, std::wstring> sddlAt; // for these paths instead
    DWORD getResult = ERROR_SUCCESS;
    std::set<std::wstring> unreadable; // paths whose reads fail with getResult (all when empty)
    DWORD setResult = ERROR_SUCCESS;
    std::optional<DWORD> volumeFlags = FILE_PERSISTENT_ACLS | FILE_CASE_PRESERVED_NAMES; // none: the call fails

private:
    // Keeps the descriptor for the test but creates the real directory without it, so the folder
    // on disk has ordinary inherited access and the test can still write to it and delete it. The
    // call is recorded before it is made, so a failed creation counts too.
    static BOOL WINAPI Create(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
    {
        CreateCall call{path, std::nullopt};
        if (attributes && attributes->lpSecurityDescriptor)
            call.descriptor = CapturedDescriptor::Of(attributes->lpSecurityDescriptor);
        active->creates.push_back(call);
        return active->create_.Original()(path, nullptr);
    }
    // Never reaches the real function: the list and owner on disk stay as they were, and what
    // counts is the record. A refused call is recorded as well.
    static DWORD WINAPI Set(LPWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID owner, PSID,
                            PACL dacl, PACL)
    {
        EXPECT_EQ(type, SE_FILE_OBJECT);
        active->sets.push_back({path, information, DecodeAcl(dacl), owner ? SidText(owner) : L""});
        return active->setResult;
    }
    // Answers from SDDL instead of the disk. A path listed in sddlAt gets its own descriptor, the
    // others get existingSddl, and a path counted as unreadable gets getResult before any
    // descriptor is made.
    static DWORD WINAPI Get(LPCWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
    {
        EXPECT_EQ(type, SE_FILE_OBJECT);
        // The DACL has to be asked for, the owner may be, and nothing else is accepted. For owner
        // and DACL together, 5 & ~1 is 4, which is DACL_SECURITY_INFORMATION.
        EXPECT_EQ(information & ~DWORD(OWNER_SECURITY_INFORMATION), DWORD(DACL_SECURITY_INFORMATION));
        // With getResult set, an empty unreadable set makes the read of any path fail; otherwise
        // just the listed paths fail.
        if (active->getResult != ERROR_SUCCESS && (active->unreadable.empty() || active->unreadable.count(path)))
            return active->getResult;
        const auto specific = active->sddlAt.find(path);
        const std::wstring& sddl = specific != active->sddlAt.end() ? specific->second : active->existingSddl;
        PSECURITY_DESCRIPTOR made = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
            return GetLastError();
        BOOL present = FALSE, defaulted = FALSE;
        PACL made_dacl = nullptr;
        GetSecurityDescriptorDacl(made, &present, &made_dacl, &defaulted);
        PSID made_owner = nullptr;
        GetSecurityDescriptorOwner(made, &made_owner, &defaulted);
        if (owner)
            *owner = made_owner;
        if (group)
            *group = nullptr;
        if (sacl)
            *sacl = nullptr;
        // A descriptor without a list gives null, the same as the real function. The owner and
        // list point into made, which passes to the caller to be freed with LocalFree.
        if (dacl)
            *dacl = present ? made_dacl : nullptr;
        *descriptor = made;
        return ERROR_SUCCESS;
    }
    static BOOL WINAPI Volume(LPCWSTR root, LPWSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maxComponent,
                              LPDWORD flags, LPWSTR fsName, DWORD fsNameSize)
    {
        if (!active->volumeFlags)
        {
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        // The real call fills in the other outputs, and just the flags are replaced, so a volume
        // without persistent ACLs can be imitated on any disk.
        BOOL result = active->volume_.Original()(root, name, nameSize, serial, maxComponent, flags, fsName, fsNameSize);
        if (flags)
            *flags = *active->volumeFlags;
        return result;
    }

    static inline DirectorySecuritySeam* active = nullptr;
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> create_;
    testsupport::ImportHook<decltype(&::SetNamedSecurityInfoW)> set_;
    testsupport::ImportHook<decltype(&::GetNamedSecurityInfoW)> get_;
    testsupport::ImportHook<decltype(&::GetVolumeInformationW)> volume_;
};

class SecureInstallDirTest : public ::testing::Test
{
protected:
    SecureInstallDirTest()
    {
        state->interactive = false;
        state->force = false;
        state->abortOnWarningMask = 0;
        state->warnings = 0;
        state->noRollback = false;
        // Two levels below the temporary folder, and neither is created here. A test that wants
        // them to exist makes "Programs" first, since CreateDirectoryW creates a single level.
        state->installDir = temp.Join(L"Programs\\Tandrel SSH Server - Sec");
    }

    // Runs the securing steps as the installation run does; the exit code of an abort, else 0.
    DWORD Run(SecureInstallDir& secure)
    {
        try
        {
            secure.CheckFileSystem();
            secure.CheckFolderTrust();
            // Reached only when both checks have returned. The operation is kept in the fixture so
            // that the directory outlives Run; when the step aborts, dirOperation keeps its
            // earlier value.
            dirOperation = secure.MakeSecuredDir(noJournal);
        }
        catch (const SilentExit& exit)
        {
            return exit.exitCode;
        }
        return 0;
    }

    InstallerStateScope state;
    testsupport::TempDir temp;
    // The directory operation under test keeps no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
    // Members are destroyed in reverse order: the seam goes first, then this operation, while the
    // journal it was given and the temporary folder still exist.
    std::unique_ptr<MakeInstallDir> dirOperation;
    DirectorySecuritySeam seam;
    ConsoleCapture console;
};

TEST_F(SecureInstallDirTest, ANewDirectoryGetsTheProtectedThreeEntryDacl)
{
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    ASSERT_NE(dirOperation, nullptr);
    EXPECT_FALSE(secure.Failed());

    // The missing parent is created without a descriptor, the directory itself with the protected DACL.
    ASSERT_EQ(seam.creates.size(), 2u);
    EXPECT_EQ(seam.creates[0].path, temp.Join(L"Programs"));
    EXPECT_FALSE(seam.creates[0].descriptor);
    EXPECT_EQ(seam.creates[1].path, state->installDir);
    ASSERT_TRUE(seam.creates[1].descriptor);
    const CapturedDescriptor& descriptor = *seam.creates[1].descriptor;
    EXPECT_EQ(descriptor.Control() & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
    EXPECT_EQ(descriptor.Dacl(), InstallDirDacl);

    // Read back as protected, the DACL is not applied a second time.
    EXPECT_TRUE(seam.sets.empty());
    EXPECT_EQ(state->warnings, 0u);
}

TEST_F(SecureInstallDirTest, TheDirectoryIsRemovedAgainUnlessCommitted)
{
    {
        SecureInstallDir secure;
        ASSERT_EQ(Run(secure), 0u);
        // The directory has to be there at this point, or its absence at the end would prove
        // nothing.
        EXPECT_NE(GetFileAttributesW(state->installDir.c_str()), INVALID_FILE_ATTRIBUTES);
        // Destroying an operation that was not committed is what rolls the creation back.
        dirOperation.reset();
    }
    EXPECT_EQ(GetFileAttributesW(state->installDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

// One existing directory: the SDDL it reads back, and whether its list is expected to be replaced
// by the protected one.
struct ExistingCase
{
    const wchar_t* sddl;
    bool replaced;
};

// A list that somebody set on purpose is kept, and one that just came from the parent is replaced.
// Protection marks a deliberate list even when it is empty: "D:AI" is replaced, "D:PAI" is not. So
// does an explicit entry beside inherited ones, whether it grants or denies. An unprotected list
// without the AI flag and with plain full-control entries still counts as a default and is
// replaced.
TEST_F(SecureInstallDirTest, AnExistingDirectoryIsSecuredOnlyWhenItMerelyInherits)
{
    const ExistingCase cases[] = {
        {L"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)", true},
        {L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)", true}, // not marked auto-inherited
        {L"D:AI", true}, // no entries at all
        {L"D:AI(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1000)(A;OICIID;FA;;;SY)", false}, // a monitoring account reads
        {L"D:AI(D;OICI;FA;;;WD)", false},
        {L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {L"D:PAI", false},
    };
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    for (const ExistingCase& c : cases)
    {
        seam.existingSddl = c.sddl;
        // The seam collects for the whole test, so the records are emptied to make the counts
        // belong to this case alone.
        seam.sets.clear();
        seam.creates.clear();
        SecureInstallDir secure;
        ASSERT_EQ(Run(secure), 0u) << c.sddl;
        EXPECT_TRUE(seam.creates.empty()) << c.sddl;
        if (!c.replaced)
        {
            EXPECT_TRUE(seam.sets.empty()) << c.sddl;
            continue;
        }
        ASSERT_EQ(seam.sets.size(), 1u) << c.sddl;
        EXPECT_EQ(seam.sets[0].path, state->installDir);
        // The owner bit is missing: securing a directory that passed the trust check changes its
        // list and protection, not its owner.
        EXPECT_EQ(seam.sets[0].information, DWORD(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_EQ(seam.sets[0].dacl, InstallDirDacl) << c.sddl;
    }
    EXPECT_TRUE(console.Text().find(L"Warning") == std::wstring::npos);
}

TEST_F(SecureInstallDirTest, AnUnreadableDirectoryIsRefusedAndWithForceTakenOver)
{
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    seam.getResult = ERROR_ACCESS_DENIED;
    // Just the directory is unreadable; its parents still read as existingSddl, so the refusal
    // comes from the directory alone.
    seam.unreadable = {state->installDir};
    {
        SecureInstallDir secure;
        EXPECT_EQ(Run(secure), 108u);
        EXPECT_TRUE(seam.sets.empty());
    }
    // Reading still fails in this second run, so the take-over has to work without knowing the
    // present owner or list. The directory is empty, which is why a single write is expected.
    state->force = true;
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    ASSERT_EQ(seam.sets.size(), 1u);
    EXPECT_EQ(seam.sets[0].dacl, InstallDirDacl);
    EXPECT_EQ(seam.sets[0].owner, L"S-1-5-32-544");
}

// FILE_PERSISTENT_ACLS is missing from the volume's flags, so CheckFileSystem ends the run with
// 108 before a directory is created. The last expected entry is an empty line after the abort.
TEST_F(SecureInstallDirTest, AVolumeWithoutPersistentAclsAbortsUnattendedRuns)
{
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    SecureInstallDir secure;
    EXPECT_EQ(Run(secure), 108u);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{L"ERROR: " + NoAclsLine, L"Note: use -force flag to override such failures",
                                         L"Aborting...", L""}));
    EXPECT_TRUE(seam.creates.empty());
}

TEST_F(SecureInstallDirTest, WithForceAVolumeWithoutPersistentAclsGetsAnUnsecuredDirectory)
{
    state->force = true;
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    EXPECT_EQ(console.Lines().at(0), L"Warning: " + NoAclsLine);
    // Looks for the line again from one character past its first occurrence, so a second report of
    // the same failure would be found.
    EXPECT_EQ(console.Text().find(NoAclsLine, 1 + console.Text().find(NoAclsLine)), std::wstring::npos);
    EXPECT_EQ(state->warnings, DWORD(WarningBit::ForcedContinue));
    ASSERT_EQ(seam.creates.size(), 2u);
    // Index 0 is the missing parent and index 1 the directory itself, which is created without a
    // descriptor because the volume could not keep one.
    EXPECT_FALSE(seam.creates[1].descriptor);
    EXPECT_TRUE(seam.sets.empty());
    EXPECT_NE(dirOperation, nullptr);
}

// One question is asked in place of the -force decision: yes continues with 0 and sets
// ForcedContinue, no ends the run with 108. MB_DEFBUTTON2 makes No the default button, so pressing
// Enter does not accept an unsecured directory.
TEST_F(SecureInstallDirTest, InteractiveRunsAskWhetherToContinue)
{
    state->interactive = true;
    seam.volumeFlags = FILE_CASE_PRESERVED_NAMES;
    for (int answer : {IDYES, IDNO})
    {
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        // Cleared because the pass answered with IDYES leaves ForcedContinue set, while 0 is
        // expected after IDNO.
        state->warnings = 0;
        SecureInstallDir secure;
        DWORD exitCode = Run(secure);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, std::wstring(SecureInstallDirText::NoPersistentAcls) +
                                             L"\n\nDo you want to continue with the installation anyway?");
        EXPECT_EQ(boxes.Calls()[0].caption, L"Securing installation directory failed");
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(exitCode, answer == IDYES ? 0u : 108u);
        EXPECT_EQ(state->warnings, answer == IDYES ? DWORD(WarningBit::ForcedContinue) : 0u);
    }
    // Interactive aborts carry no -force note.
    EXPECT_EQ(console.Text().find(L"Note: use -force"), std::wstring::npos);
}

// When the volume query itself fails, nothing shows that ACLs are missing. The run goes on without
// a warning or an abort, and the directory is still created with its descriptor.
TEST_F(SecureInstallDirTest, AnUnreadableVolumeIsNoFailure)
{
    seam.volumeFlags.reset();
    SecureInstallDir secure;
    ASSERT_EQ(Run(secure), 0u);
    EXPECT_FALSE(secure.Failed());
    ASSERT_EQ(seam.creates.size(), 2u);
    EXPECT_TRUE(seam.creates[1].descriptor);
}

TEST_F(SecureInstallDirTest, AFailedApplyAbortsWithItsReason)
{
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    // A list that is merely inherited, so the run tries to replace it and meets the refusal set on
    // the next line.
    seam.existingSddl = L"D:AI(A;OICIID;FA;;;SY)";
    seam.setResult = ERROR_ACCESS_DENIED;
    SecureInstallDir secure;
    EXPECT_EQ(Run(secure), 108u);
    const std::wstring reason(SystemError(L"SetNamedSecurityInfoW()", ERROR_ACCESS_DENIED).Description());
    const std::vector<std::wstring> lines = console.Lines();
    // Guards the index below: the error is the second line, after the one that announces the
    // directory.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], L"ERROR: Securing installation directory failed: " + reason);
}

// The trust check and the take-over name their failed calls without the W suffix, unlike the DACL apply above.
TEST_F(SecureInstallDirTest, TheTrustCheckAndTheTakeOverNameTheirFailedCalls)
{
    struct NamingCase
    {
        const char* name;
        bool force;
        DWORD setResult;
        DWORD exitCode;
        std::vector<std::wstring> failureLines; // the lines starting with "ERROR: " or "Warning: "
    };
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    CreateDirectoryW(state->installDir.c_str(), nullptr);
    const std::wstring unreadable =
        L"Securing installation directory failed: Folder '" + state->installDir +
        L"': its owner and permissions cannot be read: " +
        std::wstring(SystemError(L"GetNamedSecurityInfo()", ERROR_ACCESS_DENIED).Description());
    const std::wstring notTaken =
        L"Warning: Securing installation directory failed: " +
        std::wstring(SystemError(L"SetNamedSecurityInfo()", ERROR_ACCESS_DENIED).Description());
    // The same unreadable directory twice. Without -force the read failure ends the run. With it
    // the read failure becomes a warning, the take-over is tried and fails as well, and that too
    // is just a warning, so the exit code is 0 and both lines are expected in this order.
    const NamingCase cases[] = {
        {"unreadable, refused", false, ERROR_SUCCESS, 108u, {L"ERROR: " + unreadable}},
        {"unreadable, the take-over refused", true, ERROR_ACCESS_DENIED, 0u, {L"Warning: " + unreadable, notTaken}},
    };
    seam.getResult = ERROR_ACCESS_DENIED;
    seam.unreadable = {state->installDir};
    for (const NamingCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        state->force = row.force;
        seam.setResult = row.setResult;
        // The console collects over all rows, so the lines of this row start at the count taken
        // here.
        const size_t linesBefore = console.Lines().size();
        {
            SecureInstallDir secure;
            EXPECT_EQ(Run(secure), row.exitCode);
            dirOperation.reset();
        }
        std::vector<std::wstring> failureLines;
        const std::vector<std::wstring> lines = console.Lines();
        // Calling rfind with position 0 tries a match at the start alone, so it tests for a
        // prefix. Progress lines and the -force note are passed over.
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].rfind(L"ERROR: ", 0) == 0 || lines[i].rfind(L"Warning: ", 0) == 0)
                failureLines.push_back(lines[i]);
        EXPECT_EQ(failureLines, row.failureLines);
    }
}

// Records the privileges enabled and disabled, without changing the token.
class PrivilegeSeam
{
public:
    PrivilegeSeam() : hook_("AdjustTokenPrivileges", &Adjust) { active = this; }
    ~PrivilegeSeam() { active = nullptr; }
    std::vector<std::pair<std::wstring, DWORD>> changes; // name, attributes

private:
    // Turns the LUIDs back into privilege names, since those are fixed while the LUIDs are not,
    // and keeps the changes in the order they were made.
    static BOOL WINAPI Adjust(HANDLE, BOOL, PTOKEN_PRIVILEGES privileges, DWORD, PTOKEN_PRIVILEGES, PDWORD)
    {
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
        {
            wchar_t name[64] = {};
            DWORD length = std::size(name);
            LookupPrivilegeNameW(nullptr, &privileges->Privileges[i].Luid, name, &length);
            active->changes.emplace_back(name, privileges->Privileges[i].Attributes);
        }
        // AdjustTokenPrivileges can return TRUE without having assigned all the privileges and
        // tells that through the last error, so success needs the last error cleared as well.
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    static inline PrivilegeSeam* active = nullptr;
    testsupport::ImportHook<decltype(&::AdjustTokenPrivileges)> hook_;
};

// Another user of the machine, and the account of this process.
const std::wstring OtherUser = L"S-1-5-21-1-2-3-1001";
// The SID of the account running the tests, which differs between machines and so has to be looked
// up.
std::wstring ThisAccount()
{
    return SidText(TrustedPrincipals::OfThisProcess().Account().Get());
}
// What Wine reports for every folder: owned by, and fully granted to, the account it runs as.
std::wstring WineDefault()
{
    return L"O:" + ThisAccount() + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + ThisAccount() + L")(A;OICI;0x1200a9;;;WD)";
}
const std::wstring FailedLine = L"Securing installation directory failed: ";

// The owner appears as a bare SID because no account has this one; a principal with an account is
// shown by name.
std::wstring OwnedByOther(const std::wstring& folder)
{
    return L"Folder '" + folder + L"' is owned by " + OtherUser + L", which is not trusted.";
}

// Starts with the parent and the directory in place and with an acceptable descriptor for any
// path, so a test has to change just the folder it is about.
class FolderTrustTest : public SecureInstallDirTest
{
protected:
    FolderTrustTest()
    {
        seam.existingSddl = WineDefault();
        // The parent comes first, because CreateDirectoryW does not create missing levels.
        CreateDirectoryW(parent.c_str(), nullptr);
        CreateDirectoryW(state->installDir.c_str(), nullptr);
    }
    // Console lines written since the last call.
    std::vector<std::wstring> NewLines()
    {
        const std::vector<std::wstring> lines = console.Lines();
        // The start is capped at the number of lines, so the iterator cannot run past the end if
        // the console holds fewer than were seen before.
        std::vector<std::wstring> fresh(lines.begin() + std::min(seen, lines.size()), lines.end());
        seen = lines.size();
        return fresh;
    }

    const std::wstring parent = temp.Join(L"Programs");
    // Used as a key of sddlAt, so it has to match the spelling with which the volume root is asked
    // for.
    const std::wstring root = Ravix::VolumeRootOf(temp.Path().c_str());
    size_t seen = 0;
};

TEST_F(FolderTrustTest, UntrustedFoldersAreRefusedBeforeAnythingChanges)
{
    enum Where
    {
        Nowhere,
        Root,
        Parent,
        Directory
    };
    // One folder on the way to the installation directory gets a descriptor of its own, and
    // message is the text expected after the common failure prefix.
    struct TrustCase
    {
        const char* name;
        Where where;
        std::wstring sddl;
        std::wstring message; // empty: accepted
    };
    const std::wstring dir = state->installDir;
    // In SDDL the position decides what WD means: among the rights it is WRITE_DAC, as the trustee
    // it is Everyone. SD among the rights is DELETE. In the last row full control for Users is
    // inherit-only (IO), so on the parent itself they can just read and add folders, and the
    // parent is accepted.
    const TrustCase cases[] = {
        {"Wine's default everywhere", Nowhere, L"", L""},
        {"the installation folder owned by another user", Directory, L"O:" + OtherUser + L"D:(A;OICI;FA;;;SY)",
         OwnedByOther(dir)},
        {"a parent owned by another user", Parent, L"O:" + OtherUser + L"D:(A;OICI;FA;;;SY)", OwnedByOther(parent)},
        {"a parent granting Authenticated Users DELETE", Parent, L"O:BAD:(A;OICI;FA;;;BA)(A;;SD;;;AU)",
         L"Folder '" + parent + L"' grants DELETE to " + PrincipalText(AuthenticatedUsersSid().Get()) +
             L", which is not trusted."},
        {"the volume root granting another user WRITE_DAC", Root, L"O:SYD:(A;OICI;FA;;;SY)(A;;WD;;;" + OtherUser + L")",
         L"Folder '" + root + L"' grants WRITE_DAC to " + OtherUser + L", which is not trusted."},
        {"a parent whose users' full control reaches only what they create below", Parent,
         L"O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;FA;;;BU)(A;;0x1200a9;;;BU)(A;;0x4;;;AU)", L""},
    };
    for (const TrustCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        seam.sddlAt.clear();
        seam.sets.clear();
        seam.creates.clear();
        // Called for its side effect: it moves the mark past the lines of the previous row.
        NewLines();
        // Nowhere also ends up as the directory here, but the check below keeps it from being
        // given a descriptor.
        const std::wstring where = row.where == Root ? root : row.where == Parent ? parent : dir;
        if (row.where != Nowhere)
            seam.sddlAt[where] = row.sddl;
        SecureInstallDir secure;
        const DWORD exitCode = Run(secure);
        dirOperation.reset();
        const std::vector<std::wstring> lines = NewLines();
        if (row.message.empty())
        {
            EXPECT_EQ(exitCode, 0u);
            // An accepted folder may still produce progress lines; what must not appear is the
            // securing failure.
            for (const std::wstring& line : lines)
                EXPECT_EQ(line.find(FailedLine), std::wstring::npos) << line;
            continue;
        }
        EXPECT_EQ(exitCode, 108u);
        EXPECT_EQ(lines,
                  (std::vector<std::wstring>{L"ERROR: " + FailedLine + row.message,
                                             L"Note: use -force flag to override such failures", L"Aborting...", L""}));
        // The refusal comes from the trust check, ahead of the step that makes the directory, so
        // neither a creation nor a security write may have happened.
        EXPECT_TRUE(seam.creates.empty());
        EXPECT_TRUE(seam.sets.empty());
    }
}

TEST_F(FolderTrustTest, WithForceAnUntrustedDirectoryIsTakenOverWithEverythingInIt)
{
    const std::wstring dir = state->installDir;
    // A file beside a subfolder that holds another file shows that the take-over goes down through
    // the tree and covers files as well as folders.
    testsupport::WriteFileBytes(temp.Join(L"Programs\\Tandrel SSH Server - Sec\\planted.dll"), "user's");
    CreateDirectoryW((dir + L"\\Config").c_str(), nullptr);
    testsupport::WriteFileBytes(dir + L"\\Config\\TnSshServer-HostKeys.wst", "user's");
    seam.sddlAt[dir] = L"O:" + OtherUser + L"D:(A;OICI;FA;;;" + OtherUser + L")";
    state->force = true;
    // In place before the run, so that enabling the privileges is recorded and the token of the
    // test process stays as it is.
    PrivilegeSeam privileges;
    {
        SecureInstallDir secure;
        ASSERT_EQ(Run(secure), 0u);
        EXPECT_TRUE(secure.TakesOver());
    }
    EXPECT_EQ(state->warnings, DWORD(WarningBit::ForcedContinue));
    const std::vector<std::wstring> lines = NewLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"Warning: " + FailedLine + OwnedByOther(dir));
    EXPECT_EQ(lines[1], L"Creating directory '" + dir + L"'");
    EXPECT_EQ(lines[2], L"Giving the Administrators ownership of '" + dir + L"' and of everything in it");

    // Collects the paths without regard to order. Together with the size check further down, it
    // shows that the four objects are written once each.
    std::set<std::wstring> paths;
    for (const auto& set : seam.sets)
    {
        SCOPED_TRACE(set.path);
        paths.insert(set.path);
        // Unlike the plain securing of an inherited list, a take-over sets the owner together with
        // the protected list.
        EXPECT_EQ(set.information,
                  DWORD(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_EQ(set.owner, L"S-1-5-32-544");
        EXPECT_EQ(set.dacl, InstallDirDacl);
    }
    EXPECT_EQ(paths, (std::set<std::wstring>{dir, dir + L"\\planted.dll", dir + L"\\Config",
                                             dir + L"\\Config\\TnSshServer-HostKeys.wst"}));
    EXPECT_EQ(seam.sets.size(), paths.size());
    // Both privileges are enabled for it and disabled again.
    const std::vector<std::pair<std::wstring, DWORD>> expected = {
        {L"SeTakeOwnershipPrivilege", SE_PRIVILEGE_ENABLED},
        {L"SeRestorePrivilege", SE_PRIVILEGE_ENABLED},
        {L"SeRestorePrivilege", 0},
        {L"SeTakeOwnershipPrivilege", 0},
    };
    // The order counts: the privileges are switched off in the reverse order of switching them on.
    // An attribute value of 0 means disabled.
    EXPECT_EQ(privileges.changes, expected);
}

TEST_F(FolderTrustTest, TheUserIsAskedOnceAndHisYesSecuresWhatTheRunCan)
{
    state->interactive = true;
    const std::wstring dir = state->installDir;
    // Both folders are untrusted, but the question names the parent alone. One answer is queued
    // and one box expected, so the yes given for the parent also has to stand for the directory.
    seam.sddlAt[parent] = L"O:" + OtherUser + L"D:(A;OICI;FA;;;SY)";
    seam.sddlAt[dir] = L"O:" + OtherUser + L"D:(A;OICI;FA;;;SY)";
    for (int answer : {IDNO, IDYES})
    {
        SCOPED_TRACE(answer);
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        // Both this and the warnings are emptied so that the second pass is judged by its own
        // results.
        seam.sets.clear();
        state->warnings = 0;
        SecureInstallDir secure;
        const DWORD exitCode = Run(secure);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text,
                  OwnedByOther(parent) + L"\n\nDo you want to continue with the installation anyway?");
        EXPECT_EQ(boxes.Calls()[0].caption, L"Securing installation directory failed");
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(exitCode, answer == IDYES ? 0u : 108u);
        // Yes: the untrusted directory is still taken over, without a second question.
        EXPECT_EQ(!seam.sets.empty() && seam.sets[0].path == dir && seam.sets[0].owner == L"S-1-5-32-544",
                  answer == IDYES);
    }
}

// The steps are called one by one instead of through Run, so that the owner can change between the
// trust check and the creation step. MakeSecuredDir has to read the descriptor again; relying on
// the earlier verdict would let the changed directory through.
TEST_F(FolderTrustTest, ADirectoryChangedAfterTheFirstCheckIsJudgedAgain)
{
    SecureInstallDir secure;
    secure.CheckFileSystem();
    secure.CheckFolderTrust();
    EXPECT_FALSE(secure.TakesOver());
    seam.sddlAt[state->installDir] = L"O:" + OtherUser + L"D:(A;OICI;FA;;;SY)";
    try
    {
        dirOperation = secure.MakeSecuredDir(noJournal);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "not refused";
    }
    catch (const SilentExit& exit)
    {
        EXPECT_EQ(exit.exitCode, 108u);
    }
    // The refusal comes after the line that announces the directory, which shows that it was
    // raised by the second judgement and not by the first check.
    EXPECT_EQ(NewLines(),
              (std::vector<std::wstring>{L"Creating directory '" + state->installDir + L"'",
                                         L"ERROR: " + FailedLine + OwnedByOther(state->installDir),
                                         L"Note: use -force flag to override such failures", L"Aborting...", L""}));
    EXPECT_TRUE(seam.sets.empty());
}

// Makes installDir look like a link (attributes 0x410) until RemoveDirectoryW removes it, or fails to.
class LinkSeam
{
public:
    // The path is compared as exact text. Calls for other paths go to the real functions, so the
    // rest of the run sees the disk as it is.
    explicit LinkSeam(std::wstring path)
        : path_(std::move(path)), attributes_("GetFileAttributesW", &Attributes), remove_("RemoveDirectoryW", &Remove)
    {
        active = this;
    }
    ~LinkSeam() { active = nullptr; }

    bool present = true;
    DWORD removeError = ERROR_SUCCESS; // what RemoveDirectoryW of the link gives
    int removals = 0;

private:
    static DWORD WINAPI Attributes(LPCWSTR path)
    {
        // The two flags are 0x10 and 0x400, giving 0x410. Once present is false, the real function
        // answers for this path too.
        if (active->present && active->path_ == path)
            return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        return active->attributes_.Original()(path);
    }
    static BOOL WINAPI Remove(LPCWSTR path)
    {
        if (!active->present || active->path_ != path)
            return active->remove_.Original()(path);
        // Counts attempts, so a removal that fails is included.
        ++active->removals;
        if (active->removeError != ERROR_SUCCESS)
        {
            SetLastError(active->removeError);
            return FALSE;
        }
        // From here on the link is gone for later queries, and a second removal of the same path
        // goes to the real function.
        active->present = false;
        return TRUE;
    }

    static inline LinkSeam* active = nullptr;
    std::wstring path_;
    testsupport::ImportHook<decltype(&::GetFileAttributesW)> attributes_;
    testsupport::ImportHook<decltype(&::RemoveDirectoryW)> remove_;
};

TEST_F(SecureInstallDirTest, ALinkInPlaceOfTheDirectoryIsRemovedNeverGivenAList)
{
    // Just the parent is made. The directory does not exist on disk, so once the pretended link is
    // removed the path is free to be created.
    CreateDirectoryW(temp.Join(L"Programs").c_str(), nullptr);
    const std::wstring dir = state->installDir;
    struct LinkCase
    {
        DWORD removeError;
        bool force;
        DWORD exitCode;
    } const cases[] = {
        {ERROR_SUCCESS, false, 0},
        {ERROR_DIR_NOT_EMPTY, false, 108}, // as Wine answers for a Unix symbolic link
        {ERROR_DIR_NOT_EMPTY, true, 0},
    };
    for (const LinkCase& row : cases)
    {
        SCOPED_TRACE(std::to_string(row.removeError) + (row.force ? " -force" : ""));
        state->force = row.force;
        seam.sets.clear();
        seam.creates.clear();
        const size_t before = console.Lines().size();
        {
            // Lives in its own block, so the hooks are gone before dirOperation is reset below.
            LinkSeam link(dir);
            link.removeError = row.removeError;
            SecureInstallDir secure;
            EXPECT_EQ(Run(secure), row.exitCode);
            // One attempt is made and not repeated, also when it fails and -force lets the run go
            // on.
            EXPECT_EQ(link.removals, 1);
        }
        const std::vector<std::wstring> all = console.Lines();
        const std::vector<std::wstring> lines(all.begin() + before, all.end());
        if (row.removeError == ERROR_SUCCESS)
        {
            // The link gone, the directory is made afresh with its protected list.
            ASSERT_EQ(seam.creates.size(), 1u);
            EXPECT_EQ(seam.creates[0].path, dir);
            EXPECT_TRUE(seam.creates[0].descriptor);
            // Rolls the new directory back, so the next row starts again without one on disk.
            dirOperation.reset();
            continue;
        }
        // With the link left in place, nothing is created and no list is written, because a write
        // through the path could reach the folder the link points to. That holds with -force too,
        // which here just turns the error into a warning.
        EXPECT_TRUE(seam.creates.empty());
        EXPECT_TRUE(seam.sets.empty());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], L"Not following link '" + dir + L"': it cannot be removed and is left in place");
        EXPECT_EQ(lines[1], std::wstring(row.force ? L"Warning: " : L"ERROR: ") + FailedLine + L"Folder '" + dir +
                                L"' is a link, which the installation does not follow.");
        dirOperation.reset();
    }
}

// Builds the list directly, without a directory, a hook or a run, so a wrong entry shows up here
// apart from the way the list is applied.
TEST(SecureInstallDirDacl, HoldsExactlyTheThreeEntries)
{
    OwnedAcl acl;
    SecureInstallDir::BuildInstallDirDacl(acl);
    EXPECT_EQ(DecodeAcl(acl.Get()), InstallDirDacl);
}

} // namespace
