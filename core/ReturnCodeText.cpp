/*
 * Keeps the exit-code help as one constant text and hands out a view of it, without building or
 * copying anything at run time.
 */
#include "core/ReturnCodeText.h"

namespace {

// The compiler joins the adjacent literals into one text, so each row needs its own \n or it runs
// into the next. The listed warnings are separate bits: 4 and 8 together are returned as 12, and
// six bits give at most 63, the end of the warning range. The 9xx rows are 900 plus a warning's
// bit, as 916 for 16, so a renumbered warning has to change in both places.
constexpr std::wstring_view ReturnCodes =
    L"Summary:\n"
    L"   0 Installation completed successfully.\n"
    L"1-63 Installation completed with one or more warnings.\n"
    L" >99 Installation failed.\n"
    L"\n"
    L"Multiple warnings may be returned as a bitwise combination of the following:\n"
    L"   1 Installation was forced to continue despite encountering errors.\n"
    L"   4 Configuration could not be imported or upgraded.\n"
    L"   8 Service could not be started or restarted.\n"
    L"  16 Full functionality will be available after Windows restart.\n"
    L"  32 Reserved for future use.\n"
    L"\n"
    L"Errors:\n"
    L" 101 Target directory already exists as a file.\n"
    L" 102 Target directory could not be created.\n"
    L" 103 Target directory already exists and is not empty.\n"
    L" 104 Target file already exists.\n"
    L" 105 Shortcut could not be created.\n"
    L" 106 Registry key could not be created.\n"
    L" 107 Failed to uninstall existing installation.\n"
    L" 108 Failed to secure installation directory.\n"
    L" 109 Target file could not be created or written to.\n"
    L" 110 Service could not be registered.\n"
    L" 111 Server could not be registered.\n"
    L" 112 File association could not be registered.\n"
    L" 113 Uninstaller could not be registered.\n"
    L" 114 Auto-run could not be registered.\n"
    L" 115 Authentication package could not be set up.\n"
    L" 120 A new keypair could not be generated.\n"
    L" 121 Configuration could not be saved or locked for exclusive access.\n"
    L" 130 Unsupported Windows version detected.\n"
    L" 131 User lacks privileges required to start this installation.\n"
    L" 140 EULA has not been accepted.\n"
    L" 150 Installation has been terminated by exception.\n"
    L" 200 Help message requested and shown.\n"
    L" 201 Help with return codes requested and shown.\n"
    L" 210 Usage error.\n"
    L" 220 User has aborted installation.\n"
    L" 300 Windows restart is required before completing installation.\n"
    L" 904 Aborted on warning 4.\n"
    L" 908 Aborted on warning 8.\n"
    L" 916 Aborted on warning 16.\n"
    L" 932 Aborted on warning 32.\n";

} // namespace

// The view refers to static storage, so a caller may keep it for the whole run. Its length leaves
// out the terminating null.
std::wstring_view ReturnCodeText()
{
    return ReturnCodes;
}
