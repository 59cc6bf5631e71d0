// Starting programs and waiting for their exit codes.
#include "RegistrationsFixture.h"

#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/RunProcess.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TestEnv.h"

namespace {

// GetExitCodeProcess answers of the cases below.
bool exitCodeCallFails = false;
DWORD reportedExitCode = 0;
UINT terminatedWith = 0xFFFFFFFF;
int terminateCalls = 0;
// Answers from the two variables above whatever the process did, so a case can script a failed
// call or any exit code.
BOOL WINAPI FakeGetExitCodeProcess(HANDLE, LPDWORD code)
{
    if (exitCodeCallFails)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *code = reportedExitCode;
    return TRUE;
}
decltype(&::TerminateProcess) realTerminate = nullptr;
// Notes the call and passes it on, so the started program really is ended. realTerminate must hold
// the hook's original before the code under test runs.
BOOL WINAPI RecordingTerminateProcess(HANDLE process, UINT code)
{
    ++terminateCalls;
    terminatedWith = code;
    return realTerminate(process, code);
}

// -1 is neither TRUE nor FALSE, so a run that never reaches the recording function fails the
// comparison.
BOOL lastInherit = -1;
decltype(&::CreateProcessW) realCreateProcess = nullptr;
BOOL WINAPI RecordingCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                    LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                    LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information)
{
    lastInherit = inherit;
    return realCreateProcess(application, commandLine, process, thread, inherit, flags, environment, directory, startup,
                             information);
}

class RunProcessTest : public RegistrationsTest
{};

TEST_F(RunProcessTest, ReturnsTheProgramsExitCodeAndPassesInheritance)
{
    // The spaces make the quotes in the command line matter: without them the program's path could
    // be cut at the first space.
    const std::wstring program = dir.Join(L"tool with space.exe");
    PlaceFixtureProgram(L"tn-cfgtool-121.exe", program);
    testsupport::ImportHook<decltype(&::CreateProcessW)> hook("CreateProcessW", &RecordingCreateProcessW);
    // Has to be set before the first RunProcess, because the recording function calls through this
    // pointer.
    realCreateProcess = hook.Original();
    struct Case
    {
        std::wstring arguments;
        bool inherit;
        DWORD exitCode;
    };
    // The same program ends with 121 for one argument and 0 for the other, so the result must come
    // from the process itself. The inherit flag differs too, which shows that it is passed on
    // rather than fixed.
    for (const Case& c : {Case{L" -install", true, 121}, Case{L" /RegServer", false, 0}})
    {
        lastInherit = -1;
        EXPECT_EQ(RunProcess(L"\"" + program + L"\"" + c.arguments, c.inherit), c.exitCode) << c.arguments;
        EXPECT_EQ(lastInherit, c.inherit ? TRUE : FALSE);
    }
}

TEST_F(RunProcessTest, AProgramThatCannotStartRaisesInstallError)
{
    const std::wstring missing = dir.Join(L"missing.exe");
    try
    {
        RunProcess(L"\"" + missing + L"\" -install", true);
        // Reached only when RunProcess returns normally; without it a missing exception would let
        // the test pass.
        FAIL() << "no exception";
    }
    catch (const InstallError& error)
    {
        EXPECT_EQ(error.Description(), L"CreateProcessW() failed: " + WindowsErrorText(ERROR_FILE_NOT_FOUND));
    }
}

TEST_F(RunProcessTest, AnUnreadableExitCodeBecomes259AndTheProcessIsTerminated)
{
    const std::wstring program = dir.Join(L"tool.exe");
    PlaceFixtureProgram(L"tn-exit-1.exe", program);
    struct Case
    {
        bool callFails;
        DWORD reported;
    };
    // STILL_ACTIVE is 259, so a failed call and a process reported as still running must end
    // alike: 259 is returned and the process is terminated once, with code 0. The 0 in the first
    // case is never handed out, since the fake fails before it writes the code.
    for (const Case& c : {Case{true, 0}, Case{false, STILL_ACTIVE}})
    {
        exitCodeCallFails = c.callFails;
        reportedExitCode = c.reported;
        // Starts each case from zero, so that the count of 1 below belongs to this case alone.
        terminateCalls = 0;
        testsupport::ImportHook<decltype(&::GetExitCodeProcess)> exitHook("GetExitCodeProcess",
                                                                          &FakeGetExitCodeProcess);
        testsupport::ImportHook<decltype(&::TerminateProcess)> terminateHook("TerminateProcess",
                                                                             &RecordingTerminateProcess);
        realTerminate = terminateHook.Original();
        EXPECT_EQ(RunProcess(L"\"" + program + L"\"", true), 259u);
        EXPECT_EQ(terminateCalls, 1);
        EXPECT_EQ(terminatedWith, 0u);
    }
}

// A program that does not end in time is ended, and the run is a failure naming it, not a wait without end.
TEST_F(RunProcessTest, AProgramThatDoesNotEndInTimeIsEndedAndFails)
{
    const std::wstring readyName = L"Local\\tn-runprocess-ready-" + std::to_wstring(GetCurrentProcessId());
    const testsupport::ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    // The holder is asked for 60000 while RunProcess gets a limit of 2000, so the limit is what
    // has to end the run.
    const std::wstring commandLine = L"\"" + testsupport::TestEnv::TestProgram(L"tn-mutex-holder.exe") +
                                     L"\" Local\\tn-runprocess-held 60000 " + readyName;
    const DWORD start = GetTickCount();
    std::wstring error;
    try
    {
        RunProcess(commandLine, false, 2000);
    }
    catch (const InstallError& e)
    {
        error = e.Description();
    }
    // The text stays empty when nothing is thrown, so this comparison also catches a run that
    // returned normally.
    EXPECT_EQ(error, L"The program did not end in the time allowed and was stopped: " + commandLine);
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    EXPECT_LT(GetTickCount() - start, 20000u);
    // Ended: the mutex it held is free again (abandoned).
    const testsupport::ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\tn-runprocess-held"));
    // A mutex disappears with its last handle, so failing to open it already shows that the holder
    // is gone. If it does open, any answer but a timeout means that nobody holds it.
    if (mutex)
    {
        EXPECT_NE(WaitForSingleObject(mutex.get(), 5000), static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

} // namespace
