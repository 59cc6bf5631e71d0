/*
 * Pins the guard names of the registry editors and the digest within them. A name is a fixed
 * prefix followed by a digest of key path and value name, so a change to either part would give a
 * different guard from that of programs still using the present name.
 */
#include "winsys/DeleteOnReboot.h"
#include "winsys/GuardName.h"
#include "winsys/LsaAuthPackages.h"
#include "winsys/PendingDeleteOperations.h"

#include <gtest/gtest.h>

using namespace Ravix;

TEST(GuardName, OfThePendingOperationsValue)
{
    EXPECT_EQ(DeleteOnReboot(L"C:\\x").GuardName(),
              L"Tandrel-Ravix-CRegSafeModify-Guard-45150DC24C566C9D69E778BD71FF42F8585C46D2");
    // Both editors work on the same value, so they must arrive at the same guard to exclude each
    // other.
    EXPECT_EQ(ModifyPendingDeleteOperations(L"C:\\Old", L"C:\\New").GuardName(),
              L"Tandrel-Ravix-CRegSafeModify-Guard-45150DC24C566C9D69E778BD71FF42F8585C46D2");
}

TEST(GuardName, OfTheAuthenticationPackagesValue)
{
    EXPECT_EQ(LsaAuthPackages(L"x").GuardName(),
              L"Tandrel-Ravix-CRegSafeModify-Guard-12F9E91B82D88DA30AA7EAFCBBE80937168443EB");
}

TEST(GuardName, HashesKeyPathAndValueNameAsOneText)
{
    // SHA-1 of the UTF-16LE text "abc" and of the empty text.
    EXPECT_EQ(GuardDigest(L"a", L"bc"), L"9F04F41A848514162050E3D68C1A7ABB441DC2B5");
    // Nothing separates the two parts, so only the joined text matters.
    EXPECT_EQ(GuardDigest(L"ab", L"c"), GuardDigest(L"a", L"bc"));
    EXPECT_EQ(GuardDigest(L"", L""), L"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}
