/*
 * Creates up to three shortcuts for a site and treats them as one operation. The constructor
 * builds each as a CreateShortcut from paths in the installer state, so installDir and
 * uninstallerPath must be set before it runs. Commit and the destructor then go through the same
 * objects in creation order, skipping the administrative-tools one when it was not made.
 */
#include "InstallLib/SiteShortcuts.h"

#include <string_view>

#include "winsys/CommandLineArgument.h"
#include "winsys/Path.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/ProductInfo.h"
#include "InstallLib/ShellFolders.h"

namespace {
constexpr std::wstring_view ControlPanelSuffix = L" Control Panel";
constexpr std::wstring_view LinkExtension = L".lnk";
constexpr std::wstring_view UninstallPrefix = L"Uninstall ";
} // namespace

SiteShortcuts::SiteShortcuts(RunJournal& journal, const std::wstring& programMenuFolder, const std::wstring& siteName)
{
    const InstallerStateRecord& state = InstallerState();
    const std::wstring& installDir = state.installDir;
    const std::wstring controlPanelPath = JoinPath(installDir, PackageFileName::ControlPanel);
    const std::wstring version(ProductVersion);
    // A site named "Main" gives "Main Control Panel.lnk", used in both folders.
    const std::wstring controlPanelLink = siteName + std::wstring(ControlPanelSuffix) + std::wstring(LinkExtension);

    controlPanel = std::make_unique<CreateShortcut>(
        journal, JoinPath(programMenuFolder, controlPanelLink), controlPanelPath, std::wstring(), installDir,
        siteName + L" " + version + std::wstring(ControlPanelSuffix), std::wstring());
    // The site name is quoted so that a name with spaces reaches the uninstaller as one argument.
    uninstaller = std::make_unique<CreateShortcut>(
        journal, JoinPath(programMenuFolder, std::wstring(UninstallPrefix) + siteName + std::wstring(LinkExtension)),
        state.uninstallerPath, QuoteArgument(siteName, Quoting::Always), installDir,
        std::wstring(UninstallPrefix) + std::wstring(ProductName) + L" " + version, std::wstring());
    const std::wstring adminTools = CommonAdminToolsFolder();
    if (!adminTools.empty())
        adminToolsControlPanel = std::make_unique<CreateShortcut>(
            journal, JoinPath(adminTools, controlPanelLink), controlPanelPath, std::wstring(), installDir,
            std::wstring(ProductName) + L" " + version + std::wstring(ControlPanelSuffix), std::wstring());
}

SiteShortcuts::~SiteShortcuts()
{
    // Reset by hand because members are otherwise destroyed in reverse order of declaration.
    controlPanel.reset();
    uninstaller.reset();
    adminToolsControlPanel.reset();
}

void SiteShortcuts::Commit()
{
    OperationWithRollback::Commit();
    controlPanel->Commit();
    uninstaller->Commit();
    if (adminToolsControlPanel)
        adminToolsControlPanel->Commit();
}
