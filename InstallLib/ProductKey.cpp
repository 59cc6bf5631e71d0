/*
 * Creates the product's registry key and, when the key is new, copies the access control list of
 * HKLM\SOFTWARE onto it. CreateKeyWithSoftwareDacl raises an exception at the first failing call
 * and shows through its bool how far it got. CreateProductKey passes the message and that bool to
 * HandleProductKeyFailure, which either returns with a warning recorded or ends the run by
 * throwing SilentExit.
 */
#include "InstallLib/ProductKey.h"
#include <windows.h>
#include <memory>
#include <new>
#include <string>
#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurityAdministrator.h"
#include "winsys/WinSecurityFailureText.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "core/SiteKey.h"

namespace {
constexpr DWORD SecurityBufferSize = 0x32000;

void ThrowIfFailed(LONG result, const wchar_t* callName)
{
    // Registry functions return their error code directly, so GetLastError plays no part here.
    if (result != ERROR_SUCCESS)
        throw InstallError(FailedCallText(callName) + WindowsErrorText(static_cast<DWORD>(result)));
}

void CreateKeyWithSoftwareDacl(bool& keyCreated)
{
    Ravix::UniqueHKey product;
    DWORD disposition = 0;
    const std::wstring path(ProductRegistryKey);
    // The handle asks only for the rights to read and replace the DACL. An existing key is opened
    // with the same rights, so a refusal there also counts as a failed creation.
    ThrowIfFailed(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  READ_CONTROL | WRITE_DAC, nullptr, product.put(), &disposition),
                  RegCreateKeyExCall);
    // Set before the access control steps, so that a later failure is reported under
    // SecureFailedTitle instead of CreateFailedTitle.
    keyCreated = true;
    if (disposition != REG_CREATED_NEW_KEY)
        return;

    Ravix::UniqueHKey software;
    ThrowIfFailed(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, READ_CONTROL, software.put()), RegOpenKeyExCall);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[SecurityBufferSize]);
    if (!buffer)
        throw InstallError(WindowsErrorText(ERROR_NOT_ENOUGH_MEMORY));
    // Holds the buffer's capacity on entry. A descriptor that does not fit makes the call fail; it
    // is not cut short.
    DWORD size = SecurityBufferSize;
    ThrowIfFailed(RegGetKeySecurity(software.get(), DACL_SECURITY_INFORMATION, buffer.get(), &size),
                  RegGetKeySecurityCall);
    ThrowIfFailed(RegSetKeySecurity(product.get(), DACL_SECURITY_INFORMATION, buffer.get()), RegSetKeySecurityCall);
}

void HandleProductKeyFailure(std::wstring message, bool keyCreated)
{
    const InstallerStateRecord& state = InstallerState();
    const bool administrator = IsAdministrator(false);
    const std::wstring_view title = keyCreated ? ProductKeyText::SecureFailedTitle : ProductKeyText::CreateFailedTitle;
    // Force alone is not enough: without administrator rights the run ends whatever the settings,
    // and the box below then only informs.
    bool abort = !(administrator && state.force);
    if (abort && state.interactive)
    {
        std::wstring text = std::wstring(title).append(L".\n").append(message);
        if (administrator)
        {
            text.append(NotRecommendedQuestion);
            // Any result other than Yes aborts, including the 0 that MessageBoxW returns when it
            // cannot show the box.
            abort = MessageBoxW(nullptr, text.c_str(), ProductKeyText::BoxCaption.data(), MB_YESNO | MB_ICONWARNING) !=
                    IDYES;
        }
        else
        {
            text.append(ProductKeyText::RunAsAdministratorBox);
            MessageBoxW(nullptr, text.c_str(), ProductKeyText::BoxCaption.data(), MB_OK | MB_ICONWARNING);
        }
        // The box text was built above, so this period reaches only the console line.
        if (message.empty() || message.back() != L'.')
            message.push_back(L'.');
    }
    PrintLine(std::wstring(abort ? L"ERROR: " : L"Warning: ").append(title).append(L": ").append(message));
    if (!abort)
    {
        InstallerState().warnings |= WarningBit::ForcedContinue;
        return;
    }
    if (!administrator)
        PrintLine(ProductKeyText::RunAsAdministratorLine);
    PrintLine(L"Aborting...");
    PrintLine();
    throw SilentExit{ExitCode::RegistryKeyFailed};
}
} // namespace

void CreateProductKey()
{
    PrintLine(ProductKeyText::Creating);
    bool keyCreated = false;
    try
    {
        CreateKeyWithSoftwareDacl(keyCreated);
    }
    catch (const std::exception& error)
    {
        HandleProductKeyFailure(FailureMessage(error), keyCreated);
    }
}
