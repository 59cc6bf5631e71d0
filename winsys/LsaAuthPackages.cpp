/*
 * Adds or removes one package name in a registry list by supplying the hooks of CRegSafeModify:
 * which value to edit, how to change the list and when to give up. Add and Remove store the mode
 * before they call Run, and Modify picks its branch by that mode.
 */
#include "winsys/LsaAuthPackages.h"

#include "winsys/WindowsVersion.h"

#include <algorithm>

namespace Ravix {
namespace {
size_t StoredSize(const StringList& list)
{
    // Starts at 1 for the list's final terminator: a single name of 6 characters gives 1 + 6 + 1 =
    // 8.
    size_t size = 1;
    for (const auto& element : list)
        size += element.size() + 1;
    return size;
}

bool ListSizeLimited()
{
    return !IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 6, 0);
}
} // namespace

bool LsaAuthPackages::Add()
{
    mode = AddMode;
    return Run();
}

bool LsaAuthPackages::Remove()
{
    mode = RemoveMode;
    return Run();
}

std::wstring LsaAuthPackages::ValueKeyPath() const
{
    return std::wstring(LsaKeyPath);
}

std::wstring LsaAuthPackages::ValueName() const
{
    return std::wstring(AuthenticationPackagesName);
}

bool LsaAuthPackages::Modify(StringList& list)
{
    // Package names are compared exactly, letter case included.
    if (mode == RemoveMode)
    {
        // Takes out every copy of the name, so duplicates go in one pass; with none found, kept
        // equals end and the result is false.
        const auto kept = std::remove(list.begin(), list.end(), packageName);
        const bool changed = kept != list.end();
        list.erase(kept, list.end());
        return changed;
    }
    if (std::find(list.begin(), list.end(), packageName) != list.end())
        return false;
    list.push_back(packageName);
    // Measured with the new name already in the list: 64 characters still pass, 65 do not. The
    // name is taken out again before the throw, so the caller's list is as it was.
    if (ListSizeLimited() && StoredSize(list) > StoredSizeLimit)
    {
        list.pop_back();
        throw TooManyAuthPackages();
    }
    return true;
}

void LsaAuthPackages::OnConflict(DWORD attempt, DWORD elapsedMs)
{
    if (!MayRetryConflict(attempt, elapsedMs))
        throw TransactionAborted();
}

DWORD LsaAuthPackages::MutexWaitTime(DWORD elapsedMs)
{
    if (const auto left = MutexTimeLeft(elapsedMs))
        return *left;
    throw MutexAcquireTimeout();
}
} // namespace Ravix
