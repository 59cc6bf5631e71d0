#include "programs/TssCfgManip/LateBoundFunctions.h"

#include "winsys/DllLoader.h"

namespace {

constexpr DWORD SystemLibrary = Ravix::DllLoader::AlteredSearchPath | Ravix::DllLoader::FromSystemDirectory;

template <class Function> void Resolve(const Ravix::DllLoader& library, const char* name, Function& function)
{
    function = library.GetFunctionOrRaise<Function>(name);
}

struct ComLibraries
{
    Ravix::DllLoader ole32{L"ole32.dll", SystemLibrary};
    Ravix::DllLoader oleaut32{L"oleaut32.dll", SystemLibrary};
    ComFunctions functions;

    ComLibraries()
    {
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
    }
};

struct UserLibrary
{
    Ravix::DllLoader user32{L"user32.dll", SystemLibrary};
    UserFunctions functions;

    UserLibrary()
    {
        Resolve(user32, "MessageBoxW", functions.messageBox);
        Resolve(user32, "GetMessageW", functions.getMessage);
        Resolve(user32, "TranslateMessage", functions.translateMessage);
        Resolve(user32, "DispatchMessageW", functions.dispatchMessage);
        Resolve(user32, "PostThreadMessageW", functions.postThreadMessage);
    }
};

} // namespace

const ComFunctions& Com()
{
    static const ComLibraries libraries;
    return libraries.functions;
}

const UserFunctions& User()
{
    static const UserLibrary library;
    return library.functions;
}
