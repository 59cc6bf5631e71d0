/*
 * Starts a program and works its windows from outside, as a person would. Lookups poll the
 * top-level windows until one matches or the time is up; the handle found then goes to the
 * functions that read, click, type or resize. Messages whose answer matters go through
 * SendAndWait, which limits the wait and throws on an error, while actions that may open a modal
 * box are posted so that the test keeps running. List-view messages carry pointers, so their
 * buffers are placed in the target process with RemoteMemory.
 */
#include "testsupport/WindowDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "testsupport/MachineRead.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/TempDir.h"

namespace testsupport {

namespace {

constexpr DWORD PollMs = 50;
constexpr UINT SendTimeoutMs = 20000;

std::string Narrow(const std::wstring& text)
{
    // UTF-8 needs at most three bytes for one UTF-16 unit, so the buffer is large enough. The
    // extra byte keeps it from being empty; for empty text the call returns 0 and the result is
    // empty.
    std::string result(text.size() * 3 + 1, '\0');
    result.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                                      static_cast<int>(result.size()), nullptr, nullptr));
    return result;
}

[[noreturn]] void Fail(const std::wstring& what)
{
    throw std::runtime_error(Narrow(what));
}

LRESULT SendAndWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // The error is cleared first, because a zero return is judged by GetLastError and a value left
    // by an earlier call would look like a failure of this one.
    SetLastError(0);
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, SendTimeoutMs, &result) &&
        GetLastError() != 0)
        Fail(L"WindowDriver: the window did not answer message " + std::to_wstring(message) + L" (error " +
             std::to_wstring(GetLastError()) + L")");
    return static_cast<LRESULT>(result);
}

std::wstring WithoutAccessKeys(const std::wstring& text)
{
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // "&Next" becomes "Next". In "A && B" the first ampersand is kept and the second dropped,
        // which gives "A & B". An ampersand at the very end stays.
        if (text[i] == L'&' && i + 1 < text.size() && text[i + 1] != L'&')
            continue;
        result += text[i];
    }
    return result;
}

// Throws for a missing control, so callers can use the handle without a check.
HWND Item(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        Fail(L"WindowDriver: no control " + std::to_wstring(id));
    return control;
}

// Memory in another process, freed at scope end.
class RemoteMemory
{
public:
    // The window is used only to find its process. The system does not carry the buffers of
    // list-view messages across processes, so the pointer in such a message must be valid on the
    // other side.
    RemoteMemory(HWND window, size_t size)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
        if (!process_)
            Fail(L"WindowDriver: OpenProcess failed");
        address_ = VirtualAllocEx(process_.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!address_)
            Fail(L"WindowDriver: VirtualAllocEx failed");
    }
    // MEM_RELEASE frees the whole reservation and requires a size of 0.
    ~RemoteMemory() { VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE); }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    void* Address() const { return address_; }
    // The pointer is an address in the other process: it may be put into a message or a structure,
    // but not dereferenced here.
    template <class T> T* At(size_t offset) const
    {
        return reinterpret_cast<T*>(static_cast<BYTE*>(address_) + offset);
    }
    void Write(size_t offset, const void* data, size_t size) const
    {
        if (!WriteProcessMemory(process_.get(), static_cast<BYTE*>(address_) + offset, data, size, nullptr))
            Fail(L"WindowDriver: WriteProcessMemory failed");
    }
    void Read(size_t offset, void* data, size_t size) const
    {
        if (!ReadProcessMemory(process_.get(), static_cast<BYTE*>(address_) + offset, data, size, nullptr))
            Fail(L"WindowDriver: ReadProcessMemory failed");
    }

private:
    ScopedHandle process_;
    void* address_ = nullptr;
};

