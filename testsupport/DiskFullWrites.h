// For its lifetime, WriteFile fails with ERROR_DISK_FULL on every handle but standard output, which
// passes on (to a ConsoleCapture made earlier, or the console). One at a time.
#pragma once

#include <windows.h>

#include "testsupport/ImportSeam.h"

namespace testsupport {

class DiskFullWrites
{
public:
    DiskFullWrites();
    ~DiskFullWrites();
    DiskFullWrites(const DiskFullWrites&) = delete;
    DiskFullWrites& operator=(const DiskFullWrites&) = delete;

private:
    ImportHook<decltype(&::WriteFile)> hook_;
};

} // namespace testsupport
