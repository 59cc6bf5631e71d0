// The operational-version query against a stand-in for LSA (the test seam): the request on the wire, the
// reply rules, the failures, and that the connection and the reply buffer are always given back.
#include <gtest/gtest.h>

#include <windows.h>
#include <ntsecapi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/WException.h"
#include "core/TnLsaProtocol.h"
#include "InstallLib/TnLsaVersion.h"
#include "testsupport/ProcAddressSeam.h"

using testsupport::ProcAddressSeam;

namespace {

// Runs QueryOperationalVersion against five fake LSA functions that the seam returns by name. A
// query goes through connect, lookup, call, free and deregister, and the fakes share the global
// lsa: tests put statuses and a reply into it, and the fakes note what they were given and what
// was returned to them. Query turns the result or the exception into an Outcome. Tests that loop
// over cases must reset lsa for each one, since its counters add up.
HANDLE const FakeHandle = reinterpret_cast<HANDLE>(0x4C5341);
// Differs from the initial 0 of calledPackage, so a call that never happened cannot look like a
// match.
constexpr ULONG FakePackageId = 7;

// The members up to the reply are inputs set by a test before the query; the rest is written by
// the fakes. A status of 0 means success.
struct FakeLsa
{
    NTSTATUS connectStatus = 0;
    NTSTATUS lookupStatus = 0;
    NTSTATUS callStatus = 0;
    bool replyPresent = true;
    std::vector<uint8_t> reply;

    std::string lookedUpName;
    USHORT nameLength = 0;
    USHORT nameMaximumLength = 0;
    HANDLE calledHandle = nullptr;
    ULONG calledPackage = 0;
    std::vector<uint8_t> request;
    // Stays null if the call is not reached or no reply is present, which tells a test whether a
    // free is due.
    void* handedOut = nullptr;
    int freed = 0;
    bool freedWhatWasHandedOut = true;
    int connected = 0;
    int deregistered = 0;
};
FakeLsa lsa;

// Counts granted connections only, so the number can be compared with that of the deregistrations.
NTSTATUS NTAPI FakeConnect(PHANDLE handle)
{
    *handle = lsa.connectStatus == 0 ? FakeHandle : nullptr;
    if (lsa.connectStatus == 0)
        ++lsa.connected;
    return lsa.connectStatus;
}

NTSTATUS NTAPI FakeLookup(HANDLE, PLSA_STRING name, PULONG package)
{
    // Takes exactly Length bytes, because an LSA_STRING is counted and need not end in a null.
    lsa.lookedUpName.assign(name->Buffer, name->Length);
    lsa.nameLength = name->Length;
    lsa.nameMaximumLength = name->MaximumLength;
    *package = FakePackageId;
    return lsa.lookupStatus;
}

// The reply is handed out even with a failing callStatus, so a test can see whether the buffer is
// freed on that path as well. The protocol status is 0 in each case, which leaves callStatus as
// the only failure reported here.
NTSTATUS NTAPI FakeCall(HANDLE handle, ULONG package, PVOID request, ULONG requestLength, PVOID* reply,
                        PULONG replyLength, PNTSTATUS protocolStatus)
{
    lsa.calledHandle = handle;
    lsa.calledPackage = package;
    // Copied, because the request belongs to the caller and may be gone when the test looks at it.
    lsa.request.assign(static_cast<uint8_t*>(request), static_cast<uint8_t*>(request) + requestLength);
    *protocolStatus = 0;
    *reply = nullptr;
    *replyLength = 0;
    if (lsa.replyPresent)
    {
        // The extra byte gives an empty reply a real address too, since malloc(0) may return null.
        lsa.handedOut = std::malloc(lsa.reply.size() + 1);
        std::memcpy(lsa.handedOut, lsa.reply.data(), lsa.reply.size());
        *reply = lsa.handedOut;
        *replyLength = static_cast<ULONG>(lsa.reply.size());
    }
    return lsa.callStatus;
}

NTSTATUS NTAPI FakeFree(PVOID buffer)
{
    ++lsa.freed;
    // Once false it stays false, so a wrong free is not hidden by a right one after it.
    lsa.freedWhatWasHandedOut = lsa.freedWhatWasHandedOut && buffer == lsa.handedOut;
    std::free(buffer);
    return 0;
}

// A handle other than the one from FakeConnect is not counted and so shows as a missing
// deregistration.
NTSTATUS NTAPI FakeDeregister(HANDLE handle)
{
    if (handle == FakeHandle)
        ++lsa.deregistered;
    return 0;
}

// Builds bytes in wire order: Words({11}) gives 0, 0, 0, 11.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
    {
        // Growing may move the storage, so the address of the four new bytes is taken afterwards.
        bytes.resize(bytes.size() + 4);
        TnLsaProtocol::EncodeWord32(word, bytes.data() + bytes.size() - 4);
    }
    return bytes;
}

