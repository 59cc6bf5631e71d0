/*
 * Implements the scriptable configuration object, which edits a copy of one site's settings in
 * memory. Load fills the copy, the other calls fill it on first use, and changes reach the site's
 * file only through Save. The ITssCfg methods run their work inside Call, which turns exceptions
 * into HRESULTs and leaves the text in the thread's error object. IDispatch is answered from the
 * type information, which leads back to the same methods. Each object holds one server reference
 * from construction to destruction.
 */
#include "programs/TssCfgManip/ConfigObject.h"

#include <new>
#include <optional>
#include <string>

#include "foundation/WException.h"
#include "programs/TssCfgManip/ComRegistration.h"
#include "programs/TssCfgManip/ConfigFiles.h"
#include "programs/TssCfgManip/ServerLifetime.h"
#include "programs/TssCfgManip/Settings.h"
#include "TssCfgManipIdl.h"

using namespace ConfigObjectText;

namespace {

// A failure of a call: its HRESULT and the text the caller gets through IErrorInfo.
struct CallFailure
{
    HRESULT result;
    std::wstring text;
};

// A null BSTR counts as the empty string. The length comes from the BSTR itself, so embedded nulls
// are kept.
std::wstring FromBstr(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Quoted(UnknownSetting, L"abc") gives: Unknown setting 'abc'. The opening quote is part of the
// start text, the closing one part of the end text.
std::wstring Quoted(std::wstring_view start, const std::wstring& name, std::wstring_view end = Close)
{
    return std::wstring(start) + name + std::wstring(end);
}

// Hands the text to the calling thread's error object and returns the HRESULT.
HRESULT Report(const CallFailure& failure)
{
    ICreateErrorInfo* creator = nullptr;
    // When no error object can be made, the caller still gets the HRESULT, only without the text.
    if (SUCCEEDED(CreateErrorInfo(&creator)))
    {
        const std::wstring source(ComRegistrationName::ProgId);
        creator->SetGUID(IID_ITssCfg);
        creator->SetSource(const_cast<LPOLESTR>(source.c_str()));
        creator->SetDescription(const_cast<LPOLESTR>(failure.text.c_str()));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
        {
            // SetErrorInfo takes a reference of its own, so the local one is released right after.
            SetErrorInfo(0, info);
            info->Release();
        }
        creator->Release();
    }
    return failure.result;
}

class ConfigObject final : public ITssCfg, public ISupportErrorInfo
{
public:
    // Takes a type information reference and a server reference, both given back by the
    // destructor. The site is only referred to and must outlive the object.
    ConfigObject(ITypeInfo* typeInfo, const SiteConfiguration& site) : typeInfo_(typeInfo), site_(site)
    {
        typeInfo_->AddRef();
        AddServerReference();
    }
    ConfigObject(const ConfigObject&) = delete;
    ConfigObject& operator=(const ConfigObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Both bases derive from IUnknown, so the cast settles on one of them: COM compares
        // IUnknown pointers for identity and needs the same one each time.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ITssCfg))
            *object = static_cast<ITssCfg*>(this);
        else if (IsEqualIID(iid, IID_ISupportErrorInfo))
            *object = static_cast<ISupportErrorInfo*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local, because the member is gone once the object has deleted itself.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch, from the type information of the interface.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        typeInfo_->AddRef();
        *info = typeInfo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // COM reserves this argument and requires IID_NULL; the locale is ignored.
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override
    {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        // The type information calls through the vtable of ITssCfg, so it needs the pointer to
        // exactly that base, whatever the order of the bases.
        return typeInfo_->Invoke(static_cast<ITssCfg*>(this), id, flags, parameters, result, exception, argumentError);
    }

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override
    {
        // S_OK tells the caller that the error object belongs to a failed ITssCfg call and may be
        // read.
        return IsEqualIID(iid, IID_ITssCfg) ? S_OK : S_FALSE;
    }

    // ITssCfg
    HRESULT STDMETHODCALLTYPE Load() override
    {
        // The assignment happens only after a complete read: a failed Load keeps the earlier
        // settings, a successful one drops changes not yet saved.
        return Call([&] { settings_ = ReadSiteSettings(); });
    }
    HRESULT STDMETHODCALLTYPE Save() override
    {
        return Call([&] {
            const std::string text = Loaded().FileText();
            try
            {
                // The empty first argument stands for the host keys, which a change of settings
                // leaves alone.
                site_.Save(std::nullopt, text);
            }
            catch (const WException& failure)
            {
                throw CallFailure{ConfigObjectError::NotSaved, std::wstring(failure.Description())};
            }
        });
    }
    HRESULT STDMETHODCALLTYPE GetSetting(BSTR name, BSTR* value) override
    {
        // Checked and cleared before Call, so that a failure leaves the caller no string to free.
        if (!value)
            return E_POINTER;
        *value = nullptr;
        return Call([&] {
            const std::wstring setting = FromBstr(name);
            const std::wstring* found = Loaded().Find(setting);
            // A new string that the caller owns and frees; a null result becomes E_OUTOFMEMORY in
            // Call.
            if (!found)
                throw CallFailure{ConfigObjectError::UnknownSetting, Quoted(UnknownSetting, setting)};
            *value = SysAllocStringLen(found->c_str(), static_cast<UINT>(found->size()));
            if (!*value)
                throw std::bad_alloc();
        });
    }
    HRESULT STDMETHODCALLTYPE SetSetting(BSTR name, BSTR value) override
    {
        return Call([&] {
            const std::wstring setting = FromBstr(name);
            const std::wstring text = FromBstr(value);
            // Changes only the copy in memory. A refused value is reported with both texts, as in:
            // Invalid value 'x' for the setting 'abc'.
            switch (Loaded().Change(setting, text))
            {
            case SettingChange::Made:
                return;
            case SettingChange::UnknownName:
                throw CallFailure{ConfigObjectError::UnknownSetting, Quoted(UnknownSetting, setting)};
            case SettingChange::InvalidValue:
                throw CallFailure{ConfigObjectError::InvalidValue,
                                  Quoted(InvalidValue, text, ForSetting) + setting + std::wstring(Close)};
            }
        });
    }
    HRESULT STDMETHODCALLTYPE Import(BSTR path) override
    {
        return Call([&] {
            const std::wstring file = FromBstr(path);
            const std::optional<std::string> text = ReadInputFile(file);
            if (!text)
                throw CallFailure{ConfigObjectError::NotImported, Quoted(CannotReadImport, file)};
            // All or nothing: a file with one bad line changes no setting.
            Settings imported = Loaded();
            // Works on a copy, which is dropped when Import returns false, so settings_ is
            // replaced whole or not at all.
            if (!imported.Import(*text))
                throw CallFailure{ConfigObjectError::NotImported, Quoted(PartlyImported, file, NothingChanged)};
            settings_ = std::move(imported);
        });
    }
    HRESULT STDMETHODCALLTYPE Export(BSTR path) override
    {
        return Call([&] {
            // Includes changes that have not been saved to the site.
            const std::string text = Loaded().FileText();
            try
            {
                WriteConfigFile(FromBstr(path), text);
            }
            catch (const WException& failure)
            {
                throw CallFailure{ConfigObjectError::NotSaved, std::wstring(failure.Description())};
            }
        });
    }

private:
    // Private, so that the object can be destroyed only through Release.
    ~ConfigObject()
    {
        typeInfo_->Release();
        ReleaseServerReference();
    }

    // Runs one call: S_OK, or the failure's HRESULT with its text.
    template <class Body> HRESULT Call(Body body)
    {
        // Clears what an earlier call on this thread left, or the caller could read an old text
        // after this one.
        SetErrorInfo(0, nullptr);
        try
        {
            body();
            return S_OK;
        }
        catch (const CallFailure& failure)
        {
            return Report(failure);
        }
        catch (const std::bad_alloc&)
        {
            // The one failure reported without a text.
            return E_OUTOFMEMORY;
        }
        catch (const WException& failure)
        {
            // Failures that the methods gave no HRESULT of their own end up here as E_FAIL.
            return Report({E_FAIL, std::wstring(failure.Description())});
        }
    }

    // The site's settings: the defaults with the site's file over them (as "-install" starts from them).
    Settings ReadSiteSettings() const
    {
        std::optional<std::string> text;
        try
        {
            text = site_.ReadSettingsLocked();
        }
        catch (const WException& failure)
        {
            throw CallFailure{ConfigObjectError::NotRead, std::wstring(failure.Description())};
        }
        // A site without readable settings is an error here, whereas the install command starts
        // from the defaults.
        if (!text)
            throw CallFailure{ConfigObjectError::NotRead, Quoted(CannotLoad, site_.SettingsPath())};
        Settings settings = Settings::Defaults();
        // The result is not looked at: a file that is only partly accepted still loads, unlike in
        // the Import method.
        settings.Import(*text);
        return settings;
    }

    // The settings of the last Load; a call before the first Load loads them.
    Settings& Loaded()
    {
        // When the read throws, settings_ stays empty and the next call tries again.
        if (!settings_)
            settings_ = ReadSiteSettings();
        return *settings_;
    }

    // Starts with the creator's reference, which CreateConfigObject gives back.
    LONG references_ = 1;
    ITypeInfo* typeInfo_;
    const SiteConfiguration& site_;
    std::optional<Settings> settings_;
};

} // namespace

HRESULT CreateConfigObject(ITypeInfo* typeInfo, const SiteConfiguration& site, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ConfigObject* created = new (std::nothrow) ConfigObject(typeInfo, site);
    if (!created)
        return E_OUTOFMEMORY;
    // On success the count goes from 1 to 2 and back to 1, the caller's. For an unknown interface
    // it goes from 1 to 0, which deletes the object.
    const HRESULT result = created->QueryInterface(iid, object);
    created->Release();
    return result;
}
