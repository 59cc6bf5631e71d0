// The configuration class of an installed site as administrators use it: created by Wine's script host
// (VBScript, 32- and 64-bit hosts) and by a client program through CoCreateInstance and IDispatch::Invoke
// (32- and 64-bit), with the settings on disk read back; its registrations and the permissions stored in
// both registry views; nothing of it registered after the uninstallation.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

const std::wstring Site = L"Tandrel SSH Server - Cfg";
const std::wstring ClassId = L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}";
const std::wstring Classes = L"SOFTWARE\\Classes\\";
// The key paths are put together at start-up from the strings above. Within one source file that
// happens in the order of definition, so Classes and ClassId must stay ahead of the constants
// built from them.
const std::wstring ClassKey = Classes + L"CLSID\\" + ClassId;
const std::wstring ProgIdKey = Classes + L"TssCfgManip.TssCfg";
const std::wstring AppIdKey = Classes + L"AppID\\" + ClassId;
const std::wstring AppIdOfFileKey = Classes + L"AppID\\TssCfgManip.exe";
const std::wstring LibraryKey = Classes + L"TypeLib\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E04}";
const std::wstring InterfaceKey = Classes + L"Interface\\{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E03}";
// The system's own marshaler for automation interfaces. It works from the registered type library,
// which is why the interface needs both its ProxyStubClsid32 and its TypeLib entry.
const std::wstring AutomationMarshaler = L"{00020424-0000-0000-C000-000000000046}";
// Either flag picks a registry view explicitly, so the result does not depend on the bitness of
// the test process.
constexpr REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

std::string Narrow(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered before
    // the call.
    if (text.empty())
        return {};
    // The first call asks for the size, the second converts. As the length is passed explicitly,
    // no terminating null is counted or written.
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

const char* ViewName(REGSAM view)
{
    return view == KEY_WOW64_32KEY ? "32-bit view" : "64-bit view";
}

// Read from the site's uninstall entry on each call, so it follows the registry. Without the entry
// the result is empty, and the paths built from it start with a backslash.
std::wstring InstallDir()
{
    return UninstallValue(Site, L"InstallDir").value_or(L"");
}

std::wstring ConfigTool()
{
    return InstallDir() + L"\\TssCfgManip.exe";
}

std::string Settings()
{
    return testsupport::ContentOf(InstallDir() + L"\\Config\\TnSshServer-Settings.wst");
}

// The value of "Name=" in settings file text.
std::string SettingIn(const std::string& text, const std::string& name)
{
    // The line end in front ties the match to a whole name: "Port" is not found inside
    // "ListenPort=". It also means that a name on the very first line, with no line end before it,
    // counts as missing.
    const size_t at = text.find("\r\n" + name + "=");
    if (at == std::string::npos)
        return "<missing>";
    // The 3 stands for the CR, the LF and the equals sign. "ListenPort" has 10 characters, so its
    // value starts 13 characters after the match.
    const size_t start = at + name.size() + 3;
    // On a last line without a line end the search gives npos, and the huge length that results
    // makes substr return the rest of the text.
    return text.substr(start, text.find("\r\n", start) - start);
}

bool KeyIn(REGSAM view, const std::wstring& subKey)
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS)
        return false;
    RegCloseKey(raw);
    return true;
}

// Reads a value's raw bytes and reports its type through the last parameter; a null name reads the
// key's default value. The result is empty when the key or the value cannot be read.
std::vector<BYTE> ValueIn(REGSAM view, const std::wstring& subKey, const wchar_t* name, DWORD& type)
{
    HKEY raw = nullptr;
    // Set before the key is opened, so that a missing key does not leave the caller with the type
    // of an earlier read.
    type = REG_NONE;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS)
        return {};
    const ScopedKey key(raw);
    DWORD size = 0;
    if (RegQueryValueExW(raw, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(raw, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return {};
    // The second query reports how many bytes it really delivered, which can be fewer than the
    // first one announced.
    data.resize(size);
    return data;
}

std::wstring TextIn(REGSAM view, const std::wstring& subKey, const wchar_t* name = nullptr)
{
    DWORD type = 0;
    const std::vector<BYTE> data = ValueIn(view, subKey, name, type);
    if (type != REG_SZ || data.size() < sizeof(wchar_t))
        return L"<none>";
    // The last character is dropped because REG_SZ data is stored with its null: "abc" takes 8
    // bytes, which makes four characters, of which three are returned.
    return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t) - 1);
}

