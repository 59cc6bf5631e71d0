#include "InstallLib/OperationWithRollback.h"

#include "installer/InstallerState.h"

bool OperationWithRollback::RollbackDue(bool done) const
{
    return done && !committed && !InstallerState().noRollback;
}
