/*
 * Checks the texts and codes that result records and their exceptions carry, mostly without
 * calling Windows functions that fail. FakeCall supplies a Windows record with a chosen code, and
 * CComResult is given an HRESULT directly. The recording form is read through its accessors, the
 * throwing form through the exception it raises; a real failed open at the end shows the same
 * wording from an actual call.
 */
#include "foundation/WindowsErrorText.h"
#include "winsys/ComResult.h"
#include "winsys/RegException.h"
#include "winsys/RegOpen.h"

#include <gtest/gtest.h>

using namespace Ravix;

namespace {

// A record of a call named Fake() that ended with the given code.
template <int Throwing> class FakeCall : public CWinApiBase<Throwing>
{
public:
    // Code 0 leaves the record as the base made it, without a function name, so tests of
    // successful calls set functionName themselves.
    explicit FakeCall(DWORD code)
    {
        // The base depends on Throwing, so its member is reached through this->, and the template
        // keyword makes the following < open an argument list.
        if (code != 0)
            this->template SetFailure<RegException>(L"Fake()", code);
    }
};

} // namespace

TEST(ResultRecord, FailureTextWritesCodesUpTo99999InDecimalAndLargerOnesInHex)
{
    struct Case
    {
        // 99999 is the last code written in decimal; 100000 becomes 0x000186A0, padded to eight
        // digits. These codes have no system text, so the sentence ends in a full stop.
        DWORD code;
        const wchar_t* text;
    } cases[] = {
        {99999, L"Fake() failed: Windows error 99999."},
        {100000, L"Fake() failed: Windows error 0x000186A0."},
        {0xE0001234, L"Fake() failed: Windows error 0xE0001234."},
    };
    for (const Case& c : cases)
    {
        FakeCall<0> record(c.code);
        EXPECT_TRUE(record.Failed());
        EXPECT_EQ(c.text, record.FailureText());
    }
}

TEST(ResultRecord, FailureTextEndsWithTheSystemTextOfTheCode)
{
    FakeCall<0> record(ERROR_ACCESS_DENIED);
    const std::wstring systemText = SystemErrorText(ERROR_ACCESS_DENIED);
    // With no system text the sentence would end in a full stop instead of a colon and the text,
    // and the comparison below would not apply.
    ASSERT_FALSE(systemText.empty());
    EXPECT_EQ(L"Fake() failed: Windows error 5: " + systemText, record.FailureText());
    EXPECT_EQ(systemText, record.ErrorDescription());
    EXPECT_EQ(L"5", record.ErrorCodeText());
    EXPECT_EQ(L"Windows", record.ErrorSource());
}

TEST(ResultRecord, SuccessTextNamesTheCall)
{
    FakeCall<0> record(0);
    record.functionName = L"RegOpenKeyExW()";
    EXPECT_TRUE(record.Succeeded());
    EXPECT_EQ(L"RegOpenKeyExW() succeeded.", record.SuccessText());
}

TEST(ResultRecord, CopyResultKeepsItsOwnFunctionName)
{
    FakeCall<0> failed(ERROR_FILE_NOT_FOUND);
    FakeCall<0> empty(0);
    // The target has no function name yet, so it takes that of the source along with the code; a
    // target that is already named keeps its own, as the second half shows.
    empty.CopyResult(failed);
    EXPECT_EQ(L"Fake()", empty.FunctionName());
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), empty.ErrorCode());

    FakeCall<0> named(0);
    named.functionName = L"Other()";
    named.CopyResult(failed);
    EXPECT_EQ(L"Other()", named.FunctionName());
    EXPECT_TRUE(named.Failed());
}

TEST(ResultRecord, ThrowingFormRaisesWithTheRecordsTexts)
{
    try
    {
        // The constructor itself throws, so the texts have to be read from the exception; the
        // record never comes into being.
        FakeCall<1> record(100000);
        FAIL() << "no exception";
    }
    catch (const RegException& e)
    {
        EXPECT_EQ(L"Fake() failed: Windows error 0x000186A0.", e.Description());
        EXPECT_EQ(L"Fake()", e.function);
        EXPECT_EQ(DWORD(100000), e.code);
        EXPECT_EQ(L"", e.description);
    }
}

TEST(ResultRecord, ExceptionFromASucceededRecordCarriesTheSuccessText)
{
    FakeCall<0> record(0);
    record.functionName = L"Fake()";
    // An exception can be built from any record by hand, even one without a failure, and then
    // repeats its success text.
    const RegException e(record);
    EXPECT_EQ(L"Fake() succeeded.", e.Description());
    EXPECT_EQ(DWORD(0), e.code);
}

TEST(ComResult, FailureRaisesComExceptionWithTheHresultInHex)
{
    try
    {
        CComResult<1> result(L"CoInitializeEx()", E_FAIL);
        FAIL() << "no exception";
    }
    catch (const ComException& e)
    {
        const std::wstring systemText = SystemErrorText(static_cast<DWORD>(E_FAIL));
        // The system may have no text for this HRESULT, so both endings are provided for: a full
        // stop, or a colon and the text.
        const std::wstring expected = L"CoInitializeEx() failed: COM error 0x80004005" +
                                      (systemText.empty() ? std::wstring(L".") : L": " + systemText);
        EXPECT_EQ(expected, e.Description());
        EXPECT_EQ(E_FAIL, e.code);
        EXPECT_EQ(L"CoInitializeEx()", e.function);
    }
}

TEST(ComResult, SuccessCodesIncludingSFalseSucceed)
{
    CComResult<1> ok(L"CoInitializeEx()", S_OK);
    // S_FALSE is not zero but still a success code; CoInitializeEx returns it when COM is already
    // initialized on the thread. A test against S_OK alone would throw here.
    CComResult<1> already(L"CoInitializeEx()", S_FALSE);
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_TRUE(already.Succeeded());
    CComResult<0> recorded(L"CoCreateInstance(IShellLinkW)", REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(recorded.Failed());
    EXPECT_EQ(L"0x80040154", recorded.ErrorCodeText());
}

TEST(ResultRecord, FailedOpenOfAMissingKeyNamesRegOpenKeyExW)
{
    CRegOpen<0, 0> open(L"HKCU\\Software\\TnTest\\winsys\\NoSuchKey-7f3a");
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), open.ErrorCode());
    EXPECT_EQ(L"RegOpenKeyExW() failed: " + WindowsErrorText(ERROR_FILE_NOT_FOUND), open.FailureText());
}