std::string SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return "<no sid>";
    const std::string result = Narrow(text);
    // The conversion allocates the string for its caller, who has to release it with LocalFree
    // once the text is copied.
    LocalFree(text);
    return result;
}

// A stored self-relative descriptor decoded: "owner <sid>", "group <sid>", then "<type> <flags> <mask> <sid>"
// for each entry of its access list.
std::vector<std::string> Decoded(const std::vector<BYTE>& bytes)
{
    std::vector<std::string> parts;
    auto* descriptor = const_cast<BYTE*>(bytes.data());
    // The order of the tests matters: an empty vector has no bytes to inspect, and the length can
    // be asked only of a valid descriptor. Comparing it with the stored size also rejects bytes
    // trailing behind the descriptor.
    if (bytes.empty() || !IsValidSecurityDescriptor(descriptor) ||
        GetSecurityDescriptorLength(descriptor) != bytes.size())
        return {"<invalid>"};
    // These pointers will point into the bytes passed in, not to copies, so nothing here is to be
    // freed.
    PSID owner = nullptr, group = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
    parts.push_back("owner " + SidText(owner));
    parts.push_back("group " + SidText(group));
    // Without an access list the result ends after owner and group, which differs visibly from a
    // list with entries.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return parts;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        GetAce(dacl, i, &ace);
        // Denying entries share this layout of header, mask and SID, so they can be read the same
        // way, and the printed type tells them apart.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // The longest text, "type 255 flags 255 mask 0xFFFFFFFF ", has 35 characters and so fits.
        char line[64];
        std::snprintf(line, sizeof line, "type %u flags %u mask 0x%lX ", allowed->Header.AceType,
                      allowed->Header.AceFlags, static_cast<unsigned long>(allowed->Mask));
        // SidStart is merely the first part of the SID, which runs on behind the structure. That
        // is why its address is passed and not its value.
        parts.push_back(line + SidText(const_cast<DWORD*>(&allowed->SidStart)));
    }
    return parts;
}

// For a 32-bit process on 64-bit Windows, "system32" is redirected to the 32-bit system folder,
// and "sysnative" is the alias that leads to the 64-bit one. The alias exists for 32-bit processes
// alone, so the test program has to be one.
std::wstring SystemFolder(bool native64)
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, length) + (native64 ? L"\\sysnative" : L"\\system32");
}

// The clients of a prefix: 32-bit ones always, 64-bit ones in a 64-bit prefix.
std::vector<bool> ClientBitnesses()
{
    // False stands for the 32-bit client, which therefore runs first. The tests number their ports
    // in this order.
    if (testsupport::TestEnv::Is64BitPrefix())
        return {false, true};
    return {false};
}

std::wstring ClientProgram(bool is64)
{
    return is64 ? testsupport::TestEnv::BinDir() + L"\\testprograms64\\bin\\tn-config-client64.exe"
                : testsupport::TestEnv::TestProgram(L"tn-config-client.exe");
}

// Waits until no process of the configuration tool runs: its server ends when its last object is released.
// The class's servers still running after timeoutMs, each as "pid P (started by NAME, T threads)"; empty when
// every one has ended. A server that lives on is ended here, so that the next check sees only its own.
std::string ServersLeft(DWORD timeoutMs)
{
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // The whole snapshot is collected before any server is examined, because a server's parent can
    // stand anywhere in it.
    std::vector<PROCESSENTRY32W> processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        processes.push_back(entry);
    std::string left;
    for (const PROCESSENTRY32W& server : processes)
    {
        if (_wcsicmp(server.szExeFile, L"TssCfgManip.exe") != 0)
            continue;
        const ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, server.th32ProcessID));
        // A process that can no longer be opened is taken as ended. The time limit applies to each
        // server separately, so with 30000 two hanging servers take up to a minute.
        if (!process || WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0)
            continue;
        // Stays in the message when the parent is not in the snapshot. A server can outlive the
        // process that started it.
        std::wstring parent = L"a process that has ended";
        for (const PROCESSENTRY32W& other : processes)
            if (other.th32ProcessID == server.th32ParentProcessID)
                parent = other.szExeFile;
        left += "pid " + std::to_string(server.th32ProcessID) + " (started by " + Narrow(parent) + ", " +
                std::to_string(server.cntThreads) + " threads) ";
        TerminateProcess(process.get(), 1);
    }
    return left;
}

