// The transacted path of CRegSafeModify, on a system whose kernel transactions are faked through the
// GetProcAddress seam: a transaction works on a copy of a scratch key, and its commit publishes the copy.
#include "winsys/DeleteOnReboot.h"
#include "winsys/LsaAuthPackages.h"
#include "winsys/PendingDeleteOperations.h"
#include "winsys/RegException.h"
#include "winsys/Transaction.h"
#include "testsupport/ProcAddressSeam.h"
#include "tests/fixtures/guarded_editor/AppendEditor.h"
#include "tests/fixtures/guarded_editor/TestLists.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <functional>
#include <string>

using namespace Ravix;

namespace {

// Drives registry list editors through fake transaction functions that a ProcAddressSeam returns
// in place of the system's. Opening a key copies the committed scratch key over the working one
// and returns a handle to the working copy; a commit copies it back. The global ktm records the
// calls and holds how many opens or commits are to fail, so a test sets it after SetUp has reset
// it and before the editor runs. The conflict tests put three editors through failures at either
// step, and the last suite takes away one function at a time to reach the path guarded by a mutex.
const std::wstring ScratchRoot = L"Software\\TnTest\\guarded\\Transacted-" + std::to_wstring(GetCurrentProcessId());
const std::wstring CommittedPath = ScratchRoot + L"\\committed";
const std::wstring WorkingPath = ScratchRoot + L"\\working";
const std::wstring PendingName(PendingFileRenameOperationsName);
const std::wstring PackagesName(AuthenticationPackagesName);

// Arguments of one transacted open. The fake opens the scratch key whatever was asked for, so this
// record is the only evidence of the key and rights the editor requested.
struct OpenCall
{
    HKEY parent;
    std::wstring subKey;
    REGSAM access;
    HANDLE transaction;
};

// State of the fake kernel transactions.
struct FakeKtm
{
    // Counts down with each refused open. At 0 opens succeed again, so a value of 10 lets the
    // eleventh through.
    int opensToFail = 0;
    // The retry tests use this code as the conflict; OtherFailuresAreNotRetried replaces it with
    // ERROR_ACCESS_DENIED.
    LONG openError = 6701;
    int commitsToFail = 0;
    DWORD commitError = 6704;

    // Also the number of attempts, because a retry is expected to start a new transaction.
    int creates = 0;
    // Successful commits only, whereas the list of committed handles also receives those of
    // refused attempts.
    int commits = 0;
    HANDLE current = nullptr;
    std::vector<OpenCall> opens;
    std::vector<HANDLE> committed;
};
FakeKtm ktm;

// Makes the target an exact replica. The target is deleted first because SHCopyKeyW adds to what
// is there, and a value removed from the source would otherwise survive in the target.
// RegDeleteKeyW refuses a key with subkeys, which is enough here as both keys hold only values.
void CopyKey(const std::wstring& from, const std::wstring& to)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, to.c_str());
    HKEY source = nullptr;
    HKEY target = nullptr;
    // Creating instead of opening means that a source that does not exist yet is copied as an
    // empty key.
    RegCreateKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &source, nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr);
    SHCopyKeyW(source, nullptr, target, 0);
    RegCloseKey(source);
    RegCloseKey(target);
}

HANDLE WINAPI FakeCreateTransaction(SECURITY_ATTRIBUTES*, GUID*, DWORD, DWORD, DWORD, DWORD, wchar_t*)
{
    ++ktm.creates;
    // A real handle, so that closing it works as closing a transaction does.
    ktm.current = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return ktm.current;
}

LONG WINAPI FakeRegOpenKeyTransactedW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM access, HKEY* key,
                                      HANDLE transaction, void*)
{
    // Recorded before the failure check, so refused opens are listed too. A null subkey is
    // replaced because a std::wstring cannot be built from a null pointer.
    ktm.opens.push_back({parent, subKey ? subKey : L"", access, transaction});
    if (ktm.opensToFail > 0)
    {
        --ktm.opensToFail;
        return ktm.openError;
    }
    // Each successful open starts again from the committed state, which discards the edits of an
    // attempt whose commit was refused.
    CopyKey(CommittedPath, WorkingPath);
    // The requested access is passed on, so an editor that asks for too few rights fails here as
    // it would on the real key.
    return RegOpenKeyExW(HKEY_CURRENT_USER, WorkingPath.c_str(), 0, access, key);
}