class OperationalVersion : public ::testing::Test
{
protected:
    // Also called inside a loop by the test for missing functions: answering all five names again
    // undoes the AnswerMissing of the case before.
    void SetUp() override
    {
        lsa = FakeLsa{};
        seam_.Answer("LsaConnectUntrusted", &FakeConnect);
        seam_.Answer("LsaLookupAuthenticationPackage", &FakeLookup);
        seam_.Answer("LsaCallAuthenticationPackage", &FakeCall);
        seam_.Answer("LsaFreeReturnBuffer", &FakeFree);
        seam_.Answer("LsaDeregisterLogonProcess", &FakeDeregister);
    }

    // The version, or the description of the WException raised.
    struct Outcome
    {
        DWORD version = 0;
        std::wstring failure;
        std::wstring failedCall;
        DWORD code = 0;
    };
    // Only a SystemError fills the call name and the code. Another WException leaves them empty
    // and 0, as the rejected replies do.
    static TN_SEAM_CALL Outcome Query()
    {
        Outcome outcome;
        try
        {
            outcome.version = QueryOperationalVersion();
        }
        catch (const SystemError& error)
        {
            outcome.failure = error.Description();
            outcome.failedCall = error.CallName();
            outcome.code = error.Code();
        }
        catch (const WException& error)
        {
            outcome.failure = error.Description();
        }
        return outcome;
    }

    // Secur32.dll's functions are looked up at run time: the seam answers them by name.
    ProcAddressSeam seam_;
};

} // namespace

TEST_F(OperationalVersion, AsksThePackageByItsLsaNameWithTheBigEndianRequest)
{
    lsa.reply = Words({11, TnLsaProtocol::MessageTag});
    const Outcome outcome = Query();
    EXPECT_EQ(outcome.failure, L"");
    EXPECT_EQ(outcome.version, 11u);

    EXPECT_EQ(lsa.lookedUpName, "TnLsaDll");
    EXPECT_EQ(lsa.nameLength, 8);
    // The maximum length includes the terminating null, which the length of 8 leaves out.
    EXPECT_EQ(lsa.nameMaximumLength, 9);
    EXPECT_EQ(lsa.calledHandle, FakeHandle);
    EXPECT_EQ(lsa.calledPackage, FakePackageId);
    // Three big-endian words in 12 bytes: 11, 1 and the message tag.
    EXPECT_EQ(lsa.request, (std::vector<uint8_t>{0, 0, 0, 11, 0, 0, 0, 1, 0x54, 0x6E, 0x4C, 0x73}));
    EXPECT_EQ(lsa.freed, 1);
    EXPECT_TRUE(lsa.freedWhatWasHandedOut);
    EXPECT_EQ(lsa.deregistered, 1);
}

// A reply needs at least eight bytes, a version other than 0 and the tag as its second word; what
// follows is ignored. Version 12 passes, so the reply need not repeat the 11 that was sent.
TEST_F(OperationalVersion, OnlyAReplyWithVersionAndTagCounts)
{
    const uint32_t tag = TnLsaProtocol::MessageTag;
    // Eight bytes less one, so the version is whole and the tag is cut short.
    std::vector<uint8_t> sevenBytes = Words({11, tag});
    sevenBytes.pop_back();
    const struct
    {
        const char* what;
        bool present;
        std::vector<uint8_t> reply;
        DWORD version; // 0: the retrieval failure
    } cases[] = {
        {"version 12 and the tag", true, Words({12, tag}), 12},
        {"more words after the tag", true, Words({11, tag, 99}), 11},
        {"another tag", true, Words({11, tag ^ 0x100}), 0},
        {"words in the other byte order", true, {11, 0, 0, 0, 0x73, 0x4C, 0x6E, 0x54}, 0},
        {"seven bytes", true, sevenBytes, 0},
        {"only the version", true, Words({11}), 0},
        {"version 0", true, Words({0, tag}), 0},
        {"no reply buffer", false, {}, 0},
    };
    for (const auto& c : cases)
    {
        lsa = FakeLsa{};
        lsa.replyPresent = c.present;
        lsa.reply = c.reply;
        const Outcome outcome = Query();
        EXPECT_EQ(outcome.version, c.version) << c.what;
        EXPECT_EQ(outcome.failure,
                  c.version ? L"" : L"GetOperationalVersion(): Failed to retrieve operational TnLsa version.")
            << c.what;
        // A rejected reply still has to be freed, whereas no free may follow when no buffer was
        // given.
        EXPECT_EQ(lsa.freed, c.present ? 1 : 0) << c.what;
        EXPECT_EQ(lsa.deregistered, 1) << c.what;
    }
}

