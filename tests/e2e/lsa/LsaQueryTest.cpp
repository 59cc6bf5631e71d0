// The version question asked of the package that LSA loaded, after the restart step of the harness has
// registered the listed packages the way Wine loads them.
#include "LsaMachine.h"

#include <ntsecapi.h>

#include <cstdio>

#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "core/TnLsaProtocol.h"
#include "InstallLib/SetupTnLsa.h"
#include "InstallLib/TnLsaVersion.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/TestEnv.h"

using namespace lsa_test;

namespace {

// Sets the package up, lets the restart step register it, and then asks it for its version through
// LSA. The asking happens in a second process, so the parent tests start this same program again
// with a filter that picks one child test. An environment variable tells the two roles apart:
// without it the child tests skip themselves, with it the parent tests do. The child's verdict
// comes back as its exit code and captured output.
constexpr wchar_t ChildVariable[] = L"TN_LSA_QUERY_CHILD";

bool IsChild()
{
    // With no buffer the call returns the size the value needs, terminator included, so "1" gives
    // 2; 0 means the variable is not set.
    return GetEnvironmentVariableW(ChildVariable, nullptr, 0) != 0;
}

// Runs one test of this program in a new process, whose LSA loads the registered packages at its start.
testsupport::ProcessResult RunChild(const wchar_t* testName)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    testsupport::ProcessOptions options;
    options.environment = {{ChildVariable, L"1"}};
    options.mergeErrorIntoOutput = true;
    return testsupport::RunCaptured(testsupport::QuoteArgument(self) + L" --gtest_filter=LsaQueryChild." + testName,
                                    options);
}

bool Passed(const testsupport::ProcessResult& child)
{
    // Exit code 0 alone proves nothing, because a child that skipped its test, or whose filter
    // matched none, ends with 0 as well. The summary line counts a test only if it really passed.
    return child.exitCode == 0 && child.output.find("[  PASSED  ] 1 test") != std::string::npos;
}

class LsaQueryTest : public LsaMachineTest
{
protected:
    void TearDown() override
    {
        // The base class puts the original list back first; the registration after it must work
        // from that list, not from the one that still names the package.
        LsaMachineTest::TearDown();
        testsupport::RegisterListedLsaPackages(); // takes Wine's subkey away again
    }
};

} // namespace

TEST(LsaQueryChild, TheLoadedPackageAnswersVersion11)
{
    if (!IsChild())
        GTEST_SKIP() << "runs as the child of LsaQueryTest";
    EXPECT_EQ(QueryOperationalVersion(), 11u);
}

TEST(LsaQueryChild, TheLoadedPackageRefusesAnotherRequest)
{
    if (!IsChild())
        GTEST_SKIP() << "runs as the child of LsaQueryTest";
    HANDLE lsa = nullptr;
    ASSERT_EQ(LsaConnectUntrusted(&lsa), 0);
    LSA_STRING name;
    name.Buffer = const_cast<char*>(TnLsaProtocol::PackageName);
    // Both lengths count bytes, the first without the terminating zero and the second with it.
    name.Length = sizeof TnLsaProtocol::PackageName - 1;
    name.MaximumLength = sizeof TnLsaProtocol::PackageName;
    ULONG package = 0;
    ASSERT_EQ(LsaLookupAuthenticationPackage(lsa, &name, &package), 0);
    // Three four-byte words at offsets 0, 4 and 8 fill the request exactly, and the first one
    // holds 12, the size of the whole.
    std::vector<uint8_t> request(12);
    TnLsaProtocol::EncodeWord32(12, request.data());
    TnLsaProtocol::EncodeWord32(TnLsaProtocol::RequestFormat, request.data() + 4);
    TnLsaProtocol::EncodeWord32(TnLsaProtocol::MessageTag, request.data() + 8);
    void* reply = nullptr;
    ULONG replyLength = 0;
    NTSTATUS protocolStatus = 0;
    EXPECT_NE(LsaCallAuthenticationPackage(lsa, package, request.data(), static_cast<ULONG>(request.size()), &reply,
                                           &replyLength, &protocolStatus),
              0);
    EXPECT_EQ(reply, nullptr);
    if (reply)
        LsaFreeReturnBuffer(reply);
    LsaDeregisterLogonProcess(lsa);
}

TEST(LsaQueryChild, ThePackageCannotBeAsked)
{
    if (!IsChild())
        GTEST_SKIP() << "runs as the child of LsaQueryTest";
    try
    {
        // Getting any answer is the failure here; only a WException lets the test pass.
        const DWORD version = QueryOperationalVersion();
        ADD_FAILURE() << "answered " << version;
    }
    catch (const WException& error)
    {
        std::printf("%s\n", WideToUtf8(error.Description()).c_str());
    }
}

TEST_F(LsaQueryTest, AfterTheRestartThePackageAnswersThroughLsa)
{
    if (IsChild())
        GTEST_SKIP();
    {
        // The operation has to be committed before the scope ends, or its destructor would roll
        // the set-up back before the child process starts.
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        operation.Commit();
    }
    EXPECT_EQ(testsupport::RegisterListedLsaPackages(), std::vector<std::wstring>{L"TnLsa"});
    if (testsupport::TestEnv::Is64BitPrefix())
    {
        // The native copy is a 64-bit DLL, which this 32-bit process cannot load: the question fails.
        const testsupport::ProcessResult child = RunChild(L"ThePackageCannotBeAsked");
        EXPECT_TRUE(Passed(child)) << child.output;
        return;
    }
    const testsupport::ProcessResult answered = RunChild(L"TheLoadedPackageAnswersVersion11");
    EXPECT_TRUE(Passed(answered)) << answered.output;
    const testsupport::ProcessResult refused = RunChild(L"TheLoadedPackageRefusesAnotherRequest");
    EXPECT_TRUE(Passed(refused)) << refused.output;
}

TEST_F(LsaQueryTest, BeforeTheRestartTheQuestionFails)
{
    if (IsChild())
        GTEST_SKIP();
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        operation.Commit();
    }
    // The restart step is left out on purpose: the set-up is complete, but nothing has registered
    // the package for the child yet.
    const testsupport::ProcessResult child = RunChild(L"ThePackageCannotBeAsked");
    EXPECT_TRUE(Passed(child)) << child.output;
}
