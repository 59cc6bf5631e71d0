/*
 * Reads the package's count, moves it by one and writes it back. These are separate registry
 * steps, so concurrent callers must be serialised or a change is lost.
 */
#include "core/TnLsaRefCount.h"

#include "winsys/RegCreate.h"
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "core/TnLsaNames.h"

namespace {
constexpr DWORD LargestCount = 0xFFFFFFFF;

using CountKey = Ravix::CRegCreate<1, Ravix::RegView::Bits32>;

DWORD ReadCount(const CountKey& key)
{
    if (key.valueType == REG_CREATED_NEW_KEY)
        return 0;
    DWORD count = 0;
    const Ravix::CRegRead<0, Ravix::RegView::Bits32> read(key.key, TnLsaNames::RefCountValueName, count);
    if (read.Succeeded())
        return count;
    // A missing value counts as 0, so the first increase writes 1; other errors throw, lest an
    // unreadable count be overwritten.
    if (read.errorCode == ERROR_FILE_NOT_FOUND)
        return 0;
    throw Ravix::RegException(read);
}
} // namespace

DWORD ChangeRefCount(RefCountChange change)
{
    const CountKey key(TnLsaNames::RefCountKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE);
    DWORD count = ReadCount(key);
    // Adding one here would wrap to 0.
    if (count == LargestCount)
        return count;
    if (change == RefCountChange::Increase)
        ++count;
    else if (count != 0)
        --count;
    else
        return count;
    const Ravix::CRegWrite<1, Ravix::RegView::Bits32> write(key.key, TnLsaNames::RefCountValueName, count);
    return count;
}
