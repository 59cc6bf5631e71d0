#pragma once
// Whether the process token holds the Administrators group.

// Deny-only entries count too. When the test itself fails, the answer is valueOnFailure.
bool IsAdministrator(bool valueOnFailure);
