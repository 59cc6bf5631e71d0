#pragma once
// A run's log file for administrators and deployment tools: what the run printed, with the time, the command
// line, the Windows version and how the run ended. One file a run in LogFolder (under the common
// application-data folder, which only Administrators and SYSTEM may change), named
// "<site> <program> <yyyymmdd-hhmmss> <pid>.log"; beyond MaxLogFiles the oldest go. A log that cannot be
// written changes nothing else: the run and its console output are the same without it.
#include <windows.h>

#include <string>
#include <string_view>

namespace RunLogText {
// Below the common application-data folder; the first part is made as secure as the second.
inline constexpr std::wstring_view ProductFolder = L"Tandrel";
inline constexpr std::wstring_view LogsFolder = L"Logs";
inline constexpr std::wstring_view Extension = L".log";
inline constexpr std::wstring_view Started = L"Started: ";
inline constexpr std::wstring_view Program = L"Program: ";
inline constexpr std::wstring_view CommandLine = L"Command line: ";
inline constexpr std::wstring_view Windows = L"Windows: ";
inline constexpr std::wstring_view ProcessId = L"Process id: ";
inline constexpr std::wstring_view Ended = L"Ended: ";
inline constexpr std::wstring_view ExitCode = L"Exit code: ";
inline constexpr std::wstring_view Result = L"Result: 0x";
} // namespace RunLogText

inline constexpr size_t MaxLogFiles = 30;

// The program part of the file names.
inline constexpr std::wstring_view InstallerLogName = L"installer";
inline constexpr std::wstring_view UninstallerLogName = L"uninstaller";

// The folder of the log files: <common application data>\Tandrel\Logs. Empty when it is not known.
std::wstring LogFolder();

// Starts the log of this run of program (its file name without ".exe"): from now on what is printed is
// copied. The file is made once the site is known (given here or by RunLogSite); until then the lines wait
// in memory. While a log is open, later calls change nothing.
void StartRunLog(std::wstring_view program, std::wstring_view site = {});

// The site the run works on, which names the file.
void RunLogSite(std::wstring_view site);

// Ends the log with the run's exit code (and, for the uninstaller's working copy, its result) and closes it;
// a log never given a site gets the product name in its place.
void EndRunLog(DWORD exitCode);
void EndRunLogWithResult(DWORD result);
