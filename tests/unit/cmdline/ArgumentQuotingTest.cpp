// Quoted arguments come back unchanged through the installer's parser and through CommandLineToArgvW, and
// leave the arguments after them alone.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "winsys/CommandLineArgument.h"
#include "installer/CmdLine.h"
#include "testsupport/CommandLineSplit.h"

namespace {
// Each text is quoted, placed in a full command line and split again, and must come back
// unchanged. Option values and standalone arguments are tested separately, under both quoting
// modes, and a last table pins the exact quoted spelling. The program path contains a space, so it
// has to be quoted itself to stay one argument.
const std::wstring Program = L"\"C:\\Program Files\\x\\inst.exe\"";

// Backslashes matter only before a quote, including the closing one, so they appear at the end,
// before a quote and in the middle.
const std::vector<std::wstring> Texts = {
    L"C:\\Srv\\",
    L"C:\\Srv\\\\",
    L"C:\\My Sites\\Lab\\",
    L"C:\\My Sites\\Lab",
    L"C:\\Keys\\k.txt",
    L"a\"b",
    L"\"",
    L"\\\"",
    L"\\\\\"x\\\\",
    L"ends with a quote\"",
    L"tab\there",
    L"line\nfeed",
    L"carriage\rreturn",
    L" leading and trailing ",
    L"C:\\dir\\\\x",
    L"\\\\server\\share\\",
    L"-site=Lab",
    L"",
};

class ArgumentQuoting : public testing::TestWithParam<std::wstring>
{};

TEST_P(ArgumentQuoting, OptionValueRoundTripsThroughBothParsers)
{
    const std::wstring& text = GetParam();
    for (Quoting quoting : {Quoting::WhenNeeded, Quoting::Always})
    {
        // Other arguments follow each value, so a wrongly escaped closing quote would swallow them
        // and change the count of four below.
        const std::wstring commandLine = Program + L" " + OptionArgument(L"installDir", text, quoting) + L" " +
                                         OptionArgument(L"settings", text, quoting) + L" -force";
        SCOPED_TRACE(testing::PrintToString(commandLine));

        CmdLine parsed(commandLine, CmdLine::InstallerFlags);
        // A marker that differs from every text, so an option left unset is not mistaken for the
        // empty value.
        std::wstring installDir = L"(unset)";
        std::wstring settings = L"(unset)";
        EXPECT_TRUE(parsed.GetValue(L"installDir", installDir));
        EXPECT_TRUE(parsed.GetValue(L"settings", settings));
        EXPECT_EQ(installDir, text);
        EXPECT_EQ(settings, text);
        EXPECT_TRUE(parsed.IsSet(L"force"));
        EXPECT_NO_THROW(parsed.CheckAllUsed());

        const std::vector<std::wstring> argv = testsupport::SplitCommandLine(commandLine);
        ASSERT_EQ(argv.size(), 4u);
        EXPECT_EQ(argv[0], L"C:\\Program Files\\x\\inst.exe");
        EXPECT_EQ(argv[1], L"-installDir=" + text);
        EXPECT_EQ(argv[2], L"-settings=" + text);
        EXPECT_EQ(argv[3], L"-force");
    }
}

TEST_P(ArgumentQuoting, StandaloneArgumentRoundTrips)
{
    const std::wstring& text = GetParam();
    for (Quoting quoting : {Quoting::WhenNeeded, Quoting::Always})
    {
        const std::wstring commandLine = Program + L" " + QuoteArgument(text, quoting) + L" -unat";
        SCOPED_TRACE(testing::PrintToString(commandLine));

        const std::vector<std::wstring> argv = testsupport::SplitCommandLine(commandLine);
        ASSERT_EQ(argv.size(), 3u);
        EXPECT_EQ(argv[1], text);
        EXPECT_EQ(argv[2], L"-unat");

        // This also keeps the front() calls below off an empty string.
        if (text.empty())
            continue; // the installer's parser drops empty arguments
        CmdLine parsed(commandLine, CmdLine::InstallerFlags);
        ASSERT_EQ(parsed.Parameters().size(), text.front() == L'-' ? 1u : 2u);
        if (text.front() != L'-')
        {
            // Parameters() holds indexes into Entries(); index 0 there is the program, so the text
            // is at 1.
            EXPECT_EQ(parsed.Entries()[parsed.Parameters()[1]].name, text);
        }
        EXPECT_TRUE(parsed.IsSet(L"unat"));
    }
}

// 18 texts through two tests give 36 cases, each looping over both quoting modes.
INSTANTIATE_TEST_SUITE_P(Table, ArgumentQuoting, testing::ValuesIn(Texts));

struct QuotedForm
{
    std::wstring text;
    Quoting quoting;
    std::wstring quoted;
};

// A backslash run is doubled before a quote: a\"b has one, which becomes two, and a third escapes
// the quote itself. An empty argument needs its pair of quotes to exist at all.
TEST(ArgumentQuotingForms, QuotesOnlyWhatNeedsIt)
{
    for (const QuotedForm& c : {
             QuotedForm{L"C:\\Keys\\k.txt", Quoting::WhenNeeded, L"C:\\Keys\\k.txt"},
             QuotedForm{L"C:\\Keys\\k.txt", Quoting::Always, L"\"C:\\Keys\\k.txt\""},
             QuotedForm{L"C:\\My Keys\\k.txt", Quoting::WhenNeeded, L"\"C:\\My Keys\\k.txt\""},
             QuotedForm{L"C:\\a b\\", Quoting::WhenNeeded, L"\"C:\\a b\\\\\""},
             QuotedForm{L"C:\\Srv\\", Quoting::Always, L"\"C:\\Srv\\\\\""},
             QuotedForm{L"a\\\"b", Quoting::WhenNeeded, L"\"a\\\\\\\"b\""},
             QuotedForm{L"", Quoting::WhenNeeded, L"\"\""},
         })
    {
        EXPECT_EQ(QuoteArgument(c.text, c.quoting), c.quoted) << testing::PrintToString(c.text);
    }
    // The option name already keeps the argument from being empty, so even Always adds no quotes
    // here.
    EXPECT_EQ(OptionArgument(L"settings", L"", Quoting::Always), L"-settings=");
}
} // namespace