// For enumeration callbacks, which must not throw: a window that does not answer has no text.
std::wstring TextOrNothing(HWND window)
{
    try
    {
        return TextOf(window);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

// Process id 0 accepts any process and a null className any class. The pointers are borrowed from
// the caller of EnumWindows, which outlives the enumeration.
struct FindRequest
{
    DWORD processId;
    const wchar_t* className;
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK MatchTopWindow(HWND window, LPARAM parameter)
{
    FindRequest& request = *reinterpret_cast<FindRequest*>(parameter);
    if (!IsWindowVisible(window))
        return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (request.processId != 0 && owner != request.processId)
        return TRUE;
    if (request.className && ClassOf(window) != request.className)
        return TRUE;
    // The caption comes last because reading it sends messages to the window, and one that hangs
    // can hold up the search for the whole send timeout.
    if (TextOrNothing(window) != *request.caption)
        return TRUE;
    request.found = window;
    // FALSE ends the enumeration, so the first match in its order wins.
    return FALSE;
}

struct DescribeRequest
{
    DWORD processId;
    std::wstring text;
};

// Adds a line such as [#32770] "Setup" for each visible window of the process; the text goes into
// failure messages.
BOOL CALLBACK DescribeTopWindow(HWND window, LPARAM parameter)
{
    DescribeRequest& request = *reinterpret_cast<DescribeRequest*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (IsWindowVisible(window) && (request.processId == 0 || owner == request.processId))
        request.text += L"[" + ClassOf(window) + L"] \"" + TextOrNothing(window) + L"\"\n";
    return TRUE;
}

BOOL CALLBACK CollectChildren(HWND window, LPARAM parameter)
{
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

std::vector<HWND> Children(HWND parent)
{
    // EnumChildWindows also goes down into children of children, so the list holds all
    // descendants. Collecting the handles first lets callers read texts with functions that throw,
    // outside this enumeration.
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChildren, reinterpret_cast<LPARAM>(&children));
    return children;
}

struct ChildTextRequest
{
    DWORD processId;
    const std::wstring* text;
    HWND found;
};

BOOL CALLBACK MatchTopWindowWithChild(HWND window, LPARAM parameter)
{
    ChildTextRequest& request = *reinterpret_cast<ChildTextRequest*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (!IsWindowVisible(window) || (request.processId != 0 && owner != request.processId))
        return TRUE;
    // Only the top window has to be visible; a hidden child with the text matches too.
    for (HWND child : Children(window))
        if (TextOrNothing(child) == *request.text)
        {
            request.found = window;
            return FALSE;
        }
    return TRUE;
}

std::wstring ListText(HWND list, int row, int column)
{
    constexpr size_t TextChars = 512;
    // One block holds the LVITEMW followed by the text buffer, and pszText is the remote address
    // just behind the structure. The structure is copied byte by byte, so the target must have the
    // same bitness as the test.
    RemoteMemory memory(list, sizeof(LVITEMW) + TextChars * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = memory.At<wchar_t>(sizeof(LVITEMW));
    item.cchTextMax = TextChars;
    memory.Write(0, &item, sizeof(item));
    const LRESULT length = SendAndWait(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory.Address()));
    std::wstring text(TextChars, L'\0');
    memory.Read(sizeof(LVITEMW), text.data(), TextChars * sizeof(wchar_t));
    // The message returns the number of characters; it is held between 0 and the buffer size
    // before the padding is cut off.
    text.resize(std::min<size_t>(static_cast<size_t>(std::max<LRESULT>(length, 0)), TextChars));
    return text;
}

RECT ListRowRect(HWND list, int row)
{
    RemoteMemory memory(list, sizeof(RECT));
    // The left field carries the request in: LVIR_BOUNDS asks for the whole row. That is why the
    // rectangle is written before the message and read back after it, then in client coordinates
    // of the list.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    memory.Write(0, &rect, sizeof(rect));
    if (!SendAndWait(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(memory.Address())))
        Fail(L"WindowDriver: LVM_GETITEMRECT failed for row " + std::to_wstring(row));
    memory.Read(0, &rect, sizeof(rect));
    return rect;
}

} // namespace

InteractiveProgram::InteractiveProgram(const std::wstring& commandLine)
{
    wchar_t tempDir[MAX_PATH];
    GetTempPathW(MAX_PATH, tempDir);
    wchar_t file[MAX_PATH];
    // With 0 as the number the call creates the file itself, which reserves the name;
    // CREATE_ALWAYS below then opens it again and empties it.
    GetTempFileNameW(tempDir, L"tno", 0, file);
    outputPath_ = file;
    // The handles must be inheritable, and CreateProcessW must be told to inherit, for the program
    // to write into the file.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedHandle output(CreateFileW(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    CREATE_ALWAYS, 0, nullptr));
    ScopedHandle input(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!output || !input)
        Fail(L"InteractiveProgram: cannot open the output file");
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring mutableLine = commandLine;
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info))
        Fail(L"InteractiveProgram: cannot start " + commandLine);
    // The program is still suspended here, so processes it starts later fall into the job as well
    // and end with it.
    if (job_)
        AssignProcessToJobObject(job_.get(), info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
}

InteractiveProgram::~InteractiveProgram()
{
    if (Running())
    {
        // The job takes down child processes too; TerminateProcess covers the case without a job.
        // The wait lets the program's handles close, since an open output file could refuse the
        // deletion.
        if (job_)
            TerminateJobObject(job_.get(), 1);
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 10000);
    }
    DeleteFileW(outputPath_.c_str());
}

// A timeout of 0 makes the wait a mere look at the state.
bool InteractiveProgram::Running() const
{
    return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

DWORD InteractiveProgram::Wait(DWORD timeoutMs)
{
    // The open windows are listed in the failure, so a dialog that waits for an answer shows up
    // there.
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0)
        Fail(L"InteractiveProgram: still running after " + std::to_wstring(timeoutMs) + L" ms; windows:\n" +
             DescribeWindows(processId_));
    DWORD exitCode = 0;
    GetExitCodeProcess(process_.get(), &exitCode);
    return exitCode;
}