BOOL WINAPI FakeCommitTransaction(HANDLE transaction)
{
    // Noted even if the commit is then refused, so an empty list proves that no commit was
    // attempted.
    ktm.committed.push_back(transaction);
    if (ktm.commitsToFail > 0)
    {
        --ktm.commitsToFail;
        // CommitTransaction returns only a BOOL, so the reason travels through the last error; the
        // transacted open returns its code directly.
        SetLastError(ktm.commitError);
        return FALSE;
    }
    CopyKey(WorkingPath, CommittedPath);
    ++ktm.commits;
    return TRUE;
}

void WriteList(const std::wstring& subKey, const std::wstring& name, const StringList& list)
{
    guarded_test::WriteRegistryList(HKEY_CURRENT_USER, subKey, name, list);
}

StringList ReadList(const std::wstring& subKey, const std::wstring& name)
{
    return guarded_test::ReadHkcuList(subKey, name);
}

// With no buffers passed, the query succeeds for a value of whatever type and length, so this
// tests presence alone.
bool ValueExists(HKEY key, const std::wstring& name)
{
    return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool CommittedValueExists(const std::wstring& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CommittedPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const bool exists = ValueExists(key, name);
    RegCloseKey(key);
    return exists;
}

// Entries come in pairs of source and target, where an empty target means deletion at the next
// boot. Two pairs let a test change one and show that the other is untouched.
const StringList PendingBefore = {LR"(\??\C:\tn\a.dll)", L"", LR"(\??\C:\Old\b.dll)", L""};
const StringList PackagesBefore = {L"msv1_0"};

class TransactedRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // The state is global and would otherwise carry counts and pending failures from one test
        // into the next.
        ktm = FakeKtm();
        seam_.Answer("CreateTransaction", &FakeCreateTransaction);
        seam_.Answer("CommitTransaction", &FakeCommitTransaction);
        seam_.Answer("RegOpenKeyTransactedW", &FakeRegOpenKeyTransactedW);
        WriteList(CommittedPath, PendingName, PendingBefore);
        WriteList(CommittedPath, PackagesName, PackagesBefore);
        // Without all three functions the editors fall back to the mutex, and the tests would say
        // nothing about transactions.
        ASSERT_TRUE(TransactedRegistryAvailable());
    }
    // The root has subkeys, which RegDeleteKeyW would refuse to delete.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, ScratchRoot.c_str()); }

    testsupport::ProcAddressSeam seam_;
};

// Records, when the editor reads the list, what the open key and the committed key hold.
class ObservedCancel : public DeleteOnReboot
{
public:
    using DeleteOnReboot::DeleteOnReboot;
    // Called while the transaction is open and not yet committed, the moment when the two keys
    // should differ: the guard is a DWORD 0 in the working key and absent from the committed one.
    // The base class then reads the list, so the edit goes on as usual.
    void ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type) override
    {
        // Starts at 1 so that the 0 compared below can only have come from the registry.
        DWORD guard = 1;
        DWORD size = sizeof guard;
        DWORD guardType = 0;
        guardInTransaction = RegQueryValueExW(key, GuardName().c_str(), nullptr, &guardType,
                                              reinterpret_cast<BYTE*>(&guard), &size) == ERROR_SUCCESS &&
                             guardType == REG_DWORD && size == 4 && guard == 0;
        guardCommitted = CommittedValueExists(GuardName());
        DeleteOnReboot::ReadList(key, name, list, type);
    }
    // Both flags start with the value that fails the test, so an override that is never called
    // cannot pass.
    bool guardInTransaction = false;
    bool guardCommitted = true;
};

