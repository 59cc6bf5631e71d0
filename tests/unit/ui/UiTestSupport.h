// Helpers of the interface tests: boxes inspected when they open, windows of other processes, child runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "winsys/UniqueHandle.h"
#include "ui/MsgBox.h"

namespace uitest {

// A control's rectangle in the client coordinates of its dialog.
RECT ClientRectOf(HWND dialog, HWND control);
bool Overlap(const RECT& a, const RECT& b);
bool Inside(const RECT& inner, const RECT& outer);

// A MsgBox that calls onOpen with its window once its layout is done (after WM_INITDIALOG), and afterOpen
// when it receives AfterOpenMessage (post it from onOpen to act once the dialog is shown).
constexpr UINT AfterOpenMessage = WM_APP + 7;
class InspectedMsgBox : public MsgBox
{
public:
    std::function<void(HWND)> onOpen;
    std::function<void(HWND)> afterOpen;

protected:
    INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// What a person sees of an open message box.
struct BoxLayout
{
    RECT window{};
    RECT client{};
    RECT workArea{};
    HWND icon = nullptr;
    RECT iconRect{};
    RECT textRect{};
    std::vector<RECT> buttons;
    HWND checkBox = nullptr;
    RECT checkBoxRect{};
    int x7 = 0, y7 = 0, x5 = 0, x10 = 0, y10 = 0, y8 = 0;
    int requiredTextHeight = 0; // EN_REQUESTRESIZE at the text's final width
};
BoxLayout ReadLayout(HWND dialog, const MsgBox& box);

// Runs box; when it opens, reads its layout and ends it with endId (posted, as a click would).
BoxLayout RunAndRead(InspectedMsgBox& box, int endId = 1000);

// A program started with its standard output in a pipe that Wait collects.
class ChildProcess
{
public:
    explicit ChildProcess(const std::wstring& commandLine, const std::wstring& environmentName = {},
                          const std::wstring& environmentValue = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    DWORD Id() const { return processId_; }
    bool Started() const { return static_cast<bool>(process_); }
    // The exit code; 0xFFFFFFFF after timeoutMs (the process is then terminated).
    DWORD Wait(DWORD timeoutMs = 60000);
    const std::string& Output() const { return output_; }

private:
    Ravix::UniqueHandle process_;
    Ravix::UniqueHandle outRead_;
    DWORD processId_ = 0;
    std::string output_;
};

// This test program run again with only the named test, and ChildModeVariable set to mode.
constexpr const wchar_t* ChildModeVariable = L"TN_UI_TEST_CHILD";
std::wstring SelfWithFilter(const std::string& testName);

// A visible top-level window of the process with this caption; null after timeoutMs.
HWND WaitForWindow(DWORD processId, const std::wstring& caption, DWORD timeoutMs = 30000);
// The child of dialog whose text is text; null when none.
HWND ChildWithText(HWND dialog, const std::wstring& text);

} // namespace uitest
