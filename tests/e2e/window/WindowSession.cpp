/*
 * Fakes installed sites in the registry, starts the installer and turns the state of its window
 * into plain values that tests can compare. Tests create FakeInstallations before the
 * WindowSession, so the entries are there when the process starts and outlive the session. The
 * constructor finds the window or throws; told not to wait, it does not look for one, and the
 * methods that use window_ have no window from it.
 */
#include "WindowSession.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <sstream>
#include <stdexcept>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"
#include "testsupport/UninstallEntryWrite.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so the buffer always suffices, and the extra
    // byte keeps it non-empty for empty text. "é" gets 4 bytes and is cut to the 2 written.
    std::string result(text.size() * 3 + 1, '\0');
    result.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), result.data(), int(result.size()),
                                      nullptr, nullptr));
    return result;
}

} // namespace

// Returns void because ASSERT_TRUE can only be used in such a function.
void WriteFakeInstallation(const FakeInstallation& installation)
{
    std::vector<testsupport::EntryValue> values = {{L"Version", installation.version},
                                                   {L"InstallDir", installation.installDir}};
    // Without version info the value is left out altogether, not written empty.
    if (!installation.versionInfo.empty())
        values.emplace_back(L"VersionInfo", installation.versionInfo);
    ASSERT_TRUE(testsupport::WriteUninstallEntry(installation.keyName, values));
}

void DeleteFakeInstallation(const std::wstring& keyName)
{
    testsupport::DeleteUninstallEntry(keyName);
}

FakeInstallations::FakeInstallations(std::vector<FakeInstallation> installations)
    : installations_(std::move(installations))
{
    // Reads the member, since the parameter has been moved from. The destructor needs the same
    // list for the key names.
    for (const FakeInstallation& installation : installations_)
        WriteFakeInstallation(installation);
}

FakeInstallations::~FakeInstallations()
{
    for (const FakeInstallation& installation : installations_)
        DeleteFakeInstallation(installation.keyName);
}

std::wstring ProgramFilesDir()
{
    wchar_t path[MAX_PATH] = {};
    // One character is held back, so the path stays terminated even if the stored value is not. If
    // the key cannot be opened, the result is empty.
    DWORD size = sizeof(path) - sizeof(wchar_t);
    HKEY key = nullptr;
    // The 64-bit view is requested explicitly; a 32-bit process would otherwise read the folder
    // for 32-bit programs.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS)
    {
        RegQueryValueExW(key, L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
    }
    return path;
}

std::wstring DefaultLocation()
{
    return ProgramFilesDir() + L"\\" + DefaultSiteName;
}

std::string Describe(const SiteChoice& choice)
{
    std::ostringstream text;
    text << "{existing " << choice.existingSite << ", new " << choice.newSite << ", default " << choice.newDefault
         << ", named " << choice.newNamed << ", row " << choice.highlightedRow << ", caption \"" << Utf8(choice.caption)
         << "\", enabled " << choice.installEnabled << ", name \"" << Utf8(choice.siteName) << "\", location \""
         << Utf8(choice.location) << "\"}";
    return text.str();
}

// Equality rests on the description, so a field added to SiteChoice is compared only once Describe
// prints it.
bool operator==(const SiteChoice& a, const SiteChoice& b)
{
    return Describe(a) == Describe(b);
}

WindowSession::WindowSession(const std::wstring& arguments, bool waitForWindow)
    : program_(testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) +
               (arguments.empty() ? L"" : L" " + arguments))
{
    if (!waitForWindow)
        return;
    window_ = testsupport::FindTopWindow(program_.ProcessId(), L"#32770", WindowCaption);
    if (!window_)
        throw std::runtime_error("the installer window did not appear; output:\n" + program_.Output() + "\nwindows:\n" +
                                 Utf8(testsupport::DescribeWindows(program_.ProcessId())));
}

SiteChoice WindowSession::Choice() const
{
    using namespace testsupport;
    SiteChoice choice;
    choice.existingSite = IsChecked(window_, IDC_EXISTING_SITE);
    choice.newSite = IsChecked(window_, IDC_NEW_SITE);
    choice.newDefault = IsChecked(window_, IDC_NEW_DEFAULT_SITE);
    choice.newNamed = IsChecked(window_, IDC_NEW_NAMED_SITE);
    // A hidden list leaves highlightedRow at its initial value. If several rows were painted
    // highlighted, the last would win.
    if (IsShown(window_, IDC_SITE_LIST))
    {
        const size_t rows = ListRows(List()).size();
        for (size_t row = 0; row < rows; ++row)
            if (IsRowPaintedHighlighted(List(), int(row)))
                choice.highlightedRow = int(row);
    }
    choice.caption = TextOf(window_, IDOK);
    choice.installEnabled = IsEnabled(window_, IDOK);
    choice.siteName = TextOf(window_, IDC_NAMED_SITE_NAME);
    choice.location = TextOf(window_, IDC_LOCATION);
    return choice;
}

// Can be called repeatedly: a second click would clear the box again.
void WindowSession::Accept()
{
    if (!testsupport::IsChecked(window_, IDC_ACCEPT_LICENCE))
        Click(IDC_ACCEPT_LICENCE);
}

DWORD WindowSession::InstallAndConfirm(const std::wstring& completionCaption)
{
    // Posted, so the test is free to answer the completion message while the installer works. That
    // answer may take up to 240000 ms, four minutes, and must come before the wait for the process
    // to end.
    testsupport::PostClick(window_, IDOK);
    testsupport::AnswerMessageBox(ProcessId(), completionCaption, L"OK", 240000);
    return program_.Wait();
}
