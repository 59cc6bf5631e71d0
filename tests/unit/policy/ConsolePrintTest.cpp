/*
 * Checks that wide text printed in pieces reaches standard output in order, and that redirected
 * output gets "\r\n" line ends and single-byte characters.
 */
#include "foundation/Console.h"
#include "foundation/NoCrtStdStreams.h"
#include "testsupport/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsolePrint, PrintAndPrintLineWriteToTheStandardOutputStream)
{
    testsupport::ConsoleCapture out;
    Print(L"one\ntwo");
    PrintLine(L" \u00e9");
    PrintLine();
    EXPECT_EQ(out.PlainText(), L"one\ntwo \u00e9\n\n");
    if (!NoCrtStdOut::Stream().IsConsole())
    {
        EXPECT_EQ(out.Bytes(), "one\r\ntwo \xe9\r\n\r\n");
    }
}

} // namespace
