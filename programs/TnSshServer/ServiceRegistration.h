// Registers the server with the service control manager, or removes it.
#pragma once

#include "programs/TnSshServer/ServiceIdentity.h"

// Creates the service, or points an existing one of the same name at this executable again.
void CreateSiteService(const ServiceIdentity& identity);

// Stops the service if it runs and deletes it; a service that does not exist counts as removed.
void RemoveSiteService(const ServiceIdentity& identity);