TEST_F(OperationalVersion, FailedLsaCallsRaiseWithTheirStatus)
{
    const NTSTATUS accessDenied = static_cast<NTSTATUS>(0xC0000022);
    const NTSTATUS noSuchPackage = static_cast<NTSTATUS>(0xC00000FE);
    const NTSTATUS notSupported = static_cast<NTSTATUS>(0xC00000BB);
    const struct
    {
        // A pointer to member picks the step that fails, so one loop body serves all three.
        NTSTATUS FakeLsa::*status;
        NTSTATUS value;
        const wchar_t* call;
        int deregistered; // nothing to give back when the connection was refused
    } cases[] = {
        {&FakeLsa::connectStatus, accessDenied, L"LsaConnectUntrusted()", 0},
        {&FakeLsa::lookupStatus, noSuchPackage, L"LsaLookupAuthenticationPackage()", 1},
        {&FakeLsa::callStatus, notSupported, L"LsaCallAuthenticationPackage()", 1},
    };
    for (const auto& c : cases)
    {
        lsa = FakeLsa{};
        // A valid reply is ready in each case, so a version of 0 can only come from the failing
        // status.
        lsa.reply = Words({11, TnLsaProtocol::MessageTag});
        lsa.*c.status = c.value;
        const Outcome outcome = Query();
        EXPECT_EQ(outcome.version, 0u) << c.call;
        EXPECT_EQ(outcome.failedCall, c.call);
        // The NTSTATUS arrives unchanged, not translated into a Windows error code.
        EXPECT_EQ(outcome.code, static_cast<DWORD>(c.value)) << c.call;
        // A search from position 0 backwards can only match at the start, so this checks the
        // prefix and leaves the system's message text open.
        EXPECT_EQ(outcome.failure.rfind(std::wstring(c.call) + L" failed: ", 0), 0u) << c.call;
        EXPECT_EQ(lsa.deregistered, c.deregistered) << c.call;
        // Only the third case gets as far as a buffer, and it must be freed although the call
        // reported failure.
        EXPECT_EQ(lsa.freed, lsa.handedOut ? 1 : 0) << c.call;
    }
}

// The function that undoes a step is needed before the step is taken. A missing deregister
// function is therefore reported as the connect call, with no connection made, and a missing free
// function as the package call, with no request sent.
TEST_F(OperationalVersion, AMissingFunctionFailsAsItsCallAndLeavesNothingOpen)
{
    const struct
    {
        const char* missing;
        const wchar_t* call;
        int connected; // a connection is only made when it can be closed again
    } cases[] = {
        {"LsaConnectUntrusted", L"LsaConnectUntrusted()", 0},
        {"LsaDeregisterLogonProcess", L"LsaConnectUntrusted()", 0},
        {"LsaLookupAuthenticationPackage", L"LsaLookupAuthenticationPackage()", 1},
        {"LsaCallAuthenticationPackage", L"LsaCallAuthenticationPackage()", 1},
        {"LsaFreeReturnBuffer", L"LsaCallAuthenticationPackage()", 1}, // a reply could not be given back
    };
    for (const auto& c : cases)
    {
        SetUp();
        lsa.reply = Words({11, TnLsaProtocol::MessageTag});
        seam_.AnswerMissing(c.missing);
        const Outcome outcome = Query();
        EXPECT_EQ(outcome.version, 0u) << c.missing;
        EXPECT_EQ(outcome.failedCall, c.call) << c.missing;
        EXPECT_EQ(outcome.code, static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.missing;
        EXPECT_EQ(lsa.connected, c.connected) << c.missing;
        EXPECT_EQ(lsa.deregistered, c.connected) << c.missing;
        // Holds for the missing free function too, where the package call itself was available.
        EXPECT_TRUE(lsa.request.empty()) << c.missing;
    }
}