TEST_F(TransactedRun, GuardValueIsWrittenInsideTheTransactionAndGoneAfterCommit)
{
    ObservedCancel editor(L"C:\\tn\\a.dll");
    EXPECT_TRUE(editor.Cancel());

    EXPECT_TRUE(editor.guardInTransaction);
    EXPECT_FALSE(editor.guardCommitted);
    // The commit publishes the working key as it stands, so the editor has to delete its guard
    // before committing.
    EXPECT_FALSE(CommittedValueExists(editor.GuardName()));
    EXPECT_EQ(ReadList(CommittedPath, PendingName), (StringList{LR"(\??\C:\Old\b.dll)", L""}));

    ASSERT_EQ(ktm.creates, 1);
    // An ASSERT, because the checks below index the first element.
    ASSERT_EQ(ktm.opens.size(), 1u);
    EXPECT_EQ(ktm.opens[0].parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ktm.opens[0].subKey, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    EXPECT_EQ(ktm.opens[0].access, REGSAM(KEY_QUERY_VALUE | KEY_SET_VALUE));
    EXPECT_EQ(ktm.opens[0].transaction, ktm.current);
    // Exactly one commit attempt, made on the same transaction in which the key was opened.
    EXPECT_EQ(ktm.committed, std::vector<HANDLE>{ktm.current});
}

// Cancel returns false for a file that is not in the list. The transaction is then dropped, so
// nothing written in it, the guard included, reaches the committed key.
TEST_F(TransactedRun, NoChangeIsNeverCommitted)
{
    EXPECT_FALSE(DeleteOnReboot(L"C:\\tn\\not-pending.dll").Cancel());
    EXPECT_TRUE(ktm.committed.empty());
    EXPECT_EQ(ReadList(CommittedPath, PendingName), PendingBefore);
    EXPECT_FALSE(CommittedValueExists(DeleteOnReboot(L"C:\\x").GuardName()));
}

TEST_F(TransactedRun, OtherFailuresAreNotRetried)
{
    // One refusal is enough: a retry would succeed at the second open, and creates would be 2.
    ktm.opensToFail = 1;
    ktm.openError = ERROR_ACCESS_DENIED;
    try
    {
        DeleteOnReboot(L"C:\\tn\\a.dll").Cancel();
        FAIL() << "no exception";
    }
    catch (const RegException& e)
    {
        EXPECT_EQ(e.code, DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.function, L"RegOpenKeyTransactedW()");
    }
    EXPECT_EQ(ktm.creates, 1);
}

enum class ConflictAt
{
    Open,
    Commit
};

// One editor with its expected results. The function members hide that each editor has its own
// constructor and its own abort exception.
struct ConflictCase
{
    const char* name;
    std::function<bool()> run;
    std::function<bool(const WException&)> isAbort;
    std::wstring abortText;
    std::wstring valueName;
    StringList before;
    StringList after; // after a successful run
};

// Lets GoogleTest print a failing parameter by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ConflictCase& c)
{
    return os << c.name;
}

template <class Exception> bool Is(const WException& e)
{
    return dynamic_cast<const Exception*>(&e) != nullptr;
}

// Starting from the seeded lists, the first case drops the pair of a.dll, the second appends tnlsa
// after msv1_0, and the third rewrites the folder in the entry of b.dll while keeping its empty
// target.
const ConflictCase ConflictCases[] = {
    {"DeleteOnReboot",
     [] { return DeleteOnReboot(L"C:\\tn\\a.dll").Cancel(); },
     Is<DeleteOnReboot::TransactionAborted>,
     L"Unable to complete the transaction.",
     PendingName,
     PendingBefore,
     {LR"(\??\C:\Old\b.dll)", L""}},
    {"LsaAuthPackages",
     [] { return LsaAuthPackages(L"tnlsa").Add(); },
     Is<LsaAuthPackages::TransactionAborted>,
     L"Unable to complete the transaction.",
     PackagesName,
     PackagesBefore,
     {L"msv1_0", L"tnlsa"}},
    {"ModifyPendingDeleteOperations",
     [] { return ModifyPendingDeleteOperations(L"C:\\Old", L"C:\\New").Run(); },
     Is<ModifyPendingDeleteOperations::OperationAborted>,
     L"Unable to complete the operation.",
     PendingName,
     PendingBefore,
     {LR"(\??\C:\tn\a.dll)", L"", LR"(\??\C:\New\b.dll)", L""}},
};

class TransactedConflicts : public TransactedRun,
                            public testing::WithParamInterface<std::tuple<ConflictCase, ConflictAt>>
{
protected:
    // Call it after SetUp, which sets both counters back to 0.
    void FailConflicts(int count)
    {
        if (std::get<ConflictAt>(GetParam()) == ConflictAt::Open)
            ktm.opensToFail = count;
        else
            ktm.commitsToFail = count;
    }
    const ConflictCase& Case() const { return std::get<ConflictCase>(GetParam()); }
};

// Ten refused attempts and one that succeeds make 11 transactions, of which a single one is
// published.
TEST_P(TransactedConflicts, TenConflictsAreRetried)
{
    FailConflicts(10);
    EXPECT_TRUE(Case().run());
    EXPECT_EQ(ktm.creates, 11);
    EXPECT_EQ(ktm.commits, 1);
    EXPECT_EQ(ReadList(CommittedPath, Case().valueName), Case().after);
}

// With 11 refusals queued, a twelfth attempt would succeed, so a limit set too high would show as
// a commit and a changed list. The list must be the seeded one because no attempt was published.
TEST_P(TransactedConflicts, TheEleventhConflictAborts)
{
    FailConflicts(11);
    try
    {
        Case().run();
        FAIL() << "no exception";
    }
    catch (const WException& e)
    {
        EXPECT_TRUE(Case().isAbort(e));
        EXPECT_EQ(e.Description(), Case().abortText);
    }
    EXPECT_EQ(ktm.creates, 11);
    EXPECT_EQ(ktm.commits, 0);
    EXPECT_EQ(ReadList(CommittedPath, Case().valueName), Case().before);
}

// Three editors at two failure points give six instances of each test, with names such as
// LsaAuthPackages_Commit6704. GoogleTest requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Editors, TransactedConflicts,
                         testing::Combine(testing::ValuesIn(ConflictCases),
                                          testing::Values(ConflictAt::Open, ConflictAt::Commit)),
                         [](const auto& info) {
                             return std::string(std::get<ConflictCase>(info.param).name) +
                                    (std::get<ConflictAt>(info.param) == ConflictAt::Open ? "_Open6701"
                                                                                          : "_Commit6704");
                         });

} // namespace

