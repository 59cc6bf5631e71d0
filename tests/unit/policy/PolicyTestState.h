#pragma once
// Sets the mode fields of InstallerState for one test and restores the whole record afterwards.
#include "core/InstallerState.h"

class PolicyTestState
{
public:
    PolicyTestState(bool interactive, bool force, BYTE abortOnWarningMask) : m_saved(InstallerState())
    {
        InstallerStateRecord& state = InstallerState();
        state.interactive = interactive;
        state.force = force;
        state.abortOnWarningMask = abortOnWarningMask;
        state.warnings = 0;
    }
    ~PolicyTestState() { static_cast<InstallerStateFields&>(InstallerState()) = m_saved; }
    PolicyTestState(const PolicyTestState&) = delete;
    PolicyTestState& operator=(const PolicyTestState&) = delete;

private:
    InstallerStateFields m_saved;
};
