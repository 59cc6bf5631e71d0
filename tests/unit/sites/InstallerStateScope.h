// Test helper: restores the process-wide installer state when a test ends.
#pragma once

#include "core/InstallerState.h"

class InstallerStateScope
{
public:
    InstallerStateScope() : saved_(InstallerState()) {}
    ~InstallerStateScope() { static_cast<InstallerStateFields&>(InstallerState()) = saved_; }
    InstallerStateScope(const InstallerStateScope&) = delete;
    InstallerStateScope& operator=(const InstallerStateScope&) = delete;

    InstallerStateFields* operator->() { return &InstallerState(); }

private:
    InstallerStateFields saved_;
};
