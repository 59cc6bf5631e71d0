/*
 * Combines the caller's completion flag, the commit flag and the installer-wide setting into one
 * decision.
 */
#include "InstallLib/OperationWithRollback.h"

#include "core/InstallerState.h"

bool OperationWithRollback::RollbackDue(bool done) const
{
    return done && !committed && !InstallerState().noRollback;
}
