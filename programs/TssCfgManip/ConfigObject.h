// The configuration class TssCfgManip.TssCfg: ITssCfg of TssCfgManip.idl over one site's configuration.
// Each call takes the site's configuration lock only for as long as it reads or writes the files.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string_view>

#include "programs/TssCfgManip/SiteConfiguration.h"

// The HRESULTs of the class's own failures (TssCfgManip.idl lists them); each comes with an IErrorInfo text.
namespace ConfigObjectError {
constexpr HRESULT UnknownSetting = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201);
constexpr HRESULT InvalidValue = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x202);
constexpr HRESULT NotRead = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x203);
constexpr HRESULT NotSaved = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x204);
constexpr HRESULT NotImported = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x205);
} // namespace ConfigObjectError

namespace ConfigObjectText {
inline constexpr std::wstring_view UnknownSetting = L"Unknown setting '";
inline constexpr std::wstring_view InvalidValue = L"Invalid value '";
inline constexpr std::wstring_view ForSetting = L"' for the setting '";
inline constexpr std::wstring_view CannotLoad = L"The settings of the site cannot be read: '";
inline constexpr std::wstring_view CannotReadImport = L"Cannot read the settings file '";
inline constexpr std::wstring_view PartlyImported = L"Not every setting could be imported from '";
inline constexpr std::wstring_view NothingChanged = L"'; no setting was changed";
inline constexpr std::wstring_view Close = L"'";
} // namespace ConfigObjectText

// A new object for the site, asked for the interface iid; its IDispatch is answered from typeInfo (ITssCfg's
// type information, kept referenced by the object).
HRESULT CreateConfigObject(ITypeInfo* typeInfo, const SiteConfiguration& site, REFIID iid, void** object);
