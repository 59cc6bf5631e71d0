// tn-restart: the part of a restart that runs inside the prefix (see testsupport/Restart.h).
//   tn-restart          pending file operations, RunOnce, LSA packages, then the logon's Run keys
//   tn-restart -nologon the same without the logon
#include "testsupport/Restart.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    const bool logon = !(argc > 1 && std::wstring(argv[1]) == L"-nologon");
    try
    {
        const testsupport::RestartResult result = testsupport::SimulateRestart(logon);
        for (const std::wstring& name : result.lsaPackagesRegistered)
            std::printf("tn-restart: LSA package %ls registered\n", name.c_str());
        return static_cast<int>(result.winebootExitCode);
    }
    catch (const std::exception& e)
    {
        std::printf("tn-restart: %s\n", e.what());
        return 2;
    }
}
