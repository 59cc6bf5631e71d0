// How a command line is cut into parameters and options.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "installer/CmdLine.h"

namespace {
// One entry that a row expects from CmdLine::Entries(). hasValue and value are compared separately
// because they can disagree: `-e=` gives hasValue true with an empty value, while `-x=1 -X` gives
// hasValue false with "1" still in value.
struct Expected
{
    bool isOption;
    std::wstring name;
    bool hasValue = false;
    std::wstring value;
};

Expected P(std::wstring name)
{
    return {false, std::move(name), false, L""};
}
Expected O(std::wstring name)
{
    return {true, std::move(name), false, L""};
}
// An option written with an equals sign, so hasValue is true even when value is empty. The mix of
// hasValue false and a leftover value has no helper and is spelled out in braces in the table.
Expected V(std::wstring name, std::wstring value)
{
    return {true, std::move(name), true, std::move(value)};
}

struct CuttingCase
{
    const char* what;
    std::wstring commandLine;
    DWORD flags;
    std::vector<Expected> entries; // in order of first appearance
};

// Under these flags the rows expect a backslash to escape a quote, a doubled quote to stand for
// one literal quote, and slash as well as dash to start an option. Rows that show a rule switched
// off name their flags one by one.
constexpr DWORD Installer = CmdLine::InstallerFlags;

// Worked example for backslashes: three before a quote are one pair plus an escape, so `a\\\"b`
// becomes `a\"b`; two are just a pair, so the quote in `a\\"b c"` still quotes and the result is
// `a\b c`. A repeated option changes its first entry and adds none, and the first spelling of the
// name stays: `-X -x=2` yields X with value 2. The row with empty arguments leaves out the
// doubled-quote flag, since `""` would otherwise be a literal quote.
const std::vector<CuttingCase> Cases = {
    {"program path only", L"inst.exe", Installer, {P(L"inst.exe")}},
    {"quoted program path with spaces",
     L"\"C:\\Program Files\\x\\inst.exe\" -force",
     Installer,
     {P(L"C:\\Program Files\\x\\inst.exe"), O(L"force")}},
    {"quotes around the value",
     L"i -installDir=\"C:\\My Sites\\Lab\"",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\\My Sites\\Lab")}},
    {"quotes around the whole option",
     L"i \"-installDir=C:\\My Sites\\Lab\"",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\\My Sites\\Lab")}},
    {"quotes around part of the value",
     L"i -installDir=C:\\My\" Sites\"\\Lab",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\\My Sites\\Lab")}},
    {"quotes around the space only",
     L"i -installDir=C:\\My\" \"Sites\\Lab",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\\My Sites\\Lab")}},
    {"backslash before an opening quote makes it literal",
     L"i -installDir=C:\\\"My Sites\"\\Lab",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\"My"), P(L"Sites\\Lab")}},
    {"slash introduces an option", L"i /help", Installer, {P(L"i"), O(L"help")}},
    {"single characters are parameters", L"i - / x", Installer, {P(L"i"), P(L"-"), P(L"/"), P(L"x")}},
    {"empty arguments are dropped",
     L"i \"\" -a \"\"",
     CmdLine::BackslashEscapesQuote | CmdLine::SlashIntroducesOption,
     {P(L"i"), O(L"a")}},
    {"a lone quote is dropped", L"i \"", Installer, {P(L"i")}},
    {"two quotes are one literal quote", L"i \"\"", Installer, {P(L"i"), P(L"\"")}},
    {"four quotes are two literal quotes", L"i \"\"\"\"", Installer, {P(L"i"), P(L"\"\"")}},
    {"every separator", L"i\t-a\r\n-b  \t -c", Installer, {P(L"i"), O(L"a"), O(L"b"), O(L"c")}},
    {"trailing separators", L"i -a   ", Installer, {P(L"i"), O(L"a")}},
    {"odd backslashes make the quote literal", L"i a\\\\\\\"b", Installer, {P(L"i"), P(L"a\\\"b")}},
    {"even backslashes keep a quoting quote", L"i a\\\\\"b c\"", Installer, {P(L"i"), P(L"a\\b c")}},
    {"backslashes not before a quote are copied", L"i C:\\a\\\\b\\", Installer, {P(L"i"), P(L"C:\\a\\\\b\\")}},
    {"doubled quote is one literal quote", L"i \"a\"\"b\"", Installer, {P(L"i"), P(L"a\"b")}},
    {"doubled quote outside quotes", L"i a\"\"b c", Installer, {P(L"i"), P(L"a\"b"), P(L"c")}},
    {"doubled quote without its flag",
     L"i \"a\"\"b\"",
     CmdLine::BackslashEscapesQuote | CmdLine::SlashIntroducesOption,
     {P(L"i"), P(L"ab")}},
    {"backslash before closing quote runs on to the end",
     L"i -installDir=\"C:\\My Sites\\\" -acceptEULA",
     Installer,
     {P(L"i"), V(L"installDir", L"C:\\My Sites\" -acceptEULA")}},
    {"backslash before closing quote runs on to the next quote",
     L"i \"a\\\" b\" c",
     Installer,
     {P(L"i"), P(L"a\" b"), P(L"c")}},
    {"backslashes without their flag",
     L"i a\\\"b c\" d",
     CmdLine::SlashIntroducesOption,
     {P(L"i"), P(L"a\\b c"), P(L"d")}},
    {"value after the first equals sign", L"i -a=b=c -e=", Installer, {P(L"i"), V(L"a", L"b=c"), V(L"e", L"")}},
    {"empty option name", L"i -=v", Installer, {P(L"i"), V(L"", L"v")}},
    {"dash in the name", L"i --x -help-codes", Installer, {P(L"i"), O(L"-x"), O(L"help-codes")}},
    {"last occurrence decides, value kept", L"i -x=1 -X", Installer, {P(L"i"), {true, L"x", false, L"1"}}},
    {"last occurrence decides, new value", L"i -X -x=2 -Y=1 -y=3", Installer, {P(L"i"), V(L"X", L"2"), V(L"Y", L"3")}},
    {"parameters always append", L"i a a A", Installer, {P(L"i"), P(L"a"), P(L"a"), P(L"A")}},
    {"only dash without slash flag", L"i /help -a", CmdLine::BackslashEscapesQuote, {P(L"i"), P(L"/help"), O(L"a")}},
    {"only slash with both flags",
     L"i /help -a",
     CmdLine::SlashIntroducesOption | CmdLine::OnlySlashIntroducesOption,
     {P(L"i"), O(L"help"), P(L"-a")}},
    {"dash without slash flag ignores only-slash", L"i -a", CmdLine::OnlySlashIntroducesOption, {P(L"i"), O(L"a")}},
    {"quoted argument is never an option",
     L"i \"-force\" -\"a\"",
     Installer | CmdLine::QuotedArgumentIsParameter,
     {P(L"i"), P(L"-force"), O(L"a")}},
    {"empty command line", L"", Installer, {}},
    {"blank command line", L" \t ", Installer, {}},
};

class CmdLineCutting : public testing::TestWithParam<CuttingCase>
{};

// Compares the entries with the row, then checks that Parameters() holds the indexes of the
// entries that are not options, in the same order.
TEST_P(CmdLineCutting, YieldsEntriesInOrder)
{
    const CuttingCase& c = GetParam();
    const CmdLine cmdLine(c.commandLine, c.flags);
    const auto& entries = cmdLine.Entries();
    // Fatal on purpose: the loop indexes both lists with the same i, so a different size would
    // read past the end of c.entries.
    ASSERT_EQ(entries.size(), c.entries.size()) << c.what;
    size_t parameters = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(entries[i].isOption, c.entries[i].isOption) << i;
        EXPECT_EQ(entries[i].name, c.entries[i].name) << i;
        EXPECT_EQ(entries[i].hasValue, c.entries[i].hasValue) << i;
        EXPECT_EQ(entries[i].value, c.entries[i].value) << i;
        // No lookup has run on this object yet, so nothing may be marked as used.
        EXPECT_FALSE(entries[i].used);
        // Both positions are inclusive indexes into the command line, so last can be at most its
        // size minus one.
        EXPECT_LE(entries[i].first, entries[i].last);
        EXPECT_LT(entries[i].last, c.commandLine.size());
        if (!entries[i].isOption)
        {
            ASSERT_LT(parameters, cmdLine.Parameters().size());
            EXPECT_EQ(cmdLine.Parameters()[parameters++], i);
        }
    }
    // Catches surplus indexes in Parameters() that the loop never reached.
    EXPECT_EQ(parameters, cmdLine.Parameters().size());
}

INSTANTIATE_TEST_SUITE_P(Table, CmdLineCutting, testing::ValuesIn(Cases));

// The second argument starts and ends at its quotes, not at its text: after `inst.exe` at 0 to 7
// and two spaces, `"-a=b c"` takes 8 characters, 10 to 17, which leaves x at 19.
TEST(CmdLinePositions, EntriesPointAtTheirArgument)
{
    const std::wstring text = L"inst.exe  \"-a=b c\" x";
    const CmdLine cmdLine(text, CmdLine::InstallerFlags);
    ASSERT_EQ(cmdLine.Entries().size(), 3u);
    EXPECT_EQ(cmdLine.Entries()[0].first, 0u);
    EXPECT_EQ(cmdLine.Entries()[0].last, 7u);
    EXPECT_EQ(cmdLine.Entries()[1].first, 10u);
    EXPECT_EQ(cmdLine.Entries()[1].last, 17u);
    EXPECT_EQ(cmdLine.Entries()[2].first, 19u);
    EXPECT_EQ(cmdLine.Text(), text);
}
} // namespace
