// The service and the COM server register themselves through their own programs; failures and rollback.
#include "RegistrationsFixture.h"

#include "foundation/WindowsErrorText.h"
#include "winsys/Path.h"
#include "InstallLib/RegisterServer.h"
#include "InstallLib/RegisterService.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ScopedVariable.h"
#include "testsupport/TestEnv.h"

namespace {

// Runs RegisterService and RegisterServer against small fixture programs and DLLs copied into a
// temporary folder. Hooks on CreateProcessW and LoadLibraryExW note each call and pass it on to
// the real function, so the registration really runs and its exact command line can be compared.
// Run installs the process hook, constructs the operation inside ExitCodeOf and lets it roll back
// unless it is committed. A table drives the failures through the unattended and the forced
// policy. The recorded lists are shared by the tests and must be cleared before each use.
std::vector<std::wstring> commandLines;
// Set by Run from the hook before an operation starts. The recorder goes on through this pointer,
// since a call by name could lead back to the recorder.
decltype(&::CreateProcessW) realCreateProcess = nullptr;
BOOL WINAPI RecordingCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                    LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                    LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information)
{
    // Copied before the call is passed on, because CreateProcessW may modify the command line
    // buffer it is given. The recording happens even if the start then fails.
    commandLines.push_back(std::wstring(commandLine) + (inherit ? L" [inherit]" : L""));
    return realCreateProcess(application, commandLine, process, thread, inherit, flags, environment, directory, startup,
                             information);
}

// Fails without writing the exit code, so the caller has to supply a value of its own.
BOOL WINAPI FailingGetExitCodeProcess(HANDLE, LPDWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

class RegisterProgramsTest : public RegistrationsTest
{
protected:
    void SetUp() override
    {
        RegistrationsTest::SetUp();
        // Must be emptied for each test, or the command lines of the test before would be compared
        // too.
        commandLines.clear();
    }

    // Constructs the operation and lets it go (rolling back unless keep); the exit code of an ended run, else 0.
    template <class Operation> TN_SEAM_CALL DWORD Run(const std::wstring& path, bool keep)
    {
        // Declared outside the lambda so that it outlives the operation; the unregistration
        // started by the operation's destructor is therefore recorded as well.
        testsupport::ImportHook<decltype(&::CreateProcessW)> hook("CreateProcessW", &RecordingCreateProcessW);
        realCreateProcess = hook.Original();
        return ExitCodeOf([&] {
            Operation operation(noJournal, path);
            if (keep)
                operation.Commit();
        });
    }
};

TEST_F(RegisterProgramsTest, ServiceRegistrationRecordsItsCommandAndUnregistersOnRollback)
{
    const std::wstring server = dir.Join(L"TnSshServer.exe");
    PlaceFixtureProgram(L"tn-exit-0.exe", server);
    EXPECT_EQ(Run<RegisterService>(server, false), 0u);
    // For a service, both the registration and the unregistration let the program inherit handles.
    EXPECT_EQ(commandLines,
              (Lines{L"\"" + server + L"\" -service [inherit]", L"\"" + server + L"\" /unregserver [inherit]"}));
    // The rollback does not take the recorded command back; the list still holds it after the
    // operation is gone.
    EXPECT_EQ(State().uninstallCommands, L" \"-unregSvc=" + server + L"\"");
    EXPECT_EQ(console.Lines(), (Lines{L"Registering service '" + server + L"'",
                                      L"Rollback: unregistering previously registered service '" + server + L"'"}));
}

TEST_F(RegisterProgramsTest, ServerRegistrationOfAnExecutableUsesItsSwitches)
{
    // The upper-case extension is deliberate input: the file must still be run as a program and
    // not loaded as a DLL.
    const std::wstring tool = dir.Join(L"TssCfgManip.EXE");
    PlaceFixtureProgram(L"tn-exit-0.exe", tool);
    // The first registration is committed and the second rolled back, so three commands are
    // expected: two registrations and one unregistration. Each registration records its uninstall
    // command, even though the two are equal.
    EXPECT_EQ(Run<RegisterServer>(tool, true), 0u);
    EXPECT_EQ(Run<RegisterServer>(tool, false), 0u);
    // Unlike the service, a server program inherits handles only when it is unregistered.
    EXPECT_EQ(commandLines, (Lines{L"\"" + tool + L"\" /RegServer", L"\"" + tool + L"\" /RegServer",
                                   L"\"" + tool + L"\" /UnregServer [inherit]"}));
    EXPECT_EQ(State().uninstallCommands, L" \"-unregSvr=" + tool + L"\" \"-unregSvr=" + tool + L"\"");
}

// One row of the failure table; the same row is used for the unattended and the forced run.
struct FailureCase
{
    const char* what;
    bool service; // RegisterService, else RegisterServer
    const wchar_t* fixture; // a test program, a path below the build folder, or null: nothing at the path
    const wchar_t* fileName;
    std::wstring reason; // console text after "Registering service/server failed: "
};

class RegistrationFailureCases : public RegisterProgramsTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
    DWORD RunCase(const std::wstring& path)
    {
        // A null fixture becomes an empty string first, because a wstring must not be built from a
        // null pointer. Empty then means that nothing is placed at the path.
        const std::wstring fixture = GetParam().fixture ? GetParam().fixture : L"";
        // A backslash marks a path below the build folder, which is copied as it is; a bare name
        // goes through PlaceFixtureProgram.
        if (fixture.find(L'\\') != std::wstring::npos)
            CopyFileW((testsupport::TestEnv::BinDir() + L"\\" + fixture).c_str(), path.c_str(), FALSE);
        else if (!fixture.empty())
            PlaceFixtureProgram(fixture, path);
        return GetParam().service ? Run<RegisterService>(path, false) : Run<RegisterServer>(path, false);
    }
    std::wstring Kind() const { return GetParam().service ? L"service" : L"server"; }
};