namespace {

// Appends to the scratch value and notes whether the guard mutex exists while it edits.
class MutexObservingAppend : public guarded_fixture::AppendEditor
{
public:
    // Names the committed key itself, because without a transaction there is no working copy and
    // the edit must land there directly. The fake open ignores this path.
    MutexObservingAppend() : AppendEditor(L"HKCU\\" + CommittedPath, L"list", L"item") {}
    bool Modify(StringList& list) override
    {
        // OpenMutexW finds only a mutex that already exists, so the probe cannot create the one it
        // is looking for.
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\" + GuardName()).c_str());
        mutexHeld = mutex != nullptr;
        if (mutex)
            CloseHandle(mutex);
        return AppendEditor::Modify(list);
    }
    bool mutexHeld = false;
};

struct MissingCase
{
    const char* missing; // null: the system has every function
};

class TransactedRegistryMissing : public TransactedRun, public testing::WithParamInterface<MissingCase>
{};

TEST_P(TransactedRegistryMissing, TakesTheGuardMutexInstead)
{
    const char* missing = GetParam().missing;
    if (missing)
        seam_.AnswerMissing(missing);
    // SetUp has already asked while every function was present, so this holds only if the answer
    // is worked out anew.
    EXPECT_EQ(TransactedRegistryAvailable(), missing == nullptr);

    MutexObservingAppend editor;
    EXPECT_TRUE(editor.Run());
    // Exactly one protection is in use: the mutex with no transaction created, or one transaction
    // with no mutex.
    EXPECT_EQ(editor.mutexHeld, missing != nullptr);
    EXPECT_EQ(ktm.creates, missing ? 0 : 1);
    EXPECT_EQ(ReadList(CommittedPath, L"list"), StringList{L"item"});
}

INSTANTIATE_TEST_SUITE_P(Functions, TransactedRegistryMissing,
                         testing::Values(MissingCase{nullptr}, MissingCase{"RegOpenKeyTransactedW"},
                                         MissingCase{"CreateTransaction"}, MissingCase{"CommitTransaction"}),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.missing ? info.param.missing : "None");
                         });

} // namespace
