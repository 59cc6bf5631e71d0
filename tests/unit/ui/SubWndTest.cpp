// Subclassing slots: ten per window, the order of the chain, exhaustion, reuse and release.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ui/SubWnd.h"

namespace {

// Attaches chains of subclass objects to a real static control and follows them until they are
// detached or the window ends. A probe message runs from the object attached last to the first,
// and each tracing object adds its number to a trace kept by the fixture. The slots are watched
// from outside, as window properties whose names end in the slot's number. Reference counts and a
// count of living objects show who holds what: the window keeps a reference to an attached object
// until its detachment or the window's end.
constexpr UINT ProbeMessage = WM_APP + 1;

// Appends its number to a shared trace for every ProbeMessage, then passes it on.
class TracingSubWnd : public SubWnd
{
public:
    TracingSubWnd(int number, std::vector<int>& trace, int& alive) : number_(number), trace_(trace), alive_(alive)
    {
        ++alive_;
    }
    ~TracingSubWnd() override { --alive_; }
    int attached = 0;
    void OnAttach(HWND) override { ++attached; }
    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == ProbeMessage)
            trace_.push_back(number_);
        // Without this call the message would stop here, and neither the objects attached earlier
        // nor the control itself would see it.
        return CallPrevProc(window, message, wParam, lParam);
    }

private:
    int number_;
    std::vector<int>& trace_;
    // The destructor still writes through this reference, even when it runs inside
    // DestroyWindow(), so the fixture's counter has to outlive the objects.
    int& alive_;
};

class SubWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = CreateWindowExW(0, L"STATIC", L"start", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, and the handle is then no longer valid.
        if (IsWindow(window))
            DestroyWindow(window);
    }
    // The returned RefPtr takes the first reference. When a test passes the result straight to
    // AttachSubWnd(), that reference ends with the statement and the window is the only holder
    // left.
    RefPtr<SubWnd> Make(int number) { return new TracingSubWnd(number, trace, alive); }
    std::wstring Text() const
    {
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        return text;
    }
    std::vector<std::string> SlotsInUse() const
    {
        std::vector<std::string> used;
        for (int slot = 0; slot < SubWndSlotCount; ++slot)
        {
            const std::string name = "TANDREL_SUBWND_" + std::to_string(slot);
            // GetPropA() gives null for a name that is not set, so a slot counts as used while
            // something is stored under its name.
            if (GetPropA(window, name.c_str()))
                used.push_back(name);
        }
        return used;
    }

    HWND window = nullptr;
    std::vector<int> trace;
    int alive = 0;
};

TEST_F(SubWndTest, TenObjectsEachInItsSlotTheLastAttachedFirst)
{
    std::vector<RefPtr<SubWnd>> objects;
    for (int i = 0; i < SubWndSlotCount; ++i)
    {
        objects.push_back(Make(i));
        ASSERT_TRUE(AttachSubWnd(window, objects.back())) << i;
        // The cast is valid because Make() creates nothing but TracingSubWnd objects.
        EXPECT_EQ(static_cast<TracingSubWnd*>(objects.back().Get())->attached, 1);
    }
    EXPECT_EQ(SlotsInUse().size(), 10u);
    SendMessageW(window, ProbeMessage, 0, 0);
    EXPECT_EQ(trace, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Every object passes the rest on: the control still behaves as a static control.
    SetWindowTextW(window, L"changed");
    EXPECT_EQ(Text(), L"changed");
}

TEST_F(SubWndTest, AnEleventhObjectFailsWithOutOfStructuresAndTheControlKeepsItsBehaviour)
{
    for (int i = 0; i < SubWndSlotCount; ++i)
        ASSERT_TRUE(AttachSubWnd(window, Make(i)));
    const RefPtr<SubWnd> eleventh = Make(10);
    // Cleared first, so that the code read below comes from this attach and not from an earlier
    // call.
    SetLastError(0);
    EXPECT_FALSE(AttachSubWnd(window, eleventh));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_OUT_OF_STRUCTURES));
    EXPECT_EQ(eleventh->RefCount(), 1); // only ours: the window holds none
    // A refused object is not told of an attachment, and the ten before it still answer the probe.
    EXPECT_EQ(static_cast<TracingSubWnd*>(eleventh.Get())->attached, 0);
    SendMessageW(window, ProbeMessage, 0, 0);
    EXPECT_EQ(trace.size(), 10u);
    SetWindowTextW(window, L"still a static");
    EXPECT_EQ(Text(), L"still a static");
}

TEST_F(SubWndTest, AFreedSlotIsReusedByTheNextAttach)
{
    std::vector<RefPtr<SubWnd>> objects;
    for (int i = 0; i < SubWndSlotCount; ++i)
    {
        objects.push_back(Make(i));
        ASSERT_TRUE(AttachSubWnd(window, objects.back()));
    }
    // Only the object attached last can leave: the others are still called by those above them.
    EXPECT_FALSE(DetachSubWnd(window, objects[3]));
    ASSERT_TRUE(DetachSubWnd(window, objects[9]));
    EXPECT_EQ(SlotsInUse().size(), 9u);
    EXPECT_EQ(GetPropA(window, "TANDREL_SUBWND_9"), nullptr);
    // The newcomer takes the freed slot 9 and, as the latest attached, also the head of the chain,
    // so the trace begins with 20 where it would have begun with 9.
    const RefPtr<SubWnd> replacement = Make(20);
    ASSERT_TRUE(AttachSubWnd(window, replacement));
    EXPECT_NE(GetPropA(window, "TANDREL_SUBWND_9"), nullptr);
    SendMessageW(window, ProbeMessage, 0, 0);
    EXPECT_EQ(trace, (std::vector<int>{20, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(SubWndTest, TheWindowsEndReleasesEveryObjectAndItsSlots)
{
    // No RefPtr of the test survives the loop, so the fall of alive from 3 to 0 can only come from
    // the window's references being dropped.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AttachSubWnd(window, Make(i)));
    EXPECT_EQ(alive, 3);
    DestroyWindow(window);
    EXPECT_EQ(alive, 0);
    // A new window starts with all slots free.
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SlotsInUse().empty());
}

TEST_F(SubWndTest, AnObjectHeldElsewhereOutlivesItsWindow)
{
    // The count goes from 1 to 2 with the attach and back to 1 with the window's end, so the
    // object lives on for its other holder.
    const RefPtr<SubWnd> kept = Make(1);
    ASSERT_TRUE(AttachSubWnd(window, kept));
    EXPECT_EQ(kept->RefCount(), 2);
    DestroyWindow(window);
    EXPECT_EQ(kept->RefCount(), 1);
    EXPECT_EQ(alive, 1);
}

} // namespace
