// The authentication package TnLsa.dll: its entry points called directly with a stand-in for LSA's services,
// and its version request answered through the system's LSA in a child process that loads it at start.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#define SECURITY_WIN32
#include <sspi.h>
#include <ntsecapi.h>
#include <ntsecpkg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/TnLsaProtocol.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

using testsupport::TestEnv;

namespace {

// Tells the two processes apart: the parent sets it for the child, and each of the two
// TnLsaThroughLsa tests skips itself in the wrong process. Its presence counts, not its value.
constexpr wchar_t ChildVariable[] = L"TN_TNLSA_CHILD";

std::wstring TnLsa32Path()
{
    // The 32-bit build, because this test process is 32-bit and loads the DLL into itself.
    return TestEnv::BinDir() + L"\\programs32\\bin\\TnLsa.dll";
}

// Puts the words one after another, four bytes each, in the byte order of EncodeWord32; three
// words give 12 bytes. This is not the order x86 keeps in memory, as the refused little-endian
// request shows.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t word : words)
    {
        TnLsaProtocol::EncodeWord32(word, bytes.data() + at);
        at += 4;
    }
    return bytes;
}

// The one request the package answers: code, format and tag, in this order, 12 bytes in all.
std::vector<uint8_t> VersionRequest()
{
    return Words({TnLsaProtocol::GetOperationalVersion, TnLsaProtocol::RequestFormat, TnLsaProtocol::MessageTag});
}

// LSA's services as the package sees them, backed by the C heap.
PVOID NTAPI TestAllocateLsaHeap(ULONG size)
{
    return std::malloc(size);
}
VOID NTAPI TestFreeLsaHeap(PVOID p)
{
    std::free(p);
}
NTSTATUS NTAPI TestAllocateClientBuffer(PLSA_CLIENT_REQUEST, ULONG size, PVOID* p)
{
    *p = std::malloc(size);
    // Reports a failed allocation through the status, as the interface has no other way to tell
    // the package.
    return *p ? STATUS_SUCCESS : STATUS_NO_MEMORY;
}
NTSTATUS NTAPI TestFreeClientBuffer(PLSA_CLIENT_REQUEST, PVOID p)
{
    std::free(p);
    return STATUS_SUCCESS;
}
NTSTATUS NTAPI TestCopyToClientBuffer(PLSA_CLIENT_REQUEST, ULONG size, PVOID client, PVOID local)
{
    // A plain copy is enough because the client here is the test itself, so both pointers belong
    // to the same process.
    std::memcpy(client, local, size);
    return STATUS_SUCCESS;
}

// Loads the DLL and takes it through the start-up LSA would perform, so each test begins with an
// initialised package. The order is fixed: get the function table, fill dispatch_, then call
// InitializePackage and Initialize.
class TnLsaEntryPoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module_ = LoadLibraryW(TnLsa32Path().c_str());
        ASSERT_TRUE(module_) << GetLastError();
        // The step through void* keeps the compiler from warning about a cast between unlike
        // function types.
        auto initialise = reinterpret_cast<SpLsaModeInitializeFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "SpLsaModeInitialize")));
        ASSERT_TRUE(initialise);
        ULONG version = 0, count = 0;
        ASSERT_EQ(initialise(SECPKG_INTERFACE_VERSION, &version, &table_, &count), STATUS_SUCCESS);
        ASSERT_EQ(count, 1u);
        // Checks the entries before they are called, so an empty one gives a test failure and not
        // a crash.
        ASSERT_TRUE(table_->InitializePackage && table_->Initialize && table_->GetInfo && table_->CallPackageUntrusted);

        // Must be filled before InitializePackage receives the address. Services not listed here
        // stay null, so a package that starts to use another one needs it added.
        dispatch_.AllocateLsaHeap = TestAllocateLsaHeap;
        dispatch_.FreeLsaHeap = TestFreeLsaHeap;
        dispatch_.AllocateClientBuffer = TestAllocateClientBuffer;
        dispatch_.FreeClientBuffer = TestFreeClientBuffer;
        dispatch_.CopyToClientBuffer = TestCopyToClientBuffer;
        ASSERT_EQ(table_->InitializePackage(7, &dispatch_, nullptr, nullptr, &name_), STATUS_SUCCESS);
        ASSERT_EQ(table_->Initialize(7, nullptr, nullptr), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // The package allocates the name through TestAllocateLsaHeap, so std::free matches. Both
        // null checks matter because TearDown also runs after a failed ASSERT in SetUp.
        if (name_)
            std::free(name_);
        if (module_)
            FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    // Supplied by the DLL, so it must not be used once module_ has been freed.
    PSECPKG_FUNCTION_TABLE table_ = nullptr;
    // A member and not a local of SetUp, because the package may call these services during later
    // requests.
    LSA_DISPATCH_TABLE dispatch_{};
    PLSA_STRING name_ = nullptr;
};

} // namespace

