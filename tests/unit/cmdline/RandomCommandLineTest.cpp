// Generated command lines: every one ends in a documented outcome, and the parser's entries stay consistent.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>
#include "foundation/TextConversion.h"
#include "installer/CmdLine.h"
#include "installer/InstallDirCheck.h"
#include "installer/Options.h"
#include "OptionsOutcome.h"

namespace {
// Pieces are joined with nothing between them, so an option, a quoted part or a separate argument
// only arises when the draw puts the right ones side by side: "-" followed by "force" gives
// -force. Adding, removing or reordering entries changes the command lines that a given seed
// produces.
const std::vector<std::wstring> Fragments = {
    L"-",
    L"/",
    L"=",
    L"\"",
    L"\\",
    L"\\\\",
    L" ",
    L"\t",
    L"\r\n",
    L"x",
    L"Lab",
    L"C:\\",
    L"my site!",
    L"4,16",
    L"300",
    L"..",
    L"interactive",
    L"HELP",
    L"h",
    L"?",
    L"help-codes",
    L"force",
    L"abortOnWarning",
    L"abortOnWarnings",
    L"noRollback",
    L"acceptEULA",
    L"renameExistingDir",
    L"installDir",
    L"site",
    L"defaultSite",
    L"keypairs",
    L"settings",
    L"siteTypeSettings",
    L"startService",
    L"startTssCtrl",
    L"Tandrel SSH Server - ",
    L"Halvern-",
    L"Halvern",
    L"\u00e9",
    L"\u4e2d",
    L"%TEMP%",
    L"CmdUnitRnd",
};

// Takes the engine by reference, so each call continues one sequence. The line of a given run can
// only be repeated by starting from the same seed and generating the lines before it as well.
std::wstring Generate(std::mt19937& random)
{
    // The quoted program path comes first, as on a real Windows command line. With 0 pieces it
    // stands alone; otherwise the first piece follows the closing quote directly, with a blank
    // only if one is drawn.
    std::wstring text = L"\"C:\\x\\TnSshServer-Inst.exe\"";
    const int pieces = std::uniform_int_distribution<int>(0, 24)(random);
    // Both bounds of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, Fragments.size() - 1);
    for (int i = 0; i < pieces; ++i)
        text += Fragments[pick(random)];
    return text;
}

bool IsDocumentedMessage(const std::wstring& message)
{
    // These texts carry no variable part, so the message must equal one of them exactly.
    for (std::wstring_view known :
         {RenameExistingDirNotDirectoryText, ForceWithAbortOnWarningText, InvalidSiteNameText, UnsafeSiteIdText,
          MissingInstallDirText, MismatchingInstallDirAndSiteText, SiteInstalledElsewhereText})
        if (message == known)
            return true;
    // A refused -installDir: the reason, then the folder as given or made absolute.
    for (std::wstring_view reason :
         {InstallDirNotAPathText, InstallDirIsDriveRelativeText, InstallDirIsRootText, InstallDirIsDeviceText,
          InstallDirInWindowsText, InstallDirIsProgramFilesText, InstallDirHoldsPercentText})
        if (message.size() > reason.size() && message.rfind(reason, 0) == 0)
            return true;
    // Otherwise only lines about unused arguments; an argument that holds a line break continues its line.
    bool inItem = false;
    size_t start = 0;
    // The <= gives a message that ends in a line break one more, empty line, which the check for a
    // full stop then refuses. An empty message also enters once and is refused because its only
    // line starts no item.
    while (start <= message.size())
    {
        size_t end = message.find(L'\n', start);
        if (end == std::wstring::npos)
            end = message.size();
        const std::wstring_view line = std::wstring_view(message).substr(start, end - start);
        const bool startsItem =
            line.rfind(CmdLine::UnexpectedParameterText, 0) == 0 || line.rfind(CmdLine::UnexpectedOptionText, 0) == 0;
        // A continuation line is accepted only after some item has begun.
        if (!startsItem && !inItem)
            return false;
        inItem = true;
        const bool lastLine = end == message.size();
        // lastLine has to be tested first: on the last line end + 1 lies past the end of the
        // message, and substr would throw.
        const bool nextStartsItem =
            !lastLine && (std::wstring_view(message).substr(end + 1).rfind(CmdLine::UnexpectedParameterText, 0) == 0 ||
                          std::wstring_view(message).substr(end + 1).rfind(CmdLine::UnexpectedOptionText, 0) == 0);
        // Only the last line of an item must end in a full stop; a line break inside the argument
        // may follow any character. The test for an empty line guards back().
        if ((lastLine || nextStartsItem) && (line.empty() || line.back() != L'.'))
            return false;
        start = end + 1;
    }
    return !message.empty();
}

// scripts/test.sh sets TN_CMDLINE_SEED once per run, so a retry repeats the same command lines; without it
// the seed is the day (UTC), the same for every run of that day.
unsigned Seed()
{
    // Text that does not start with a number gives seed 0.
    if (const char* given = std::getenv("TN_CMDLINE_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return static_cast<unsigned>(std::time(nullptr) / 86400);
}

TEST(RandomCommandLines, EndInADocumentedOutcome)
{
    const unsigned seed = Seed();
    std::printf("seed %u (set TN_CMDLINE_SEED to repeat)\n", seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    for (int run = 0; run < 1500; ++run)
    {
        const std::wstring text = Generate(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", command line number " + std::to_string(run));

        // The parser is also run on its own, so its entries are checked even when ProcessOptions
        // refuses the line.
        const CmdLine cmdLine(text, CmdLine::InstallerFlags);
        for (const CmdLine::Entry& entry : cmdLine.Entries())
        {
            ASSERT_LE(entry.first, entry.last);
            // Both positions are inclusive, so an entry covers at least one character and last
            // stays below the length of the text.
            ASSERT_LT(entry.last, text.size());
            // Only an option may have an empty name; a plain argument keeps its text in name and
            // has no value.
            ASSERT_TRUE(entry.isOption || !entry.name.empty());
            ASSERT_TRUE(entry.isOption || (!entry.hasValue && entry.value.empty()));
        }

        OptionsOutcome outcome;
        ASSERT_NO_THROW(outcome = ProcessOptions(text));
        switch (outcome.kind)
        {
        case OptionsOutcome::Accepted:
            break;
        case OptionsOutcome::SilentExitCode:
            ASSERT_TRUE(outcome.exitCode == 200 || outcome.exitCode == 201) << outcome.exitCode;
            break;
        case OptionsOutcome::UsageError:
            ASSERT_TRUE(IsDocumentedMessage(outcome.message)) << WideToUtf8(outcome.message);
            break;
        }
    }
}
} // namespace