class ConfigClass : public ::testing::Test
{
protected:
    // Installs the site once for the whole suite. The tests share it and its settings, so each
    // reads the current port before changing it, and the uninstalling test has to come last.
    static void SetUpTestSuite()
    {
        const ProcessResult install = InstallSite(L"-site=Cfg");
        ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    }
};

// Errors do not stop the script: Report prints the outcome of the call just before it and clears
// it, so one failure does not show up in later lines. The arguments are the new port and the
// export file. LogLevel is changed after the export, so the import has to bring the exported value
// back, and the two failing calls come last.
const char* const Script = R"(On Error Resume Next
Sub Report(what)
  If Err.Number = 0 Then
    WScript.Echo what & " ok"
  Else
    WScript.Echo what & " error " & Hex(Err.Number) & " " & Err.Description
  End If
  Err.Clear
End Sub
Set cfg = CreateObject("TssCfgManip.TssCfg")
Report "create"
If Not IsObject(cfg) Then WScript.Quit 2
cfg.Load
Report "load"
WScript.Echo "port " & cfg.GetSetting("ListenPort")
cfg.SetSetting "ListenPort", WScript.Arguments(0)
Report "set"
cfg.Save
Report "save"
cfg.Export WScript.Arguments(1)
Report "export"
cfg.SetSetting "LogLevel", "debug"
cfg.Import WScript.Arguments(1)
Report "import"
WScript.Echo "level " & cfg.GetSetting("LogLevel")
value = cfg.GetSetting("Colour")
Report "unknown"
cfg.SetSetting "ListenPort", "none"
Report "invalid"
)";

} // namespace

TEST_F(ConfigClass, ScriptHostChangesTheSettingsOnDisk)
{
    testsupport::TempDir work;
    testsupport::WriteFileBytes(work.Join(L"config.vbs"), Script);
    // Counted up before use, so the hosts get 2301 and 2302. With one port for both, the second
    // host would pass on what the first one saved.
    int port = 2300;
    for (bool is64 : ClientBitnesses())
    {
        SCOPED_TRACE(is64 ? "64-bit script host" : "32-bit script host");
        // Has to be read before the run, which overwrites the port on disk. The script must report
        // this value right after loading.
        const std::string before = SettingIn(Settings(), "ListenPort");
        const std::wstring newPort = std::to_wstring(++port);
        const std::wstring exported = work.Join(is64 ? L"exported64.wst" : L"exported32.wst");
        const ProcessResult run = RunProgram(testsupport::QuoteArgument(SystemFolder(is64) + L"\\cscript.exe") +
                                             L" //nologo " + testsupport::QuoteArgument(work.Join(L"config.vbs")) +
                                             L" " + newPort + L" " + testsupport::QuoteArgument(exported));
        EXPECT_EQ(run.exitCode, 0u) << Printable(run);
        // Compared as a complete list, so an extra, missing or reordered line fails too. The last
        // two lines check both the error code and the description that reach the script.
        const std::vector<std::wstring> expected = {
            L"create ok",
            L"load ok",
            L"port " + std::wstring(before.begin(), before.end()),
            L"set ok",
            L"save ok",
            L"export ok",
            L"import ok",
            L"level info",
            L"unknown error 80040201 Unknown setting 'Colour'",
            L"invalid error 80040202 Invalid value 'none' for the setting 'ListenPort'",
        };
        EXPECT_EQ(Lines(run), expected) << Printable(run);
        const std::string saved = Settings();
        EXPECT_EQ(SettingIn(saved, "ListenPort"), Narrow(newPort)) << saved;
        // "debug" was set only after the save and was undone by the import, so it must not appear
        // on disk.
        EXPECT_EQ(SettingIn(saved, "LogLevel"), "info") << saved;
        EXPECT_EQ(SettingIn(testsupport::ContentOf(exported), "ListenPort"), Narrow(newPort));
        // Also keeps the runs apart: a server still alive here could otherwise serve the next
        // client.
        EXPECT_EQ(ServersLeft(30000), "") << "the class's server did not end after its client's last release";
    }
}