TEST_P(RegistrationFailureCases, UnattendedEndsTheRun)
{
    const std::wstring path = dir.Join(GetParam().fileName);
    // A failed service registration ends the run with 110, a failed server registration with 111.
    EXPECT_EQ(RunCase(path), GetParam().service ? 110u : 111u);
    Lines expected{L"Registering " + Kind() + L" '" + path + L"'"};
    for (const std::wstring& line : AbortLines(L"Registering " + Kind() + L" failed: " + GetParam().reason))
        expected.push_back(line);
    EXPECT_EQ(console.Lines(), expected);
    EXPECT_EQ(State().uninstallCommands, L"");
}

TEST_P(RegistrationFailureCases, ForcedContinuesWithoutCommandOrRollback)
{
    State().force = true;
    const std::wstring path = dir.Join(GetParam().fileName);
    EXPECT_EQ(RunCase(path), 0u);
    EXPECT_EQ(console.Lines(), (Lines{L"Registering " + Kind() + L" '" + path + L"'",
                                      L"Warning: Registering " + Kind() + L" failed: " + GetParam().reason}));
    EXPECT_EQ(State().warnings, 1u);
    EXPECT_EQ(State().uninstallCommands, L"");
    // A missing program still counts as one, since the recorder notes the attempt before it fails,
    // and a DLL server counts as none. A second entry could only be an unregistration.
    EXPECT_LE(commandLines.size(), 1u); // no unregistration
}

// Taken from the system at run time, so the expected texts match whatever language Windows uses.
const std::wstring NotFound = WindowsErrorText(ERROR_FILE_NOT_FOUND);
const std::wstring ModuleNotFound = WindowsErrorText(ERROR_MOD_NOT_FOUND);

// The service text for an exit code ends with a period and the server text does not, so the rows
// spell out each. The last three rows follow a DLL through its steps: loading it, finding the
// export and calling it.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationFailureCases,
    ::testing::Values(
        FailureCase{"service exits 1", true, L"tn-exit-1.exe", L"TnSshServer.exe", L"Error code 0x00000001 received."},
        FailureCase{"service program missing", true, nullptr, L"TnSshServer.exe",
                    L"CreateProcessW() failed: " + NotFound},
        FailureCase{"server exits 1", false, L"tn-exit-1.exe", L"TssCfgManip.exe", L"Error code 0x00000001 received"},
        FailureCase{"server program missing", false, nullptr, L"TssCfgManip.exe",
                    L"CreateProcessW() failed: " + NotFound},
        FailureCase{"DLL missing", false, nullptr, L"server.dll", L"LoadLibraryW() failed: " + ModuleNotFound},
        FailureCase{"DLL without the export", false, L"programs32\\bin\\Draxel32.dll", L"server.dll",
                    L"GetProcAddress() failed: " + WindowsErrorText(ERROR_PROC_NOT_FOUND)},
        FailureCase{"DLL whose registration fails", false, L"testbin\\tn-failing-server.dll", L"server.dll",
                    L"DllRegisterServer() failed: " + WindowsErrorText(0x80040201)}));

