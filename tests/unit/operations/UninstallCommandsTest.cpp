// The grammar of the uninstall command list and the run's own first commands.
#include "OperationsFixture.h"

#include "core/UninstallCommands.h"
#include "InstallLib/RunUninstallCommands.h"

TEST_F(OperationsTest, CommandFormsQuoteValuesThatArePaths)
{
    struct
    {
        const UninstallCommandForm& form;
        std::wstring value;
        std::wstring text;
    } cases[] = {
        {UninstallCommand::Feedback, L"0", L" -feedback=0"},
        {UninstallCommand::DelDir, L"C:\\A B", L" \"-delDir=C:\\A B\""},
        {UninstallCommand::DelFile, L"C:\\A B\\f.exe", L" \"-delFile=C:\\A B\\f.exe\""},
        {UninstallCommand::UnregSvc, L"C:\\s.exe", L" \"-unregSvc=C:\\s.exe\""},
        {UninstallCommand::RmTnLsa, L"", L" -rmTnLsa=yes"},
        {UninstallCommand::UnregSvr, L"C:\\m.exe", L" \"-unregSvr=C:\\m.exe\""},
        {UninstallCommand::DelRegKey, L"SOFTWARE\\Key", L" \"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Key\""},
    };
    for (const auto& c : cases)
    {
        // Appending never replaces, so without this each row would also see the commands of the
        // rows before it.
        InstallerState().uninstallCommands.clear();
        AppendUninstallCommand(c.form, c.value);
        EXPECT_EQ(Commands(), c.text);
    }
}

TEST_F(OperationsTest, CommandsAreOnlyAppended)
{
    AppendUninstallCommand(UninstallCommand::DelDir, L"C:\\one");
    AppendUninstallCommand(UninstallCommand::DelFile, L"C:\\one\\two");
    // Each command brings its own leading space, so the list needs no separator between entries
    // and starts with a space.
    EXPECT_EQ(Commands(), L" \"-delDir=C:\\one\" \"-delFile=C:\\one\\two\"");
}

TEST_F(OperationsTest, RunCommandsComeFirstInTheirOrder)
{
    InstallerState().installDir = L"C:\\Program Files\\Tandrel SSH Server";
    RecordRunUninstallCommands(noJournal, L"TnSshServer");
    // The full string is compared because the order matters to whoever replays it: the service is
    // stopped before the processes are killed, and both come before the uninstall program is run
    // and the marker's folder command.
    EXPECT_EQ(Commands(), L" -feedback=0"
                          L" \"-workDir=C:\\Program Files\\Tandrel SSH Server\""
                          L" \"-stopSvc=TnSshServer\""
                          L" \"-killProc=C:\\Program Files\\Tandrel SSH Server\\TssCtrl.exe\""
                          L" \"-killProc=C:\\Program Files\\Tandrel SSH Server\\TssCfg.exe\""
                          L" \"-killProc=C:\\Program Files\\Tandrel SSH Server\\TssCfgManip.exe\""
                          L" \"-killProc=C:\\Program Files\\Tandrel SSH Server\\TssStat.exe\""
                          L" \"-execUninst=C:\\Program Files\\Tandrel SSH Server\\TssCtrl.exe\""
                          L" \"-delPelvarhDir=C:\\Program Files\\Tandrel SSH Server\\pelvarh.dir\"");
    EXPECT_EQ(InstallerState().uninstallerPath, L"C:\\Program Files\\Tandrel SSH Server\\uninst.exe");
}

TEST_F(OperationsTest, RunCommandsJoinADirectoryWithATrailingBackslash)
{
    InstallerState().installDir = L"D:\\Srv\\";
    RecordRunUninstallCommands(noJournal, L"TnSshServer-Lab");
    EXPECT_NE(
        Commands().find(L" \"-workDir=D:\\Srv\\\" \"-stopSvc=TnSshServer-Lab\" \"-killProc=D:\\Srv\\TssCtrl.exe\""),
        std::wstring::npos)
        << Commands();
    EXPECT_EQ(InstallerState().uninstallerPath, L"D:\\Srv\\uninst.exe");
}
