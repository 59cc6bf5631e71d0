/*
 * Changes nothing when constructed and acts only as a rollback step, deleting the named service if
 * it still exists by then.
 */
#include "InstallLib/KeptServiceRemoval.h"

#include "foundation/Console.h"
#include "core/SiteServiceDeletion.h"

KeptServiceRemoval::KeptServiceRemoval(std::wstring serviceName, std::wstring installDir)
    : serviceName(std::move(serviceName)), installDir(std::move(installDir))
{}

KeptServiceRemoval::~KeptServiceRemoval()
{
    // Passes true because no step of this object's own could have failed; there is no done flag to
    // keep.
    if (!RollbackDue(true))
        return;
    try
    {
        if (!ServiceExists(serviceName))
            return;
        PrintLine(std::wstring(KeptServiceRemovalText::Removing) + serviceName +
                  std::wstring(KeptServiceRemovalText::RemovingEnd));
        DeleteSiteService(serviceName, installDir);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