TEST_F(TnLsaEntryPoints, ExportsTheAuthenticationPackageFunctions)
{
    for (const char* name : {"LsaApInitializePackage", "LsaApLogonUser", "LsaApCallPackage", "LsaApLogonTerminated",
                             "LsaApCallPackageUntrusted", "LsaApCallPackagePassthrough", "SpLsaModeInitialize"})
        EXPECT_TRUE(GetProcAddress(module_, name)) << name;
}

TEST_F(TnLsaEntryPoints, GivesItsPackageName)
{
    ASSERT_TRUE(name_);
    // Length counts the characters without a terminating null, so the text is built from pointer
    // and length.
    EXPECT_EQ(std::string(name_->Buffer, name_->Length), "TnLsaDll");
    SecPkgInfoW info{};
    ASSERT_EQ(table_->GetInfo(&info), STATUS_SUCCESS);
    EXPECT_STREQ(info.Name, L"TnLsaDll");
}

TEST_F(TnLsaEntryPoints, AnswersTheVersionRequestWithVersion11AndTheTag)
{
    std::vector<uint8_t> request = VersionRequest();
    PVOID reply = nullptr;
    ULONG replyLength = 0;
    // Starts with a value that is not success, so the check below proves that the package wrote
    // the status.
    NTSTATUS protocolStatus = -1;
    ASSERT_EQ(table_->CallPackageUntrusted(nullptr, request.data(), nullptr, static_cast<ULONG>(request.size()), &reply,
                                           &replyLength, &protocolStatus),
              STATUS_SUCCESS);
    EXPECT_EQ(protocolStatus, STATUS_SUCCESS);
    ASSERT_TRUE(reply);
    ASSERT_EQ(replyLength, 8u);
    // The reply is the version and then the tag, two words and thus 8 bytes.
    const std::vector<uint8_t> expected = Words({11, TnLsaProtocol::MessageTag});
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(reply), static_cast<uint8_t*>(reply) + 8), expected);
    // The reply came from TestAllocateClientBuffer, that is from malloc.
    std::free(reply);
}