TEST_F(ConfigClass, ClientProgramsCallThroughIDispatch)
{
    testsupport::TempDir work;
    int port = 2400;
    for (bool is64 : ClientBitnesses())
    {
        SCOPED_TRACE(is64 ? "64-bit client" : "32-bit client");
        const std::string before = SettingIn(Settings(), "ListenPort");
        const std::wstring newPort = std::to_wstring(++port);
        const std::wstring exported = work.Join(is64 ? L"client64.wst" : L"client32.wst");
        // One good setting followed by an unknown one. The import has to refuse both, which the
        // second reading of the banner shows: it must still be empty and not "imported".
        testsupport::WriteFileBytes(work.Join(L"bad.wst"), "Banner=imported\r\nColour=blue\r\n");
        // Between the calls the object holds no lock: the site's own configuration run completes meanwhile.
        const std::wstring install = L"run:" + testsupport::QuoteArgument(ConfigTool()) + L" -install";
        const std::vector<std::wstring> operations = {
            L"load",
            L"get:ListenPort",
            L"set:ListenPort=" + newPort,
            L"export:" + exported,
            L"set:Banner=before import",
            L"import:" + exported,
            L"get:Banner",
            L"import:" + work.Join(L"bad.wst"),
            L"get:Banner",
            L"get:colour",
            L"set:MaxConnections=-1",
            install,
            L"save",
        };
        std::wstring commandLine = testsupport::QuoteArgument(ClientProgram(is64));
        // Each operation is quoted on its own, because some contain spaces, such as
        // "set:Banner=before import", and have to arrive as one argument.
        for (const std::wstring& operation : operations)
            commandLine += L" " + testsupport::QuoteArgument(operation);
        const ProcessResult run = RunProgram(commandLine);
        EXPECT_EQ(run.exitCode, 0u) << Printable(run);
        const std::vector<std::wstring> expected = {
            L"created",
            L"load ok",
            L"get:ListenPort ok " + std::wstring(before.begin(), before.end()),
            L"set:ListenPort=" + newPort + L" ok",
            L"export:" + exported + L" ok",
            L"set:Banner=before import ok",
            L"import:" + exported + L" ok",
            L"get:Banner ok", // the exported file's empty banner
            L"import:" + work.Join(L"bad.wst") + L" error 0x80040205 Not every setting could be imported from '" +
                work.Join(L"bad.wst") + L"'; no setting was changed",
            L"get:Banner ok",
            L"get:colour error 0x80040201 Unknown setting 'colour'",
            L"set:MaxConnections=-1 error 0x80040202 Invalid value '-1' for the setting 'MaxConnections'",
            install + L" exit 0",
            L"save ok",
        };
        EXPECT_EQ(Lines(run), expected) << Printable(run);
        // The save comes after the configuration tool's own run, so the port on disk has to be the
        // one the object held all that time.
        EXPECT_EQ(SettingIn(Settings(), "ListenPort"), Narrow(newPort)) << Settings();
        EXPECT_EQ(ServersLeft(30000), "") << "the class's server did not end after its client's last release";
    }
}

