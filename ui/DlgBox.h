#pragma once
// A runnable in-memory dialog: the template of DlgTmpl shown as a modal dialog whose messages reach the
// virtual OnMessage.
//
//   class MyBox : public DlgBox {
//       void PrepareTemplate() override { /* fill the item list */ }
//       INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
//   };
//   int result = box.Run();   // the value passed to EndDialog, or -1
//
// OnMessage answers like a dialog procedure (FALSE: not handled). An exception leaving OnMessage ends the
// dialog with -1 and continues in the caller of Run once the dialog is gone. Everything runs on the
// thread that calls Run.
#include <windows.h>
#include <exception>
#include <map>

#include "ui/DlgTmpl.h"
#include "ui/ReentrantLock.h"
#include "ui/RefCountable.h"

class DlgBox : public DlgTmpl, public RefCountable
{
public:
    // The window property that carries the launch record from WM_INITDIALOG to WM_NCDESTROY.
    static constexpr const char* LaunchProperty = "TANDREL_DLGBOX_PARAM";
    static constexpr int Failed = -1;

    DlgBox();
    // A box with windows still open fails the runtime library's assertion "!IsRunning()".
    ~DlgBox() override;

    // Runs the box as a modal dialog: PrepareTemplate, Build, DialogBoxIndirectParamW. Returns the
    // dialog's result, or -1 when the dialog cannot be created (or could not carry its launch record).
    int Run();

    void SetParent(HWND parent) { m_parent = parent; }
    HWND Parent() const { return m_parent; }
    HINSTANCE Instance() const { return m_instance; }

    // True while a window of this box exists (between WM_INITDIALOG and WM_NCDESTROY).
    bool IsRunning() const;

protected:
    // Called by Run before the template is built (default: nothing).
    virtual void PrepareTemplate() {}
    // A second preparation hook (default: nothing; not called by Run).
    virtual void PrepareTemplateLate() {}
    // The dialog procedure of the box's windows (default: 0, not handled).
    virtual INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct LaunchRecord
    {
        bool modal;
        DlgBox* box;
        std::exception_ptr failure; // raised by OnMessage; rethrown by Run
    };

    static INT_PTR CALLBACK Dispatch(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(LaunchRecord& record, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_instance;
    HWND m_parent = nullptr;
    mutable ReentrantLock m_lock;
    std::map<HWND, bool> m_running; // window -> modal
};
