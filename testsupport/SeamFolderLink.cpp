/*
 * Two hooks answer for one path as if it were a junction; their static callbacks reach the
 * instance through active, so it must be set while they run.
 */
#include "testsupport/SeamFolderLink.h"

namespace testsupport {
namespace {
SeamFolderLink* active = nullptr;
} // namespace

SeamFolderLink::SeamFolderLink(std::wstring path)
    : path_(std::move(path)), attributes_("GetFileAttributesW", &Attributes), remove_("RemoveDirectoryW", &RemoveLink)
{
    active = this;
}

SeamFolderLink::~SeamFolderLink()
{
    active = nullptr;
}

DWORD WINAPI SeamFolderLink::Attributes(LPCWSTR path)
{
    if (!active->removed_ && active->path_ == path)
        return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return active->attributes_.Original()(path);
}

BOOL WINAPI SeamFolderLink::RemoveLink(LPCWSTR path)
{
    // The comparison is exact: other letter case goes to the real call.
    if (active->path_ != path)
        return active->remove_.Original()(path);
    active->removed_ = true;
    return TRUE;
}

} // namespace testsupport