TEST_F(ConfigClass, RegisteredInBothViewsForAdministratorsAndSystemOnly)
{
    // Decoded keeps the order of the entries and the whole lists are compared, so an additional
    // account, a missing one or swapped entries fail the test.
    const std::vector<std::string> launch = {"owner S-1-5-32-544", "group S-1-5-32-544",
                                             "type 0 flags 0 mask 0xB S-1-5-32-544",
                                             "type 0 flags 0 mask 0xB S-1-5-18"};
    const std::vector<std::string> access = {"owner S-1-5-32-544", "group S-1-5-32-544",
                                             "type 0 flags 0 mask 0x3 S-1-5-32-544",
                                             "type 0 flags 0 mask 0x3 S-1-5-18"};
    // The server entry is a command line and needs quotes, as the site's folder contains spaces.
    // The type library entries further down hold the bare path.
    const std::wstring server = L"\"" + ConfigTool() + L"\"";
    for (REGSAM view : Views)
    {
        SCOPED_TRACE(ViewName(view));
        EXPECT_EQ(TextIn(view, ClassKey + L"\\LocalServer32"), server);
        EXPECT_EQ(TextIn(view, ClassKey, L"AppID"), ClassId);
        EXPECT_EQ(TextIn(view, ProgIdKey + L"\\CLSID"), ClassId);
        EXPECT_EQ(TextIn(view, AppIdOfFileKey, L"AppID"), ClassId);
        DWORD type = 0;
        EXPECT_EQ(Decoded(ValueIn(view, AppIdKey, L"LaunchPermission", type)), launch);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(Decoded(ValueIn(view, AppIdKey, L"AccessPermission", type)), access);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(TextIn(view, LibraryKey + L"\\1.0\\0\\win32"), ConfigTool());
        EXPECT_EQ(TextIn(view, LibraryKey + L"\\1.0\\0\\win64"), ConfigTool());
        EXPECT_EQ(TextIn(view, InterfaceKey + L"\\ProxyStubClsid32"), AutomationMarshaler);
        EXPECT_EQ(TextIn(view, InterfaceKey + L"\\TypeLib"), L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E04}");
    }
    // The interface as the type library in the executable describes it.
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it. Registering it here would alter the
    // very entries that this test and the next one examine.
    ASSERT_EQ(LoadTypeLibEx(ConfigTool().c_str(), REGKIND_NONE, &library), S_OK);
    ITypeInfo* info = nullptr;
    // The same identifier as in InterfaceKey, in binary form; the two have to be changed together.
    const IID interfaceId = {0x5b0e2c71, 0x8d4a, 0x4f3b, {0x9e, 0x61, 0x2a, 0x7c, 0x4d, 0x9f, 0x1e, 0x03}};
    ASSERT_EQ(library->GetTypeInfoOfGuid(interfaceId, &info), S_OK);
    std::vector<std::wstring> names;
    for (const wchar_t* name : {L"Load", L"Save", L"GetSetting", L"SetSetting", L"Import", L"Export"})
    {
        MEMBERID id = 0;
        LPOLESTR text = const_cast<LPOLESTR>(name);
        if (info->GetIDsOfNames(&text, 1, &id) == S_OK)
            names.push_back(name);
    }
    EXPECT_EQ(names.size(), 6u);
    info->Release();
    library->Release();
}

// Last: the suite's site goes.
TEST_F(ConfigClass, NothingRegisteredAfterTheUninstallation)
{
    const UninstallRun removal = RunUninstallEntry(Site);
    ASSERT_EQ(removal.exitCode, ResultFollows) << Printable(removal.process);
    // The exit code merely announces that the result comes separately, so its arrival is checked
    // before the value is used.
    ASSERT_TRUE(removal.resultArrived);
    // The bit 0x2 may be set or not: results 0 and 2 both leave 0 and pass, while 3 leaves 1 and
    // fails.
    EXPECT_EQ(removal.result & ~0x2u, 0u) << std::hex << removal.result;
    for (REGSAM view : Views)
    {
        SCOPED_TRACE(ViewName(view));
        for (const std::wstring& key : {ClassKey, ProgIdKey, AppIdKey, AppIdOfFileKey, LibraryKey, InterfaceKey})
            EXPECT_FALSE(KeyIn(view, key)) << Narrow(key);
    }
    for (bool is64 : ClientBitnesses())
    {
        const ProcessResult run = RunProgram(testsupport::QuoteArgument(ClientProgram(is64)) + L" load");
        EXPECT_EQ(run.exitCode, 2u) << Printable(run);
        // The client must already fail at creating the object: this is its sole line, so the
        // "load" it was given is not attempted.
        EXPECT_EQ(Lines(run), std::vector<std::wstring>{L"create error 0x800401F3"}) << Printable(run);
    }
}
