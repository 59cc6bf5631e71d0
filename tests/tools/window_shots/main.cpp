// tn-window-shots: brings the installer's windows into their main states for scripts/screenshots.sh.
//   tn-window-shots INSTALLER FOLDER
// For each picture it prints "shot NAME.png WxH+X+Y" (the window's place on the screen) and waits until the
// script has written FOLDER\NAME.png. Runs in a prefix of its own under a virtual display: it fakes
// installed sites for the upgrade picture.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "package/ResourceIds.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/UninstallEntryWrite.h"
#include "testsupport/WindowDriver.h"

namespace {

using namespace testsupport;

// Three scenes run one after another, each starting its own installer process, finding a window by
// its caption, handing it to Shot and ending the process before the next scene. The printed line
// and the picture file form a handshake: the line asks for a picture, the file's appearance
// answers. A window or picture that does not come is thrown up to wmain, which prints the reason,
// returns 1 and skips the remaining scenes.
const std::wstring WindowCaption = L"Tandrel SSH Server 6.31 Installer";

// Set by wmain before the first scene, since Shot builds each picture path from it.
std::wstring folder;

void Shot(HWND window, const wchar_t* name)
{
    Sleep(500);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(500);
    const RECT area = ScreenRect(window);
    const std::wstring path = folder + L"\\" + name;
    // A picture left from an earlier run would end the wait below at once.
    DeleteFileW(path.c_str());
    // Width and height come from the edges: left 100, top 50, right 740, bottom 530 print as
    // 640x480+100+50.
    std::printf("shot %ls %ldx%ld+%ld+%ld\n", name, area.right - area.left, area.bottom - area.top, area.left,
                area.top);
    // Output to a pipe is buffered; unflushed, the line would not reach the script while this loop
    // waits for its answer.
    std::fflush(stdout);
    for (int waited = 0; GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 100)
    {
        if (waited > 60000)
            throw std::runtime_error("the picture was not taken");
        Sleep(100);
    }
    // The file can be seen as soon as it is created, perhaps before it is fully written, so the
    // window stays up a little longer.
    Sleep(300);
}

HWND InstallerWindow(InteractiveProgram& installer)
{
    HWND window = FindTopWindow(installer.ProcessId(), L"#32770", WindowCaption);
    if (!window)
        throw std::runtime_error("the installer window did not appear");
    return window;
}

void WriteEntry(const std::wstring& site, const std::wstring& version, const std::wstring& dir)
{
    WriteUninstallEntry(site, {{L"Version", version}, {L"InstallDir", dir}});
}

void DeleteEntry(const std::wstring& site)
{
    DeleteUninstallEntry(site);
}

void FreshMachine(const std::wstring& installer)
{
    InteractiveProgram program(QuoteArgument(installer));
    HWND window = InstallerWindow(program);
    Shot(window, L"installer-fresh.png");
    PostClick(window, IDCANCEL);
    program.Wait();
}

void UpgradeAndPackageContents(const std::wstring& installer)
{
    // One site older than the installer's 6.31 and one already at that version, so the window has
    // both kinds to show.
    WriteEntry(L"Tandrel SSH Server", L"6.20", L"C:\\Program Files\\Tandrel SSH Server");
    WriteEntry(L"Tandrel SSH Server - Lab", L"6.31", L"C:\\Sites\\Tandrel SSH Server - Lab");
    {
        InteractiveProgram program(QuoteArgument(installer));
        HWND window = InstallerWindow(program);
        Click(window, IDC_ACCEPT_LICENCE);
        Shot(window, L"installer-upgrade.png");
        HWND link = GetDlgItem(window, IDC_PACKAGE_LINK);
        // Just inside the left edge at half height: a link 20 pixels high is clicked at (4, 10).
        PostClickAt(link, POINT{4, ClientSize(link).cy / 2});
        HWND contents = FindTopWindow(program.ProcessId(), L"#32770", L"Tandrel SSH Server 6.31 Package Contents");
        if (!contents)
            throw std::runtime_error("the package contents did not appear");
        Shot(contents, L"package-contents.png");
        PressCloseBox(contents);
        WaitUntilGone(contents);
        PostClick(window, IDCANCEL);
        program.Wait();
    }
    DeleteEntry(L"Tandrel SSH Server");
    DeleteEntry(L"Tandrel SSH Server - Lab");
}

// The rename prompt: the old folder is held open, so the move fails.
void RenamePrompt(const std::wstring& installer)
{
    const std::wstring site = L"Tandrel SSH Server - Moved";
    const std::wstring oldDir = L"C:\\Old\\" + site;
    const std::wstring newDir = L"C:\\New\\" + site;
    // CreateDirectoryW makes one level only, so the parents come first. The new site folder itself
    // is left absent as the target of the move.
    for (const wchar_t* dir : {L"C:\\Old", L"C:\\New"})
        CreateDirectoryW(dir, nullptr);
    CreateDirectoryW(oldDir.c_str(), nullptr);
    WriteEntry(site, L"6.31", oldDir);
    // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS. Leaving out FILE_SHARE_DELETE is
    // what blocks the rename while this handle is open.
    HANDLE held = CreateFileW(oldDir.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    {
        InteractiveProgram program(QuoteArgument(installer) + L" -interactive -acceptEULA " +
                                   QuoteArgument(L"-installDir=" + newDir) + L" " +
                                   QuoteArgument(L"-renameExistingDir=" + oldDir));
        HWND prompt = FindTopWindow(program.ProcessId(), L"#32770", L"Renaming installation directory failed", 120000);
        if (!prompt)
            throw std::runtime_error("the rename prompt did not appear");
        Shot(prompt, L"rename-prompt.png");
        AnswerMessageBox(program.ProcessId(), L"Renaming installation directory failed", L"Abort");
        program.Wait();
    }
    // Released only after the installer has ended, so the folder stays held for as long as the
    // prompt is up.
    CloseHandle(held);
    DeleteEntry(site);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
    {
        std::printf("usage: tn-window-shots INSTALLER LINUX_FOLDER\n");
        return 2;
    }
    folder = argv[2];
    try
    {
        FreshMachine(argv[1]);
        UpgradeAndPackageContents(argv[1]);
        RenamePrompt(argv[1]);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::printf("tn-window-shots: %s\n", e.what());
        return 1;
    }
}
