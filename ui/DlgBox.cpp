/*
 * Shows the built template as a modal dialog and routes its messages to OnMessage. Run keeps a
 * launch record on its stack and passes its address as the init parameter; Dispatch stores that
 * address as a window property on WM_INITDIALOG and looks it up for later messages. Handle calls
 * the box and parks an exception in the record for Run to rethrow. The map of open windows is
 * guarded by the lock.
 */
#include "ui/DlgBox.h"

#include <assert.h>

namespace {
// The runtime library's assertion, kept in release builds: a box must outlive its windows.
constexpr const wchar_t* RunningAssertionModule = L"WindowsExt";
constexpr unsigned RunningAssertionLine = 1925;
} // namespace

DlgBox::DlgBox() : m_instance(GetModuleHandleW(nullptr)) {}

DlgBox::~DlgBox()
{
    if (IsRunning())
        _wassert(L"!IsRunning()", RunningAssertionModule, RunningAssertionLine);
}

bool DlgBox::IsRunning() const
{
    ReentrantLockGuard guard(m_lock);
    return !m_running.empty();
}

INT_PTR DlgBox::OnMessage(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

int DlgBox::Run()
{
    // Held through the whole modal loop, while Dispatch and Handle take it again on the same
    // thread, so the lock must be reentrant.
    ReentrantLockGuard guard(m_lock);
    PrepareTemplate();
    LaunchRecord record{true, this, nullptr};
    INT_PTR result;
    {
        const std::vector<BYTE> image = Build();
        result = DialogBoxIndirectParamW(m_instance, reinterpret_cast<LPCDLGTEMPLATEW>(image.data()), m_parent,
                                         &DlgBox::Dispatch, reinterpret_cast<LPARAM>(&record));
    }
    if (record.failure)
        std::rethrow_exception(record.failure);
    return static_cast<int>(result);
}

INT_PTR CALLBACK DlgBox::Dispatch(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        auto* record = reinterpret_cast<LaunchRecord*>(lParam);
        if (!SetPropA(dialog, LaunchProperty, record))
        {
            EndDialog(dialog, Failed);
            return FALSE;
        }
        ReentrantLockGuard guard(record->box->m_lock);
        record->box->m_running[dialog] = record->modal;
    }
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no record and stay
    // unhandled.
    auto* record = static_cast<LaunchRecord*>(GetPropA(dialog, LaunchProperty));
    if (!record)
        return FALSE;
    return record->box->Handle(*record, dialog, message, wParam, lParam);
}

INT_PTR DlgBox::Handle(LaunchRecord& record, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try
    {
        const INT_PTR result = OnMessage(dialog, message, wParam, lParam);
        // The last message a window gets, so OnMessage has seen everything before the record is
        // detached.
        if (message == WM_NCDESTROY)
        {
            RemovePropA(dialog, LaunchProperty);
            ReentrantLockGuard guard(m_lock);
            m_running.erase(dialog);
        }
        return result;
    }
    catch (...)
    {
        // No further message reaches the box; the failure continues in the caller of Run.
        record.failure = std::current_exception();
        // Removed before EndDialog, so messages sent while the dialog closes find no record.
        RemovePropA(dialog, LaunchProperty);
        EndDialog(dialog, Failed);
        try
        {
            ReentrantLockGuard guard(m_lock);
            // WM_NCDESTROY no longer reaches Handle after a failure, so the entry is erased here.
            m_running.erase(dialog);
        }
        catch (...)
        {}
        return FALSE;
    }
}
