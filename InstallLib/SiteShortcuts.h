#pragma once
// The site's shortcuts: control panel and uninstaller in the program-menu folder, and the control panel in
// the common Administrative Tools folder when there is one.
#include <memory>
#include <string>

#include "InstallLib/CreateShortcut.h"
#include "InstallLib/OperationWithRollback.h"

class SiteShortcuts : public OperationWithRollback
{
public:
    // Each link journalled before it is saved (CreateShortcut).
    SiteShortcuts(RunJournal& journal, const std::wstring& programMenuFolder, const std::wstring& siteName);
    // Destroys the shortcuts in creation order.
    ~SiteShortcuts() override;
    SiteShortcuts(const SiteShortcuts&) = delete;
    SiteShortcuts& operator=(const SiteShortcuts&) = delete;

    // Commits the shortcuts in creation order.
    void Commit() override;

private:
    std::unique_ptr<CreateShortcut> controlPanel;
    std::unique_ptr<CreateShortcut> uninstaller;
    std::unique_ptr<CreateShortcut> adminToolsControlPanel;
};
