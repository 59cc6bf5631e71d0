/*
 * Runs message boxes and child programs for the interface tests and reports what a user would see
 * of them. InspectedMsgBox calls the test's functions from inside the dialog's message handling;
 * RunAndRead uses that to measure the open box with ReadLayout and then close it with a posted
 * command. ChildProcess holds the read end of a pipe, and Wait has to be called to fill Output and
 * to get the exit code. For dialogs in another process, WaitForWindow polls the top-level windows,
 * and ChildWithText can then search the window it found.
 */
#include "UiTestSupport.h"

#include <richedit.h>

#include <algorithm>

#include "ui/DialogUnits.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowText.h"

namespace uitest {

RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    return ScreenToClientRect(dialog, rect);
}

// Rectangles that merely touch do not overlap, since right and bottom are exclusive: 0 to 10 and
// 10 to 20 share no pixel.
bool Overlap(const RECT& a, const RECT& b)
{
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

INT_PTR InspectedMsgBox::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // MsgBox handles the message first, so that onOpen sees the finished layout; its result is
    // returned whatever the two functions do.
    const INT_PTR result = MsgBox::OnMessage(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG && onOpen)
        onOpen(dialog);
    if (message == AfterOpenMessage && afterOpen)
        afterOpen(dialog);
    return result;
}

BoxLayout ReadLayout(HWND dialog, const MsgBox& box)
{
    BoxLayout layout;
    GetWindowRect(dialog, &layout.window);
    GetClientRect(dialog, &layout.client);
    WorkArea(layout.workArea);
    layout.icon = GetDlgItem(dialog, MsgBoxStc::ItemId);
    if (layout.icon)
        layout.iconRect = ClientRectOf(dialog, layout.icon);
    const HWND text = GetDlgItem(dialog, MsgBoxRchEdt2::ItemId);
    layout.textRect = ClientRectOf(dialog, text);
    for (const MsgBoxBtn& button : box.buttons)
        if (HWND control = GetDlgItem(dialog, button.Id()))
            layout.buttons.push_back(ClientRectOf(dialog, control));
    layout.checkBox = GetDlgItem(dialog, MsgBoxChkBx::ItemId);
    if (layout.checkBox)
        layout.checkBoxRect = ClientRectOf(dialog, layout.checkBox);
    const DialogUnits units(dialog);
    layout.x7 = units.X(7);
    layout.y7 = units.Y(7);
    layout.x5 = units.X(5);
    layout.x10 = units.X(10);
    layout.y10 = units.Y(10);
    layout.y8 = units.Y(8);
    const LRESULT mask = SendMessageW(text, EM_GETEVENTMASK, 0, 0);
    // A rich edit control sends EN_REQUESTRESIZE only while its event mask asks for it. The
    // notification arrives during SendMessageW, so RequestedRect can be read right after, and the
    // old mask is put back.
    SendMessageW(text, EM_SETEVENTMASK, 0, mask | ENM_REQUESTRESIZE);
    SendMessageW(text, EM_REQUESTRESIZE, 0, 0);
    SendMessageW(text, EM_SETEVENTMASK, 0, mask);
    layout.requiredTextHeight = Height(box.RequestedRect());
    return layout;
}

BoxLayout RunAndRead(InspectedMsgBox& box, int endId)
{
    BoxLayout layout;
    box.onOpen = [&](HWND dialog) {
        layout = ReadLayout(dialog, box);
        // Posted rather than sent, because the box is still in WM_INITDIALOG here; the command is
        // handled once its message loop runs.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(endId, BN_CLICKED), 0);
    };
    box.Run();
    return layout;
}

ChildProcess::ChildProcess(const std::wstring& commandLine, const std::wstring& environmentName,
                           const std::wstring& environmentValue)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Ravix::UniqueHandle outWrite, inRead, inWrite;
    CreatePipe(outRead_.put(), outWrite.put(), &inherit, 0);
    SetHandleInformation(outRead_.get(), HANDLE_FLAG_INHERIT, 0);
    // A key for a report that waits for one.
    CreatePipe(inRead.put(), inWrite.put(), &inherit, 0);
    SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    WriteFile(inWrite.get(), "k", 1, &written, nullptr);
    // With the one writing end closed, the child reads the single byte and then end of file
    // instead of waiting for more input.
    inWrite.reset();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = outWrite.get();
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;
    // The child inherits this process's environment, so the variable is set here just for the
    // start and deleted afterwards.
    if (!environmentName.empty())
        SetEnvironmentVariableW(environmentName.c_str(), environmentValue.c_str());
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    {
        Ravix::UniqueProcessInformation started(info); // the thread's handle is closed here
        process_ = std::move(started.process);
        processId_ = started.processId;
    }
    if (!environmentName.empty())
        SetEnvironmentVariableW(environmentName.c_str(), nullptr);
}

ChildProcess::~ChildProcess()
{
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.get(), 1);
}

DWORD ChildProcess::Wait(DWORD timeoutMs)
{
    if (!process_)
        return 0xFFFFFFFF;
    const auto drain = [this] {
        DWORD available = 0;
        // ReadFile would block on an empty pipe, so it asks for no more than PeekNamedPipe
        // reports. Emptying the pipe while the child runs matters too: a child that fills it would
        // stop in its write and never exit.
        while (PeekNamedPipe(outRead_.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0)
        {
            char buffer[4096];
            DWORD read = 0;
            if (!ReadFile(outRead_.get(), buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) ||
                read == 0)
                return;
            output_.append(buffer, read);
        }
    };
    const DWORD start = GetTickCount();
    for (;;)
    {
        drain();
        if (WaitForSingleObject(process_.get(), 50) == WAIT_OBJECT_0)
        {
            drain();
            DWORD code = 0;
            GetExitCodeProcess(process_.get(), &code);
            return code;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs)
        {
            TerminateProcess(process_.get(), 0xFFFFFFFF);
            return 0xFFFFFFFF;
        }
    }
}

// Widens the name char by char, which suits ASCII test names. The quotes keep a path with spaces
// in one piece, and the mode variable is left to the caller to pass to ChildProcess.
std::wstring SelfWithFilter(const std::string& testName)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + std::wstring(testName.begin(), testName.end());
}

namespace {
struct WindowSearch
{
    DWORD processId;
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    std::wstring text;
    if (owner == search.processId && IsWindowVisible(window) && GetWindowTextOf(window, text) &&
        text == *search.caption)
    {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

struct ChildSearch
{
    const std::wstring* text;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    std::wstring text;
    if (GetWindowTextOf(window, text) && text == *search.text)
    {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND WaitForWindow(DWORD processId, const std::wstring& caption, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    do
    {
        WindowSearch search{processId, &caption, nullptr};
        EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

HWND ChildWithText(HWND dialog, const std::wstring& text)
{
    ChildSearch search{&text, nullptr};
    // Also reaches children of children, and stops at the first exact match.
    EnumChildWindows(dialog, &MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace uitest
