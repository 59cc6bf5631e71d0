// The functions of ole32, oleaut32 and user32 that only the class's server and an interactive question call,
// looked up in the system folder's libraries when first needed: registering the class and initialising a
// site's configuration load none of these libraries.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

struct ComFunctions
{
    decltype(&::CoInitializeEx) coInitializeEx = nullptr;
    decltype(&::CoUninitialize) coUninitialize = nullptr;
    decltype(&::CoInitializeSecurity) coInitializeSecurity = nullptr;
    decltype(&::CoRegisterClassObject) coRegisterClassObject = nullptr;
    decltype(&::CoRevokeClassObject) coRevokeClassObject = nullptr;
    decltype(&::CoAddRefServerProcess) coAddRefServerProcess = nullptr;
    decltype(&::CoReleaseServerProcess) coReleaseServerProcess = nullptr;
    decltype(&::LoadTypeLibEx) loadTypeLibEx = nullptr;
    decltype(&::SysAllocStringLen) sysAllocStringLen = nullptr;
    decltype(&::SysStringLen) sysStringLen = nullptr;
    decltype(&::CreateErrorInfo) createErrorInfo = nullptr;
    decltype(&::SetErrorInfo) setErrorInfo = nullptr;
};

struct UserFunctions
{
    decltype(&::MessageBoxW) messageBox = nullptr;
    decltype(&::GetMessageW) getMessage = nullptr;
    decltype(&::TranslateMessage) translateMessage = nullptr;
    decltype(&::DispatchMessageW) dispatchMessage = nullptr;
    decltype(&::PostThreadMessageW) postThreadMessage = nullptr;
};

// Load the libraries on the first call and keep them until exit; raise SystemError ("LoadLibraryEx(<path>)",
// "GetProcAddress(<name>)") when a library or a function is missing, and try again on the next call.
const ComFunctions& Com();
const UserFunctions& User();
