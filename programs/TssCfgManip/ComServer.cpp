/*
 * Runs the process as a COM local server for one class and stays in a message loop until that loop
 * ends. Serve sets up the apartment and the process security, loads the type information, builds
 * the site configuration and then registers the factory, which hands both to each object it
 * creates. Locks on the factory go through the same server reference functions as the objects
 * themselves. A WException from these steps unwinds Serve, and RunComServer turns it into a
 * printed line and exit code 1.
 */
#include "programs/TssCfgManip/ComServer.h"

#include <objbase.h>

#include <string>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "winsys/ComResult.h"
#include "winsys/ComScope.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteNames.h"
#include "programs/common/OwnExecutable.h"
#include "programs/TssCfgManip/ConfigObject.h"
#include "programs/TssCfgManip/ServerLifetime.h"
#include "TssCfgManipIdl.h"

namespace {

constexpr DWORD ServerFailure = 1;

// The process's one factory; it lives as long as the process, so its references do not count.
class ConfigClassFactory final : public IClassFactory
{
public:
    ConfigClassFactory(ITypeInfo* typeInfo, const SiteConfiguration& site) : typeInfo_(typeInfo), site_(site) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        // The pointer is handed out without AddRef, since the count is fixed.
        return S_OK;
    }
    // Constant results that never reach zero, so no caller takes the factory for destroyed; it is
    // a local of Serve and must not be deleted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        // Cleared before the aggregation check, so that a refused call leaves a null pointer too.
        if (object)
            *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateConfigObject(typeInfo_, site_, iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            AddServerReference();
        else
            ReleaseServerReference();
        return S_OK;
    }

private:
    // Borrowed without AddRef, like the site below: Serve declares both before the factory, so
    // they outlive it.
    ITypeInfo* typeInfo_;
    const SiteConfiguration& site_;
};

// Raises ComException for a failed call.
void Check(const wchar_t* call, HRESULT result)
{
    const Ravix::CComResult<1> check(call, result);
}

// A reference to a COM object, released by its owner.
template <class Interface> struct ComReferencePolicy
{
    using Type = Interface*;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type pointer) { return pointer != nullptr; }
    static void Close(Type pointer) { pointer->Release(); }
};
template <class Interface> using UniqueComReference = Ravix::UniqueAny<ComReferencePolicy<Interface>>;

// ITssCfg's type information from the type library in this executable's resources.
UniqueComReference<ITypeInfo> LoadTypeInfo()
{
    UniqueComReference<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it.
    Check(LoadTypeLibExCall, LoadTypeLibEx(OwnExecutablePath().c_str(), REGKIND_NONE, library.put()));
    UniqueComReference<ITypeInfo> info;
    Check(L"ITypeLib::GetTypeInfoOfGuid()", library.get()->GetTypeInfoOfGuid(IID_ITssCfg, info.put()));
    return info;
}

void Serve()
{
    // COM initialised on this thread as a single-threaded apartment, for the scope.
    const Ravix::ComScope apartment(COINIT_APARTMENTTHREADED);
    // The calls the process accepts: the launch and access permissions of the class's AppID.
    GUID appId = CLSID_TssCfg;
    Check(CoInitializeSecurityCall, CoInitializeSecurity(&appId, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                         RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_APPID, nullptr));
    const UniqueComReference<ITypeInfo> typeInfo = LoadTypeInfo();
    const SiteConfiguration site(OwnFolder(), ServiceNameForSite(OwnSiteName()));
    ConfigClassFactory factory(typeInfo.get(), site);

    // Set before the class is registered, because a client may create and release an object as
    // soon as it is.
    SetServerThread(GetCurrentThreadId());
    Ravix::UniqueClassRegistration registration;
    Check(CoRegisterClassObjectCall,
          CoRegisterClassObject(CLSID_TssCfg, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, registration.put()));
    MSG message;
    // Calls into a single-threaded apartment arrive as window messages, so objects answer other
    // processes only while messages are dispatched. GetMessageW gives 0 for WM_QUIT and -1 for an
    // error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

DWORD RunComServer()
{
    try
    {
        Serve();
        return 0;
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(ComServerText::NotServed) + std::wstring(failure.Description()));
        return ServerFailure;
    }
}