TEST_F(TnLsaEntryPoints, RefusesEveryOtherRequest)
{
    using namespace TnLsaProtocol;
    std::vector<uint8_t> littleEndian(12);
    for (size_t i = 0; i < 3; ++i)
    {
        const uint32_t word = i == 0 ? GetOperationalVersion : i == 1 ? RequestFormat : MessageTag;
        // Copies the word as x86 holds it in memory, bypassing EncodeWord32: the right values in
        // the wrong byte order.
        std::memcpy(littleEndian.data() + i * 4, &word, 4);
    }
    std::vector<uint8_t> shortRequest = VersionRequest();
    // Cuts off the last word, the tag.
    shortRequest.resize(8);
    std::vector<uint8_t> longRequest = VersionRequest();
    longRequest.push_back(0);
    // A wrong code or format is "not supported"; a wrong tag or length is "invalid parameter". The
    // little-endian request gets the second status although its code is wrong too, so the tag must
    // be judged before the code.
    const struct
    {
        const char* what;
        std::vector<uint8_t> request;
        NTSTATUS status;
    } cases[] = {
        {"other code", Words({12, RequestFormat, MessageTag}), STATUS_NOT_SUPPORTED},
        {"other format", Words({GetOperationalVersion, 2, MessageTag}), STATUS_NOT_SUPPORTED},
        {"other tag", Words({GetOperationalVersion, RequestFormat, MessageTag ^ 1}), STATUS_INVALID_PARAMETER},
        {"little-endian words", littleEndian, STATUS_INVALID_PARAMETER},
        {"8 bytes", shortRequest, STATUS_INVALID_PARAMETER},
        {"13 bytes", longRequest, STATUS_INVALID_PARAMETER},
        {"empty", {}, STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        // The cases are const but the call takes a pointer to writable data, so each request is
        // copied first.
        std::vector<uint8_t> request = c.request;
        PVOID reply = nullptr;
        ULONG replyLength = 0;
        NTSTATUS protocolStatus = 0;
        // The empty case passes a null pointer with length 0, so the length has to be judged
        // before the data is read.
        EXPECT_EQ(table_->CallPackageUntrusted(nullptr, request.empty() ? nullptr : request.data(), nullptr,
                                               static_cast<ULONG>(request.size()), &reply, &replyLength,
                                               &protocolStatus),
                  c.status)
            << c.what;
        // A refusal must leave no buffer behind, which is also why nothing is freed here.
        EXPECT_EQ(reply, nullptr) << c.what;
        EXPECT_EQ(replyLength, 0u) << c.what;
    }
}

TEST_F(TnLsaEntryPoints, RefusesLogons)
{
    NTSTATUS subStatus = 0;
    // Nearly all arguments are null, so the package has to refuse before it touches them.
    EXPECT_EQ(table_->LogonUser(nullptr, Interactive, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &subStatus,
                                nullptr, nullptr, nullptr, nullptr),
              STATUS_NOT_IMPLEMENTED);
}

// Runs in the child only: the package is loaded by the system's LSA of this process.
TEST(TnLsaThroughLsa, ChildAsksTheLoadedPackage)
{
    // With no buffer the call returns the size needed, which is 0 when the variable is not set.
    if (!GetEnvironmentVariableW(ChildVariable, nullptr, 0))
        GTEST_SKIP() << "runs as the child of RegisteredPackageAnswersTheVersionRequest";
    HANDLE lsa = nullptr;
    // The untrusted connection needs no special privilege, so the test can run under an ordinary
    // account.
    ASSERT_EQ(LsaConnectUntrusted(&lsa), STATUS_SUCCESS);
    LSA_STRING name;
    name.Buffer = const_cast<char*>(TnLsaProtocol::PackageName);
    // sizeof includes the terminating null, hence the - 1; MaximumLength counts it again. This
    // works because PackageName is an array; a pointer would give the wrong size.
    name.Length = sizeof TnLsaProtocol::PackageName - 1;
    name.MaximumLength = name.Length + 1;
    ULONG package = 0;
    ASSERT_EQ(LsaLookupAuthenticationPackage(lsa, &name, &package), STATUS_SUCCESS);
    std::vector<uint8_t> request = VersionRequest();
    PVOID reply = nullptr;
    ULONG replyLength = 0;
    NTSTATUS protocolStatus = 0;
    ASSERT_EQ(LsaCallAuthenticationPackage(lsa, package, request.data(), static_cast<ULONG>(request.size()), &reply,
                                           &replyLength, &protocolStatus),
              STATUS_SUCCESS);
    ASSERT_TRUE(reply);
    ASSERT_EQ(replyLength, 8u);
    EXPECT_EQ(TnLsaProtocol::DecodeWord32(static_cast<uint8_t*>(reply)), 11u);
    EXPECT_EQ(TnLsaProtocol::DecodeWord32(static_cast<uint8_t*>(reply) + 4), TnLsaProtocol::MessageTag);
    // This reply was allocated by LSA and not by the test's own functions, so std::free would be
    // wrong here.
    LsaFreeReturnBuffer(reply);
    LsaDeregisterLogonProcess(lsa);
}

// The package in the system directory and registered as LSA loads packages at start (what a restart does).
TEST(TnLsaThroughLsa, RegisteredPackageAnswersTheVersionRequest)
{
    if (GetEnvironmentVariableW(ChildVariable, nullptr, 0))
        GTEST_SKIP();
    wchar_t systemDir[MAX_PATH];
    ASSERT_TRUE(GetSystemDirectoryW(systemDir, MAX_PATH));
    // FALSE lets the copy replace a TnLsa.dll that is already there.
    ASSERT_TRUE(CopyFileW(TnLsa32Path().c_str(), (std::wstring(systemDir) + L"\\TnLsa.dll").c_str(), FALSE))
        << GetLastError();
    HKEY key = nullptr;
    // Creates the key without any values, or opens it if it exists. This has to happen before the
    // child starts, because the child's LSA loads its packages at start.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Lsa\\TnLsa", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    wchar_t self[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(nullptr, self, MAX_PATH));
    testsupport::ProcessOptions options;
    // The child needs this, or it would skip its test.
    options.environment = {{ChildVariable, L"1"}};
    options.mergeErrorIntoOutput = true;
    // Runs this same program again, limited to the one test that talks to LSA.
    const testsupport::ProcessResult child = testsupport::RunCaptured(
        testsupport::QuoteArgument(self) + L" --gtest_filter=TnLsaThroughLsa.ChildAsksTheLoadedPackage", options);
    EXPECT_EQ(child.exitCode, 0u) << child.output;
    // The exit code is not enough: a skipped test also ends with 0, but then the summary counts 0
    // passed tests.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}
