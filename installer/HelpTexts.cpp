/*
 * Holds the installer's console texts and hands them out as strings that live until the process
 * ends. The short usage text is a fixed literal; the full help is put together from an
 * introduction with the product's name, version and web page, then the usage text, then the
 * explanations. Each is built on the first call of its accessor and reused after that, so callers
 * may keep the returned reference.
 */
#include "installer/HelpTexts.h"
#include "core/ProductInfo.h"

namespace {
// The option names must match the strings looked up in Options.cpp; otherwise a user who follows
// this text gets a usage error for an option that nothing read. -force and -abortOnWarning are
// shown as alternatives because ReadInstallerOptions refuses -force together with a nonzero
// warning mask.
constexpr const wchar_t* Usage = L"Usage:\n"
                                 L" TnSshServer-Inst -installDir=directory OR -defaultSite OR -site=site-name\n"
                                 L"                  [-force OR -abortOnWarning[=warning-list-or-mask]\n"
                                 L"                  [-acceptEULA] [-interactive] [-noRollback]\n"
                                 L"                  [-renameExistingDir=existingDir]\n"
                                 L"                  [-keypairs=keypairs-file]\n"
                                 L"                  [-settings=settings-file]\n"
                                 L"                  [-siteTypeSettings=fileName]\n"
                                 L"                  [-startService]\n"
                                 L"                  [-startTssCtrl]\n";

// The leading line break leaves a blank line after the usage block. The example agrees with
// ParseAbortOnWarningMask, which ORs the listed numbers: 4 | 16 = 20. The 300 is plain text here,
// not taken from an exit code constant, so a changed code has to be changed here too.
constexpr const wchar_t* Explanation = L"\n"
                                       L" site-name: Arbitrary name describing installation site (without a prefix).\n"
                                       L"  The prefix \"Tandrel SSH Server - \" will be prepended automatically.\n"
                                       L"  It may hold letters, digits, spaces, '-', '_', '.' and other characters\n"
                                       L"  of folder names, but no control characters, none of \\ / : * ? \" < > |,\n"
                                       L"  no space or dot at its start or end, no device name such as CON or NUL,\n"
                                       L"  and at most 64 characters.\n"
                                       L" -abortOnWarning[=warning-list-or-mask]: The list or mask of warnings that\n"
                                       L"  will abort the installation. For example, to abort on warnings 4 and 16\n"
                                       L"  either use -abortOnWarning=4,16 or -abortOnWarning=20. If neither list\n"
                                       L"  nor mask is specified, all warnings will be assumed.\n"
                                       L"\n"
                                       L"To learn more about return codes, execute:\n"
                                       L" TnSshServer-Inst -help-codes\n"
                                       L"\n"
                                       L"IMPORTANT: Applications like the Windows Event Viewer can lock Tandrel SSH\n"
                                       L"Server files that need to be replaced during an upgrade. If the installer\n"
                                       L"cannot replace files because they are locked, it will return with exit code\n"
                                       L"300. This exit code indicates that the installer must be run again using the\n"
                                       L"same parameters after the computer has been restarted, or after ALL programs\n"
                                       L"that had locked Tandrel SSH Server files, in any logon session, have been\n"
                                       L"closed.\n";

std::wstring BuildHelpText()
{
    // The line breaks are fixed, so a longer product name, version or web page lengthens its line
    // instead of wrapping.
    std::wstring text = L"This program will install ";
    text += ProductName;
    text += L" ";
    text += ProductVersion;
    text += L"\n"
            L"on the machine it is being run on.\n"
            L"\n"
            L"Tandrel SSH Server is an SSH2 server for Windows 2000 or newer, including\n"
            L"the latest Windows 8.1 and 2012 R2. Please see ";
    text += ProductWebPage;
    text += L"\n"
            L"for more information.\n"
            L"\n"
            L"This program must be run by a user with administrator privileges. If run\n"
            L"without command line options, installation will be performed in interactive\n"
            L"mode. If run with command line options without the '-interactive' option,\n"
            L"installation will be performed in unattended mode.\n"
            L"\n";
    // Taken from UsageText, so the help and the usage-error text cannot drift apart.
    text += UsageText();
    text += Explanation;
    return text;
}
} // namespace

const std::wstring& UsageText()
{
    static const std::wstring text = Usage;
    return text;
}

const std::wstring& HelpText()
{
    static const std::wstring text = BuildHelpText();
    return text;
}
