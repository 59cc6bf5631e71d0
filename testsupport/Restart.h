// A Windows restart as far as a test can have one in its Wine prefix.
//
// In-process (SimulateRestart): the pending file operations are performed and removed, HKLM RunOnce runs
// and (withLogon) HKLM and HKCU Run run, all by starting Wine's wineboot; LSA authentication packages
// listed in "Authentication Packages" are registered the way Wine loads them. Running processes and
// services go on running: a test that needs them gone asks for a real restart instead.
//
// Real restart (e2e tests in a private prefix only): RequestRestartAndRerun() ends the test program with
// RestartRequestedExitCode (or RestartRequestedAfterFailuresExitCode); tests/wine/run-test.sh then stops the prefix's wineserver (every process and
// service ends), performs the restart (tests/wine/restart.sh) and starts the program again with
// TN_RESTART_PHASE one higher. RestartPhase() tells the phases apart.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Exit codes by which a test program asks run-test.sh for a real restart and a rerun; the second says
// that tests had failed already, so that the run fails whatever the later phases find.
constexpr DWORD RestartRequestedExitCode = 75;
constexpr DWORD RestartRequestedAfterFailuresExitCode = 76;
// A power cut before the restart: run-test.sh kills the prefix's wineserver with -k9, which loses every
// registry change since Wine last saved its registry (every 30 s, and when its server ends normally), flushed
// or not. Windows keeps what RegFlushKey flushed: these rows model a worse machine than Windows.
constexpr DWORD PowerCutRequestedExitCode = 77;

struct RestartResult
{
    DWORD winebootExitCode = 0;
    std::vector<std::wstring> lsaPackagesRegistered; // names whose Wine subkey the step created
};

RestartResult SimulateRestart(bool withLogon = true);

// The LSA part of a restart: for each name in HKLM\SYSTEM\CurrentControlSet\Control\Lsa
// "Authentication Packages" whose DLL (name + ".dll") is in the system directory, creates the subkey
// Lsa\<name> from which Wine loads packages; subkeys this step created earlier for names no longer
// listed (or whose DLL is gone) are removed. Returns the names registered now.
std::vector<std::wstring> RegisterListedLsaPackages();

// 0 on the first run of a test program, then 1, 2, ... after each real restart (TN_RESTART_PHASE).
int RestartPhase();

// Ends the test program so that run-test.sh restarts the prefix and runs the program again. Output is
// flushed first; the program's later phases must check RestartPhase() to go on where this one stopped.
// Failures of this phase (earlier tests, or the current one) make the whole run fail.
[[noreturn]] void RequestRestartAndRerun();

// The same after a power cut (PowerCutRequestedExitCode); after failures, an ordinary restart that fails the run.
[[noreturn]] void RequestPowerCutAndRerun();

} // namespace testsupport
