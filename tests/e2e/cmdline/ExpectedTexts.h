/*
 * Holds the console texts of the installer as narrow string constants: usage, help, return codes
 * and two refusals. Help contains Usage, so a changed option is edited once and shows in both. A
 * test can compare captured output with them, but output with "\r\n" line ends has to be brought
 * to "\n" first. Spaces and blank lines count in such a comparison, so a changed wording in the
 * installer has to be followed here character by character.
 */
#pragma once
// The installer's own texts as it must print them (each line ends with "\n" here).
#include <string>

namespace ExpectedText
{
// Adjacent literals are joined without anything between them, so each line needs its own "\n". The
// text has no blank line before or after it; Help adds those itself. It must stay defined above
// Help, which copies it during initialisation.
inline const std::string Usage =
    "Usage:\n"
    " TnSshServer-Inst -installDir=directory OR -defaultSite OR -site=site-name\n"
    "                  [-force OR -abortOnWarning[=warning-list-or-mask]\n"
    "                  [-acceptEULA] [-interactive] [-noRollback]\n"
    "                  [-renameExistingDir=existingDir]\n"
    "                  [-keypairs=keypairs-file]\n"
    "                  [-settings=settings-file]\n"
    "                  [-siteTypeSettings=fileName]\n"
    "                  [-startService]\n"
    "                  [-startTssCtrl]\n";

// The literals before and after Usage are joined by the compiler, and the two + operators then
// build the string at start-up; they work because Usage is a std::string. The example in the text
// follows from the warnings being bits: 4 and 16 make the mask 4 + 16 = 20.
inline const std::string Help =
    "This program will install Tandrel SSH Server 6.31\n"
    "on the machine it is being run on.\n"
    "\n"
    "Tandrel SSH Server is an SSH2 server for Windows 2000 or newer, including\n"
    "the latest Windows 8.1 and 2012 R2. Please see https://www.tandrel.com/sshserver/\n"
    "for more information.\n"
    "\n"
    "This program must be run by a user with administrator privileges. If run\n"
    "without command line options, installation will be performed in interactive\n"
    "mode. If run with command line options without the '-interactive' option,\n"
    "installation will be performed in unattended mode.\n"
    "\n"
    + Usage +
    "\n"
    " site-name: Arbitrary name describing installation site (without a prefix).\n"
    "  The prefix \"Tandrel SSH Server - \" will be prepended automatically.\n"
    "  It may hold letters, digits, spaces, '-', '_', '.' and other characters\n"
    "  of folder names, but no control characters, none of \\ / : * ? \" < > |,\n"
    "  no space or dot at its start or end, no device name such as CON or NUL,\n"
    "  and at most 64 characters.\n"
    " -abortOnWarning[=warning-list-or-mask]: The list or mask of warnings that\n"
    "  will abort the installation. For example, to abort on warnings 4 and 16\n"
    "  either use -abortOnWarning=4,16 or -abortOnWarning=20. If neither list\n"
    "  nor mask is specified, all warnings will be assumed.\n"
    "\n"
    "To learn more about return codes, execute:\n"
    " TnSshServer-Inst -help-codes\n"
    "\n"
    "IMPORTANT: Applications like the Windows Event Viewer can lock Tandrel SSH\n"
    "Server files that need to be replaced during an upgrade. If the installer\n"
    "cannot replace files because they are locked, it will return with exit code\n"
    "300. This exit code indicates that the installer must be run again using the\n"
    "same parameters after the computer has been restarted, or after ALL programs\n"
    "that had locked Tandrel SSH Server files, in any logon session, have been\n"
    "closed.\n";

// Codes up to 63 are sums of warning bits: 20 means 16 + 4, a configuration not imported and a
// restart needed. Codes above 99 are single values and must not be taken apart into bits. The last
// four are 900 plus the warning that caused the abort, as in 900 + 16 = 916. The numbers are
// right-aligned to four columns, which a new entry has to keep.
inline const std::string ReturnCodes =
    "Summary:\n"
    "   0 Installation completed successfully.\n"
    "1-63 Installation completed with one or more warnings.\n"
    " >99 Installation failed.\n"
    "\n"
    "Multiple warnings may be returned as a bitwise combination of the following:\n"
    "   1 Installation was forced to continue despite encountering errors.\n"
    "   4 Configuration could not be imported or upgraded.\n"
    "   8 Service could not be started or restarted.\n"
    "  16 Full functionality will be available after Windows restart.\n"
    "  32 Reserved for future use.\n"
    "\n"
    "Errors:\n"
    " 101 Target directory already exists as a file.\n"
    " 102 Target directory could not be created.\n"
    " 103 Target directory already exists and is not empty.\n"
    " 104 Target file already exists.\n"
    " 105 Shortcut could not be created.\n"
    " 106 Registry key could not be created.\n"
    " 107 Failed to uninstall existing installation.\n"
    " 108 Failed to secure installation directory.\n"
    " 109 Target file could not be created or written to.\n"
    " 110 Service could not be registered.\n"
    " 111 Server could not be registered.\n"
    " 112 File association could not be registered.\n"
    " 113 Uninstaller could not be registered.\n"
    " 114 Auto-run could not be registered.\n"
    " 115 Authentication package could not be set up.\n"
    " 120 A new keypair could not be generated.\n"
    " 121 Configuration could not be saved or locked for exclusive access.\n"
    " 130 Unsupported Windows version detected.\n"
    " 131 User lacks privileges required to start this installation.\n"
    " 140 EULA has not been accepted.\n"
    " 150 Installation has been terminated by exception.\n"
    " 200 Help message requested and shown.\n"
    " 201 Help with return codes requested and shown.\n"
    " 210 Usage error.\n"
    " 220 User has aborted installation.\n"
    " 300 Windows restart is required before completing installation.\n"
    " 904 Aborted on warning 4.\n"
    " 908 Aborted on warning 8.\n"
    " 916 Aborted on warning 16.\n"
    " 932 Aborted on warning 32.\n";

// One output line in spite of the three source lines: the only "\n" is at the end, and the space
// closing each piece keeps the words apart. It differs from the text that the site choice cases
// expect for the same refusal, so the two cannot stand in for each other.
inline const std::string EulaNotAccepted =
    "Missing -acceptEULA parameter to indicate your acceptance of the Tandrel SSH Server End-User License "
    "Agreement. Please run this installer without parameters to read the EULA, then supply the -acceptEULA "
    "parameter for unattended installation.\n";

// Has no "\n" at its end, unlike the other constants. It can be searched for within a longer
// output as it is, but a comparison with a whole printed line has to add the line end.
inline const std::string DifferentDrive =
    "The selected installation directory, and the directory pointed to by '-renameExistingDir', must reside "
    "on the same drive.";
}
