// The installer window's failures reach the run as exceptions, never as the user's Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/WException.h"
#include "ui/InstallerWindow.h"
#include "ui/InvalidArgument.h"
#include "testsupport/ImportSeam.h"

namespace {

INT_PTR WINAPI CannotCreate(HINSTANCE, LPCWSTR, HWND, DLGPROC, LPARAM)
{
    // The -1 reports the failure and the last error says why; this constant is the 1813 expected
    // in the message.
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return -1;
}

// The dialog manager handing the procedure a WM_INITDIALOG without its creation parameter.
INT_PTR WINAPI StartWithoutData(HINSTANCE, LPCWSTR, HWND, DLGPROC procedure, LPARAM)
{
    // The last parameter, lParam, is 0. The -1 that follows looks like a failed creation too, yet
    // the test expects the error about the missing data to be the one raised.
    procedure(nullptr, WM_INITDIALOG, 0, 0);
    return -1;
}

struct Values
{
    bool accept = false;
    std::wstring dir = L"C:\\Sites\\Tandrel SSH Server";
    bool panel = true;
    ExistingInstallations installations;
};

// Puts fake in place of DialogBoxParamW for one call and turns the outcome into text. The prefix
// tells StrInvalidArgument from a WException, and "returned" stands for no exception, which is how
// a Cancel taken by mistake would show.
TN_SEAM_CALL std::string ShowWith(decltype(&::DialogBoxParamW) fake)
{
    testsupport::ImportHook<decltype(&::DialogBoxParamW)> hook("DialogBoxParamW", fake);
    Values values;
    InstallerWindowData data{values.accept, values.dir, values.panel, values.installations};
    try
    {
        ShowInstallerWindow(data);
    }
    catch (const StrInvalidArgument& e)
    {
        return "StrInvalidArgument: " + std::string(e.what());
    }
    catch (const WException& e)
    {
        return e.what();
    }
    return "returned";
}

TEST(InstallerWindowFailure, AWindowThatCannotBeCreatedIsASystemError)
{
    EXPECT_EQ(ShowWith(&CannotCreate).rfind("DialogBoxParam() failed: Windows error 1813", 0), 0u)
        << ShowWith(&CannotCreate);
}

TEST(InstallerWindowFailure, MissingDataIsRaisedOnceTheDialogHasEnded)
{
    EXPECT_EQ(ShowWith(&StartWithoutData), "StrInvalidArgument: lParam must point to a Data");
}

} // namespace