std::string InteractiveProgram::Output() const
{
    return ContentOf(outputPath_);
}

std::vector<std::wstring> InteractiveProgram::OutputLines() const
{
    return AnsiLines(Output());
}

HWND FindTopWindow(DWORD processId, const wchar_t* className, const std::wstring& caption, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        FindRequest request{processId, className, &caption, nullptr};
        EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&request));
        // The search comes before the check of the time, so a timeout of 0 still looks once. Null
        // means that nothing matched in time.
        if (request.found || GetTickCount64() >= deadline)
            return request.found;
        Sleep(PollMs);
    }
}

HWND FindTopWindowWithChild(DWORD processId, const std::wstring& childText, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        ChildTextRequest request{processId, &childText, nullptr};
        EnumWindows(MatchTopWindowWithChild, reinterpret_cast<LPARAM>(&request));
        if (request.found || GetTickCount64() >= deadline)
            return request.found;
        Sleep(PollMs);
    }
}

// GetFocus knows only the caller's own input queue, so the focus of another thread is asked for by
// thread id. Null when that thread has no focus window.
HWND FocusOfThread(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // A hidden window counts as gone, even if it still exists.
    while (IsWindow(window) && IsWindowVisible(window))
    {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(PollMs);
    }
    return true;
}

std::wstring DescribeWindows(DWORD processId)
{
    DescribeRequest request{processId, {}};
    EnumWindows(DescribeTopWindow, reinterpret_cast<LPARAM>(&request));
    return request.text;
}

