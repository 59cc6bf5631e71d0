// The uninstaller reads back exactly the command list the installer writes, and refuses any list it
// does not fully understand.
#include <gtest/gtest.h>

#include "core/InstallerState.h"
#include "core/RunJournal.h"
#include "core/UninstallCommands.h"
#include "InstallLib/RunUninstallCommands.h"
#include "programs/uninst/UninstallCommandList.h"

namespace {

using Paths = std::vector<std::wstring>;

// The spaces matter: paths below this folder survive the reading only if the installer quotes
// them.
const std::wstring Dir = L"C:\\Program Files\\Tandrel SSH Server - lab";

// The list as the installation run builds it, through the installer's own code.
std::wstring InstallerList()
{
    // The installer's state is shared by the whole process, so the command list is emptied before
    // use and again at the end. installDir is set before recording, because
    // RecordRunUninstallCommands is passed only the service name and the paths it writes lie below
    // that folder.
    InstallerStateRecord& state = InstallerState();
    state.uninstallCommands.clear();
    state.installDir = Dir;
    RunJournal noJournal = RunJournal::Unrecorded();
    RecordRunUninstallCommands(noJournal, L"TnSshServer-lab");
    AppendUninstallCommand(UninstallCommand::DelDir, Dir);
    AppendUninstallCommand(UninstallCommand::DelDir, Dir + L"\\TermInfo");
    AppendUninstallCommand(UninstallCommand::DelFile, Dir + L"\\uninst.exe");
    AppendUninstallCommand(UninstallCommand::DelFile, Dir + L"\\TermInfo\\vt100");
    AppendUninstallCommand(UninstallCommand::UnregSvc, Dir + L"\\TnSshServer.exe");
    AppendUninstallCommand(UninstallCommand::RmTnLsa);
    AppendUninstallCommand(UninstallCommand::UnregSvr, Dir + L"\\TssCfgManip.exe");
    AppendUninstallCommand(UninstallCommand::DelRegKey,
                           L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tandrel SSH Server - lab");
    // Copied before the clearing below, as state is a reference to the shared record.
    std::wstring list = state.uninstallCommands;
    state.uninstallCommands.clear();
    return list;
}

} // namespace

TEST(UninstallCommandList, ReadsBackWhatTheInstallerWrites)
{
    // The services, processes, uninstall programs, marker file and work folder come from
    // RecordRunUninstallCommands, the rest from the commands appended one by one. Each kind keeps
    // the order in which it was written: the parser does not sort, so Dir stays before its own
    // TermInfo subfolder.
    const UninstallCommandList list = ParseUninstallCommandList(InstallerList());
    EXPECT_EQ(list.feedback, 0u);
    EXPECT_EQ(list.workDir, Dir);
    EXPECT_EQ(list.servicesToStop, Paths{L"TnSshServer-lab"});
    EXPECT_EQ(list.processesToEnd, (Paths{Dir + L"\\TssCtrl.exe", Dir + L"\\TssCfg.exe", Dir + L"\\TssCfgManip.exe",
                                          Dir + L"\\TssStat.exe"}));
    EXPECT_EQ(list.uninstallPrograms, Paths{Dir + L"\\TssCtrl.exe"});
    EXPECT_EQ(list.markerFiles, Paths{Dir + L"\\pelvarh.dir"});
    EXPECT_EQ(list.directories, (Paths{Dir, Dir + L"\\TermInfo"}));
    EXPECT_EQ(list.files, (Paths{Dir + L"\\uninst.exe", Dir + L"\\TermInfo\\vt100"}));
    EXPECT_EQ(list.serviceExecutables, Paths{Dir + L"\\TnSshServer.exe"});
    EXPECT_TRUE(list.removeTnLsa);
    EXPECT_EQ(list.serverFiles, Paths{Dir + L"\\TssCfgManip.exe"});
    EXPECT_EQ(list.registryKeys,
              Paths{L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tandrel SSH Server - lab"});
}

TEST(UninstallCommandList, AnEmptyListNamesNothing)
{
    // An empty list is valid and does not throw, unlike a list with a command that cannot be read.
    const UninstallCommandList list = ParseUninstallCommandList(L"");
    EXPECT_TRUE(list.files.empty());
    EXPECT_FALSE(list.removeTnLsa);
}

TEST(UninstallCommandList, UnquotedValuesEndAtTheNextSpace)
{
    // The two spaces after a.txt separate commands like one and do not yield an empty command.
    // -rmTnLsa may carry a value, and "no" leaves the flag off, while the installer's form above
    // turns it on.
    const UninstallCommandList list = ParseUninstallCommandList(L" -delFile=C:\\a.txt  -rmTnLsa=no -feedback=1");
    EXPECT_EQ(list.files, Paths{L"C:\\a.txt"});
    EXPECT_FALSE(list.removeTnLsa);
    EXPECT_EQ(list.feedback, 1u);
}

TEST(UninstallCommandList, RefusesWhatItDoesNotUnderstand)
{
    struct Case
    {
        const wchar_t* list;
        // Only the start of the message is compared, so the details after it may differ from case
        // to case.
        std::wstring_view expectedStart;
    };
    using namespace UninstallCommandListText;
    // A quote must close at the end of its command: in the second case it closes after "a" and
    // "b.txt" follows directly. Command names are case-sensitive. A missing "=" makes -delFile no
    // command at all, while an empty value after "=" is a bad value. Registry keys under
    // HKEY_CURRENT_USER are refused, and so is HKEY_LOCAL_MACHINE with no key below it.
    const Case cases[] = {
        {L" \"-delFile=C:\\a b.txt", Unterminated},
        {L" \"-delFile=C:\\a\"b.txt\"", Unterminated},
        {L" -delete=C:\\a.txt", UnknownCommand},
        {L" -DELFILE=C:\\a.txt", UnknownCommand},
        {L" delFile=C:\\a.txt", NotACommand},
        {L" -delFile", NotACommand},
        {L" -delFile=", BadValue},
        {L" -feedback=x", BadValue},
        {L" -rmTnLsa=maybe", BadValue},
        {L" \"-delRegKey=HKEY_CURRENT_USER\\Software\\X\"", BadValue},
        {L" \"-delRegKey=HKEY_LOCAL_MACHINE\\\"", BadValue},
    };
    for (const Case& c : cases)
    {
        try
        {
            ParseUninstallCommandList(c.list);
            // Reached only if the parser returned instead of throwing. ADD_FAILURE does not end
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << testing::PrintToString(std::wstring(c.list));
        }
        catch (const UninstallCommandListError& error)
        {
            // substr stops at the end of a shorter description, which then simply compares
            // unequal.
            EXPECT_EQ(error.Description().substr(0, c.expectedStart.size()), c.expectedStart)
                << testing::PrintToString(std::wstring(c.list));
        }
    }
}
