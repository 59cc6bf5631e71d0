// Links in a rich edit: the text of the link's range, wide and narrow controls, and what a click opens.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <richedit.h>

#include <exdisp.h>
#include <shellapi.h>
#include <shlguid.h>

#include <string>
#include <vector>

#include "ui/DlgItemTmpl.h"
#include "ui/RichEditLink.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

namespace {

// Checks how a link notification from a rich edit becomes a text and then a launch. The
// parameterised fixture makes a control of the given window class with a known text and builds
// ENLINK structures for ranges of it, so one table runs against a wide and a narrow control. The
// click test has its own control, whose text names a copied program. It follows the launch at both
// ends: import hooks count the requests, and a record file written by the program shows that it
// ran.
class RichEditLinkTest : public testing::TestWithParam<const wchar_t*>
{
protected:
    void SetUp() override
    {
        // The rich edit window classes exist only once their library is loaded, so this object has
        // to come before CreateWindowExW().
        DlgRchEdt2Tmpl loadsTheLibrary;
        edit = CreateWindowExW(0, GetParam(), L"", WS_POPUP | ES_MULTILINE, 0, 0, 300, 60, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, L"Visit www.example.com or \x00E9t\x00E9.");
    }
    void TearDown() override { DestroyWindow(edit); }
    ENLINK Link(LONG from, LONG to, UINT mouseMessage = WM_LBUTTONUP) const
    {
        ENLINK link{};
        link.nmhdr.hwndFrom = edit;
        link.nmhdr.code = EN_LINK;
        link.msg = mouseMessage;
        link.chrg = {from, to};
        return link;
    }
    HWND edit = nullptr;
};

TEST_P(RichEditLinkTest, TheTextOfTheRange)
{
    const struct
    {
        // Positions count characters, and the end is one past the last: "Visit " fills 0 to 5, the
        // address 6 to 20, and the accented word 25 to 27. An empty, reversed or negative range
        // gives an empty text.
        LONG from, to;
        const wchar_t* text;
    } cases[] = {
        {6, 21, L"www.example.com"}, {25, 28, L"\x00E9t\x00E9"}, {0, 0, L""}, {5, 3, L""}, {-1, 4, L""}, {2, -1, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RichEditLinkText(Link(c.from, c.to)), c.text) << c.from << "-" << c.to;
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, RichEditLinkTest, testing::Values(L"RichEdit20W", L"RichEdit20A"));

// Every launch the link code asks for, recorded as it is asked and passed on to the real call: the desktop
// shell's window list (the first way a link is opened) and the ShellExecuteW fallback.
class LaunchRecorder
{
public:
    LaunchRecorder()
        : shellWindows("CoCreateInstance", &RecordCoCreateInstance), shellExecute("ShellExecuteW", &RecordShellExecute)
    {
        // The hook functions are static and reach their recorder through this pointer, so there
        // can be only one recorder at a time.
        current = this;
    }
    ~LaunchRecorder() { current = nullptr; }
    int Requests() const { return shellWindowRequests + static_cast<int>(executed.size()); }

private:
    static HRESULT WINAPI RecordCoCreateInstance(REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID id, LPVOID* out)
    {
        // Other classes may be created through the same import; they are passed on but not
        // counted.
        if (IsEqualCLSID(type, CLSID_ShellWindows))
            ++current->shellWindowRequests;
        return current->shellWindows.Original()(type, outer, context, id, out);
    }
    static HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                               LPCWSTR folder, INT show)
    {
        // A std::wstring cannot be built from a null pointer, so a null file is recorded as an
        // empty text.
        current->executed.emplace_back(file ? file : L"");
        return current->shellExecute.Original()(owner, verb, file, parameters, folder, show);
    }

    static inline LaunchRecorder* current = nullptr;
    testsupport::ImportHook<decltype(&::CoCreateInstance)> shellWindows;
    testsupport::ImportHook<decltype(&::ShellExecuteW)> shellExecute;
    int shellWindowRequests = 0;
    std::vector<std::wstring> executed;
};

TEST(RichEditLink, AReleaseOfTheLeftButtonOpensTheLinkOtherMouseMessagesDoNot)
{
    // The shell's window list is a COM object, so this thread needs COM. The inner block makes
    // sure that the hooks and the directory are gone before CoUninitialize().
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        testsupport::TempDir dir;
        // The record's name is the program's path with ".show" added, so a copy in a temporary
        // directory keeps it apart from the records of other runs.
        const std::wstring program = dir.Join(L"linked.exe");
        CopyFileW(testsupport::TestEnv::TestProgram(L"tn-show-probe.exe").c_str(), program.c_str(), FALSE);
        DlgRchEdt2Tmpl loadsTheLibrary;
        HWND edit = CreateWindowExW(0, L"RichEdit20W", (L"Open " + program).c_str(), WS_POPUP | ES_MULTILINE, 0, 0, 300,
                                    60, nullptr, nullptr, nullptr, nullptr);
        ENLINK link{};
        link.nmhdr.hwndFrom = edit;
        // "Open " is five characters, so the range covers exactly the path.
        link.chrg = {5, LONG(5 + program.size())};
        const std::wstring record = program + L".show";
        LaunchRecorder launches;
        for (const UINT message : {UINT(WM_LBUTTONDOWN), UINT(WM_MOUSEMOVE), UINT(WM_RBUTTONUP)})
        {
            link.msg = message;
            EXPECT_FALSE(OnRichEditLink(link));
            EXPECT_EQ(launches.Requests(), 0) << "message " << message;
        }
        link.msg = WM_LBUTTONUP;
        EXPECT_TRUE(OnRichEditLink(link));
        // Either way of opening a link counts, as which one is used depends on the desktop.
        EXPECT_GT(launches.Requests(), 0);
        // The launched program records how it was shown; its record is the event waited for.
        for (int i = 0; i < 300 && GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(100);
        // The loop above gives up after 300 waits of 100 ms, about 30 seconds, so a launch that
        // never happens cannot hang the test.
        EXPECT_EQ(testsupport::ContentOf(record), std::to_string(SW_SHOWNORMAL));
        DestroyWindow(edit);
    }
    CoUninitialize();
}

} // namespace
