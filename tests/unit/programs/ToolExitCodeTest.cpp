// The codes a deployment tool reads from an uninstallation started without a result channel.
#include <gtest/gtest.h>

#include "core/UninstallResult.h"
#include "programs/uninst/ToolExitCode.h"

namespace R = UninstallResult;

TEST(ToolExitCode, EachOutcomeHasTheCodeToolsUnderstand)
{
    struct Case
    {
        DWORD result;
        bool siteInstalled;
        DWORD code;
    };
    const Case cases[] = {
        {R::Success, false, 0},
        {R::RestartRequired, false, 3010},
        {R::RestartPending, false, 3010},
        {R::Cancelled, true, 1602},
        {R::LoadingFailed, false, 1605},
        // The list is there but cannot be read: a failure, not a missing site.
        {R::LoadingFailed, true, 1603},
        {R::SiteBusy, true, 1618},
        {R::UsageError, true, 87},
        {R::ExceptionCaught, true, 1603},
        {R::ExceptionCaught | R::RestartRequired, false, 1603},
        {R::ItemNotRemoved | R::RestartRequired, false, 1603},
        {R::MainFileNotDeleted, false, 1603},
        {0x800000, false, 1603},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolExitCodeOf(c.result, c.siteInstalled), c.code) << std::hex << c.result << " " << c.siteInstalled;
}
