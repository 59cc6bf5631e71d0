/*
 * Makes WriteFile report a full disk, except on standard output, whose writes go to the function
 * that was hooked before.
 */
#include "testsupport/DiskFullWrites.h"

namespace testsupport {

namespace {

decltype(&::WriteFile) passWrite = nullptr;

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    // The handle is looked up at each write, so a redirected standard output is followed.
    if (file == GetStdHandle(STD_OUTPUT_HANDLE))
        return passWrite(file, data, size, written, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

} // namespace

DiskFullWrites::DiskFullWrites() : hook_("WriteFile", &FailingWriteFile)
{
    passWrite = hook_.Original();
}

DiskFullWrites::~DiskFullWrites()
{
    passWrite = nullptr;
}

} // namespace testsupport