std::wstring TextOf(HWND window)
{
    const LRESULT length = SendAndWait(window, WM_GETTEXTLENGTH, 0, 0);
    // One more character makes room for the terminator. The text may change between the two
    // messages, so the final length is what WM_GETTEXT reports. The system carries this message
    // across processes, so a local buffer will do.
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    const LRESULT got = SendAndWait(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return text;
}

std::wstring TextOf(HWND dialog, int id)
{
    return TextOf(Item(dialog, id));
}

bool IsChecked(HWND dialog, int id)
{
    // The third state of a three-state box does not count as checked.
    return SendAndWait(Item(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id)
{
    return IsWindowEnabled(Item(dialog, id)) != FALSE;
}

bool IsShown(HWND dialog, int id)
{
    // IsWindowVisible looks at the parents as well: a control in a hidden dialog is not shown.
    return IsWindowVisible(Item(dialog, id)) != FALSE;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT RectInParent(HWND control)
{
    RECT rect = ScreenRect(control);
    // The rectangle is passed as two points, its corners; null as the source stands for the
    // screen.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE ClientSize(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

void Click(HWND dialog, int id)
{
    // Returns after the click has been handled. If the handler opens a modal box, the send waits
    // on it until the timeout; PostClick is for that case.
    SendAndWait(Item(dialog, id), BM_CLICK, 0, 0);
}

void PostClick(HWND dialog, int id)
{
    PostMessageW(Item(dialog, id), BM_CLICK, 0, 0);
}

void PostClickAt(HWND control, POINT point)
{
    // A person clicks on what is painted: the control's paint comes first.
    RedrawWindow(control, nullptr, nullptr, RDW_UPDATENOW);
    SendAndWait(control, WM_NULL, 0, 0);
    // The point is in client coordinates of the control.
    const LPARAM position = MAKELPARAM(point.x, point.y);
    PostMessageW(control, WM_MOUSEMOVE, 0, position);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, position);
    PostMessageW(control, WM_LBUTTONUP, 0, position);
}

void Type(HWND dialog, int id, const std::wstring& text)
{
    // Replaces the whole text at once; no key messages are sent.
    SendAndWait(Item(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void PressKey(HWND dialog, WORD virtualKey)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    // Keys go to the control with the focus, as from a keyboard, or to the dialog when there is
    // none.
    HWND target = GetGUIThreadInfo(thread, &info) && info.hwndFocus ? info.hwndFocus : dialog;
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16: Enter, with scan code
    // 0x1C, gives 0x001C0001.
    const LPARAM down = 1 | (static_cast<LPARAM>(scanCode) << 16);
    PostMessageW(target, WM_KEYDOWN, virtualKey, down);
    const UINT character = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR);
    if (character)
        PostMessageW(target, WM_CHAR, character, down);
    // Bits 30 and 31 say that the key was down and is being released; for Enter this gives
    // 0xC01C0001.
    PostMessageW(target, WM_KEYUP, virtualKey, down | (1u << 30) | (1u << 31));
}

void PressCloseBox(HWND window)
{
    // Posted, because closing may bring up a question that keeps the window's thread in a modal
    // loop.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void ResizeWindow(HWND window, int width, int height)
{
    // Width and height are those of the outer window, frame included. The empty message after it
    // returns only when the window's thread answers messages again.
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendAndWait(window, WM_NULL, 0, 0);
}

void MaximiseWindow(HWND window)
{
    SendAndWait(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void RestoreWindow(HWND window)
{
    SendAndWait(window, WM_SYSCOMMAND, SC_RESTORE, 0);
}

RECT ListRowScreenRect(HWND list, int row)
{
    RECT rect = ListRowRect(list, row);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int ListColumnWidth(HWND list, int column)
{
    return static_cast<int>(SendAndWait(list, LVM_GETCOLUMNWIDTH, column, 0));
}

std::vector<ListRow> ListRows(HWND list)
{
    std::vector<ListRow> rows;
    const LRESULT count = SendAndWait(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; ++row)
    {
        ListRow entry;
        entry.text = ListText(list, row, 0);
        entry.subText = ListText(list, row, 1);
        // The answer is masked again, so only the selection bit decides.
        entry.selected = (SendAndWait(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        rows.push_back(entry);
    }
    return rows;
}

void ClickListRow(HWND list, int row)
{
    const RECT rect = ListRowRect(list, row);
    // The middle of the row in client coordinates: a row from (0, 20) to (200, 40) is clicked at
    // (100, 30).
    const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendAndWait(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendAndWait(list, WM_LBUTTONUP, 0, point);
}

bool IsRowPaintedHighlighted(HWND list, int row)
{
    // A complete repaint first, so that the answer rests on the row's present state and not on old
    // pixels.
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Inside the row's edges, where a focus rectangle is drawn: mostly background, the rest text.
    RECT rect = ListRowRect(list, row);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    InflateRect(&rect, -2, -2);
    // Read once the screen shows what the list painted (the target's drawing reaches the display after it
    // answers, and can still be on its way at a first read).
    const ScreenPixels shown = CaptureSettled(list, rect);
    // More than half of the pixels must have the highlight colour. A row of 204 by 20 shrinks to
    // 200 by 16, or 3200 pixels, so at least 1601 are needed.
    return shown.Count(GetSysColor(COLOR_HIGHLIGHT), rect) * 2 > static_cast<size_t>(shown.Width()) * shown.Height();
}

std::vector<std::wstring> ButtonTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    // Check boxes, radio buttons and group boxes have the class "Button" as well, so their texts
    // are listed too.
    for (HWND child : Children(dialog))
        if (ClassOf(child) == L"Button" && IsWindowVisible(child))
            texts.push_back(WithoutAccessKeys(TextOf(child)));
    return texts;
}

HWND FindButton(HWND dialog, const std::wstring& text)
{
    // Hidden buttons are found here too, unlike in ButtonTexts. The text is given without access
    // keys: "Yes" finds "&Yes".
    for (HWND child : Children(dialog))
        if (ClassOf(child) == L"Button" && WithoutAccessKeys(TextOf(child)) == text)
            return child;
    return nullptr;
}

std::wstring MessageBoxText(HWND box)
{
    std::wstring text;
    for (HWND child : Children(box))
    {
        const std::wstring kind = ClassOf(child);
        // rfind at position 0 tests for a prefix, which accepts class names with a version suffix
        // such as RichEdit20W.
        if (kind != L"Static" && kind.rfind(L"RichEdit", 0) != 0)
            continue;
        const std::wstring part = TextOf(child);
        if (part.empty())
            continue;
        if (!text.empty())
            text += L"\n";
        text += part;
    }
    return text;
}

void AnswerMessageBox(DWORD processId, const std::wstring& caption, const std::wstring& buttonText, DWORD timeoutMs)
{
    // #32770 is the system's dialog class. The timeout applies to finding the box and again to its
    // closing, so the call can take about twice as long.
    HWND box = FindTopWindow(processId, L"#32770", caption, timeoutMs);
    if (!box)
        Fail(L"AnswerMessageBox: no box \"" + caption + L"\"; windows:\n" + DescribeWindows(processId));
    HWND button = FindButton(box, buttonText);
    if (!button)
        Fail(L"AnswerMessageBox: no button \"" + buttonText + L"\" in \"" + caption + L"\"");
    PostMessageW(button, BM_CLICK, 0, 0);
    if (!WaitUntilGone(box, timeoutMs))
        Fail(L"AnswerMessageBox: \"" + caption + L"\" stayed open");
}

LRESULT SendWithRemoteString(HWND window, UINT message, WPARAM wParam, const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The remote copy is freed on return, so the receiver must be done with the string, or have
    // copied it, when it answers.
    RemoteMemory memory(window, bytes);
    memory.Write(0, text.c_str(), bytes);
    return SendAndWait(window, message, wParam, reinterpret_cast<LPARAM>(memory.Address()));
}

} // namespace testsupport
