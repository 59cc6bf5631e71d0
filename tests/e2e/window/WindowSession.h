// The built installer started without arguments under the test's virtual display, and its window as the
// test drives and reads it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "package/ResourceIds.h"
#include "testsupport/WindowDriver.h"

inline const std::wstring WindowCaption = L"Tandrel SSH Server 6.31 Installer";
inline const std::wstring CompletedCaption = L"Installation completed";
// A fresh installation recommends a restart: Windows loads the new authentication package only then.
inline const std::wstring CompletedRestartCaption = L"Installation completed - Windows restart is recommended";
inline const std::wstring DefaultSiteName = L"Tandrel SSH Server";
constexpr DWORD UserAborted = 220;

// An uninstall entry of an installation the test pretends is on the machine (no uninstaller: nothing is
// removed when the installer replaces it).
struct FakeInstallation
{
    std::wstring keyName;
    std::wstring version;
    std::wstring installDir;
    std::wstring versionInfo;
};
void WriteFakeInstallation(const FakeInstallation& installation);
void DeleteFakeInstallation(const std::wstring& keyName);

// Fake installations for the scope of a test.
class FakeInstallations
{
public:
    explicit FakeInstallations(std::vector<FakeInstallation> installations);
    ~FakeInstallations();
    FakeInstallations(const FakeInstallations&) = delete;
    FakeInstallations& operator=(const FakeInstallations&) = delete;

private:
    std::vector<FakeInstallation> installations_;
};

// The Program Files folder the installer proposes: that of the system's own programs.
std::wstring ProgramFilesDir();
std::wstring DefaultLocation();

// The site choice as the window shows it.
struct SiteChoice
{
    bool existingSite = false; // 1013
    bool newSite = false; // 1014
    bool newDefault = false; // 1015
    bool newNamed = false; // 1016
    int highlightedRow = -1; // the row painted in the highlight colour, -1 for none
    std::wstring caption; // Install
    bool installEnabled = false;
    std::wstring siteName; // 1017
    std::wstring location; // 1001
};
std::string Describe(const SiteChoice& choice);
bool operator==(const SiteChoice& a, const SiteChoice& b);

class WindowSession
{
public:
    // Starts the installer with these arguments (none: the interactive run with its window) and waits
    // for its window, unless waitForWindow is false.
    explicit WindowSession(const std::wstring& arguments = L"", bool waitForWindow = true);

    HWND Window() const { return window_; }
    DWORD ProcessId() const { return program_.ProcessId(); }
    testsupport::InteractiveProgram& Program() { return program_; }

    SiteChoice Choice() const;
    HWND List() const { return GetDlgItem(window_, IDC_SITE_LIST); }
    void Accept();
    void TypeLocation(const std::wstring& location) { testsupport::Type(window_, IDC_LOCATION, location); }
    void TypeSiteName(const std::wstring& name) { testsupport::Type(window_, IDC_NAMED_SITE_NAME, name); }
    void Click(int id) { testsupport::Click(window_, id); }

    // Install, then the completion box with that caption answered; the exit code.
    DWORD InstallAndConfirm(const std::wstring& completionCaption = CompletedRestartCaption);
    DWORD Finish() { return program_.Wait(); }
    std::string Output() const { return program_.Output(); }

private:
    testsupport::InteractiveProgram program_;
    HWND window_ = nullptr;
};
