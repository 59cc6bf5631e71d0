#pragma once
// Wrappers of COM interface pointers: one pointer each, released on destruction.
#include "winsys/ComResult.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

namespace Ravix {

// The name and identifiers of an interface the wrappers use; specialised per interface.
template <class Interface> struct ComInterface;

template <> struct ComInterface<IShellLinkW>
{
    static constexpr const wchar_t* Name = L"IShellLinkW";
    static const IID& Iid() { return IID_IShellLinkW; }
    // The class CComClsT creates.
    static const CLSID& Clsid() { return CLSID_ShellLink; }
};

template <> struct ComInterface<IPersistFile>
{
    static constexpr const wchar_t* Name = L"IPersistFile";
    static const IID& Iid() { return IID_IPersistFile; }
};

// Holds one interface pointer (possibly null) and releases it.
template <class Interface> class CComCls
{
public:
    CComCls(const CComCls&) = delete;
    CComCls& operator=(const CComCls&) = delete;
    ~CComCls()
    {
        if (pointer)
            pointer->Release();
    }

    Interface* operator->() const { return pointer; }
    Interface* Get() const { return pointer; }

protected:
    CComCls() = default;

    Interface* pointer = nullptr;
};

// Creates the interface's class in process: CoCreateInstance(clsid, no outer object, CLSCTX_INPROC_SERVER).
// Raises ComException "CoCreateInstance(<interface>)".
template <class Interface> class CComClsT : public CComCls<Interface>
{
public:
    CComClsT()
    {
        const HRESULT result =
            CoCreateInstance(ComInterface<Interface>::Clsid(), nullptr, CLSCTX_INPROC_SERVER,
                             ComInterface<Interface>::Iid(), reinterpret_cast<void**>(&this->pointer));
        const CComResult<1> check(std::wstring(L"CoCreateInstance(") + ComInterface<Interface>::Name + L")", result);
    }
};

// Obtains the interface from another wrapper's object by QueryInterface.
// Raises ComException "<source>::QueryInterface(<interface>)".
template <class Interface> class CComClsN : public CComCls<Interface>
{
public:
    template <class Source> explicit CComClsN(const CComCls<Source>& source)
    {
        const HRESULT result =
            source->QueryInterface(ComInterface<Interface>::Iid(), reinterpret_cast<void**>(&this->pointer));
        const CComResult<1> check(std::wstring(ComInterface<Source>::Name) + L"::QueryInterface(" +
                                      ComInterface<Interface>::Name + L")",
                                  result);
    }
};

} // namespace Ravix
