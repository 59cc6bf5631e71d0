/*
 * Fills one table of function pointers from ole32 and oleaut32 and another from user32, each on
 * the first call of its accessor. Com() and User() return a reference to a static table, so
 * callers share it and later calls do no lookup.
 */
#include "programs/TssCfgManip/LateBoundFunctions.h"

#include "winsys/SystemDlls.h"

namespace {

// Function is deduced from the field passed in, so the address gets the signature declared in the
// header. Nothing ties the name to the field: a mismatched pair would compile and then call
// through the wrong signature.
template <class Function, class Library> void Resolve(Library& library, const char* name, Function& function)
{
    function = library.template GetFunctionOrRaise<Function>(name);
}

ComFunctions FindComFunctions()
{
    Ravix::Ole32Dll& ole32 = Ravix::DelayLoadOle32Dll();
    Ravix::OleAut32Dll& oleaut32 = Ravix::DelayLoadOleAut32Dll();
    ComFunctions functions;
    Resolve(ole32, "CoInitializeEx", functions.coInitializeEx);
    Resolve(ole32, "CoUninitialize", functions.coUninitialize);
    Resolve(ole32, "CoInitializeSecurity", functions.coInitializeSecurity);
    Resolve(ole32, "CoRegisterClassObject", functions.coRegisterClassObject);
    Resolve(ole32, "CoRevokeClassObject", functions.coRevokeClassObject);
    Resolve(ole32, "CoAddRefServerProcess", functions.coAddRefServerProcess);
    Resolve(ole32, "CoReleaseServerProcess", functions.coReleaseServerProcess);
    Resolve(oleaut32, "LoadTypeLibEx", functions.loadTypeLibEx);
    Resolve(oleaut32, "SysAllocStringLen", functions.sysAllocStringLen);
    Resolve(oleaut32, "SysStringLen", functions.sysStringLen);
    Resolve(oleaut32, "CreateErrorInfo", functions.createErrorInfo);
    Resolve(oleaut32, "SetErrorInfo", functions.setErrorInfo);
    return functions;
}

UserFunctions FindUserFunctions()
{
    Ravix::User32Dll& user32 = Ravix::DelayLoadUser32Dll();
    UserFunctions functions;
    Resolve(user32, "MessageBoxW", functions.messageBox);
    Resolve(user32, "GetMessageW", functions.getMessage);
    Resolve(user32, "TranslateMessage", functions.translateMessage);
    Resolve(user32, "DispatchMessageW", functions.dispatchMessage);
    Resolve(user32, "PostThreadMessageW", functions.postThreadMessage);
    return functions;
}

} // namespace

const ComFunctions& Com()
{
    // A static local is initialised once even when several threads call; if the lookup throws, it
    // stays uninitialised, which is why the next call tries again.
    static const ComFunctions functions = FindComFunctions();
    return functions;
}

const UserFunctions& User()
{
    static const UserFunctions functions = FindUserFunctions();
    return functions;
}