namespace {

// The equality operator lets whole lists of calls be compared, path and flags together.
struct LoadCall
{
    std::wstring path;
    DWORD flags;
    bool operator==(const LoadCall& other) const { return path == other.path && flags == other.flags; }
};
std::vector<LoadCall> loads;
decltype(&::LoadLibraryExW) realLoadLibraryEx = nullptr;

// Notes the path and flags, then loads through the saved original so that the DLL is really used.
HMODULE WINAPI RecordingLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags)
{
    loads.push_back({path, flags});
    return realLoadLibraryEx(path, file, flags);
}

} // namespace

TEST_F(RegisterProgramsTest, ADllServerIsLoadedByItsPathAndAFailingUnregistrationIsReported)
{
    const std::wstring server = dir.Join(L"server.dll");
    ASSERT_TRUE(CopyFileW((testsupport::TestEnv::BinDir() + L"\\testbin\\tn-failing-server.dll").c_str(),
                          server.c_str(), FALSE));
    // Makes the fixture's registration succeed here, where the table row without this variable
    // expects 0x80040201. Its unregistration still fails, which is what this test needs.
    testsupport::ScopedVariable registers(L"TN_SERVER_REGISTER_RESULT", L"0");
    // SetUp clears the command lines but not this list, so the test does it.
    loads.clear();
    testsupport::ImportHook<decltype(&::LoadLibraryExW)> hook("LoadLibraryExW", &RecordingLoadLibraryExW);
    realLoadLibraryEx = hook.Original();

    // The failed unregistration is printed but does not change the result: the run was not ended,
    // hence 0.
    EXPECT_EQ(Run<RegisterServer>(server, false), 0u);

    // With this flag Windows looks for the DLL's own dependencies in the folder of the DLL, which
    // requires a full path. The list holds two equal calls, one for the registration and one for
    // the rollback.
    const LoadCall byPath{server, LOAD_WITH_ALTERED_SEARCH_PATH};
    EXPECT_EQ(loads, (std::vector<LoadCall>{byPath, byPath}));
    EXPECT_EQ(console.Lines(), (Lines{L"Registering server '" + server + L"'",
                                      L"Rollback: unregistering previously registered server '" + server + L"'",
                                      L"Rollback: unregistering server failed",
                                      L"DllUnregisterServer() failed: " + WindowsErrorText(E_ACCESSDENIED)}));
}

TEST_F(RegisterProgramsTest, UnreadableExitCodeOfTheServerIs0x103)
{
    const std::wstring tool = dir.Join(L"TssCfgManip.exe");
    PlaceFixtureProgram(L"tn-exit-0.exe", tool);
    // Force turns the failure into a warning, so the run continues and the text can be read from
    // the last console line.
    State().force = true;
    testsupport::ImportHook<decltype(&::GetExitCodeProcess)> hook("GetExitCodeProcess", &FailingGetExitCodeProcess);
    EXPECT_EQ(Run<RegisterServer>(tool, false), 0u);
    // The fixture exits with 0, so the 0x103 shown stands for the unreadable code and is treated
    // as a failure.
    EXPECT_EQ(console.Lines().back(), L"Warning: Registering server failed: Error code 0x00000103 received");
}

struct PathKind
{
    std::wstring path;
    bool isExe;
};

TEST(RegisterServerPath, ExecutableByItsLastFourCharacters)
{
    // The comparison ignores case. ".eXe" is just long enough at four characters, "exe" is too
    // short, and "C:\x\exe" ends in "\exe" without a dot. The empty path must give false without
    // reading before its start. The narrow copy for the message works because these paths are
    // plain ASCII.
    for (const PathKind& c : {PathKind{L"C:\\x\\TssCfgManip.exe", true}, PathKind{L"C:\\x\\A.EXE", true},
                              PathKind{L".eXe", true}, PathKind{L"exe", false}, PathKind{L"C:\\x\\s.dll", false},
                              PathKind{L"C:\\x\\exe", false}, PathKind{L"", false}})
        EXPECT_EQ(IsExecutablePath(c.path), c.isExe) << std::string(c.path.begin(), c.path.end());
}

} // namespace
