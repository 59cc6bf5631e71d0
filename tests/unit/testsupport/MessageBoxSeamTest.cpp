/*
 * Checks that a MessageBoxSeam replaces message boxes, wide and ANSI alike, with recorded calls
 * and prepared answers. Answers are queued before the boxes are asked for and used in order; once
 * the queue is empty, the default answer applies. The last test checks that the real function
 * returns when the seam is gone.
 */
#include "testsupport/MessageBoxSeam.h"

#include <gtest/gtest.h>
#include <windows.h>

using testsupport::MessageBoxSeam;

namespace {

TN_SEAM_CALL int Ask(const wchar_t* text, const wchar_t* caption, UINT flags)
{
    return MessageBoxW(nullptr, text, caption, flags);
}

TN_SEAM_CALL int AskAnsi(const char* text, const char* caption, UINT flags)
{
    return MessageBoxA(nullptr, text, caption, flags);
}

} // namespace

TEST(MessageBoxSeam, RecordsEveryBoxAndAnswersFromTheQueueThenTheDefault)
{
    MessageBoxSeam boxes;
    boxes.QueueAnswer(IDYES);
    boxes.QueueAnswer(IDCANCEL);

    EXPECT_EQ(Ask(L"first", L"Title", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(Ask(L"second", L"Title", MB_OKCANCEL), IDCANCEL);
    // Both queued answers are used up, so the default, IDNO, is given. It does not come from
    // MB_DEFBUTTON2.
    EXPECT_EQ(Ask(L"third", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);

    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(boxes.Calls()[0].text, L"first");
    EXPECT_EQ(boxes.Calls()[0].caption, L"Title");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes.Calls()[1].answer, IDCANCEL);
    EXPECT_EQ(boxes.Calls()[2].text, L"third");
    // The null caption is recorded as an empty string.
    EXPECT_EQ(boxes.Calls()[2].caption, L"");
    EXPECT_EQ(boxes.Calls()[2].answer, IDNO);
}

TEST(MessageBoxSeam, AnsiBoxesAreRecordedInTheSameQueue)
{
    MessageBoxSeam boxes;
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(AskAnsi("caf\xE9", "Report", MB_ICONHAND), IDOK);
    // The ANSI box took the only queued answer, so this one gets the default.
    EXPECT_EQ(Ask(L"wide", L"Title", MB_YESNO), IDNO);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    // The text is recorded in wide form; this expects an ANSI code page in which byte E9 is "é".
    EXPECT_EQ(boxes.Calls()[0].text, L"caf\u00E9");
    EXPECT_EQ(boxes.Calls()[0].caption, L"Report");
    EXPECT_TRUE(boxes.Calls()[0].ansi);
    EXPECT_FALSE(boxes.Calls()[1].ansi);
}

TEST(MessageBoxSeam, DefaultAnswerCanBeChosen)
{
    MessageBoxSeam boxes(IDOK);
    EXPECT_EQ(Ask(L"text", L"caption", MB_OK), IDOK);
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST(MessageBoxSeam, RealMessageBoxIsBackAfterwards)
{
    {
        MessageBoxSeam boxes(IDOK);
    }
    // Without a display the real call fails at once instead of answering.
    if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) != 0)
        GTEST_SKIP() << "a display is present: the real box would wait for a user";
    EXPECT_EQ(Ask(L"text", L"caption", MB_OK), -1);
}
