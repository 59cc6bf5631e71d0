/*
 * Gives the numbers a run can end with and the bits that collect its warnings. The failure policy
 * carries an exit code out of the run inside a thrown SilentExit and ors the warning bits into the
 * installer state. Aborting warnings take the range above 900, clear of the fixed codes, which end
 * at 300.
 */
#pragma once
// Exit codes of the installer and the warning bits of a successful run.
#include <windows.h>

namespace ExitCode {
constexpr DWORD Success = 0;
constexpr DWORD TargetDirIsFile = 101;
constexpr DWORD TargetDirNotCreated = 102;
constexpr DWORD TargetDirNotEmpty = 103;
constexpr DWORD TargetFileExists = 104;
constexpr DWORD ShortcutFailed = 105;
constexpr DWORD RegistryKeyFailed = 106;
constexpr DWORD UninstallExistingFailed = 107;
constexpr DWORD SecureInstallDirFailed = 108;
constexpr DWORD TargetFileWriteFailed = 109;
constexpr DWORD ServiceRegistrationFailed = 110;
constexpr DWORD ServerRegistrationFailed = 111;
constexpr DWORD FileAssociationFailed = 112;
constexpr DWORD UninstallerRegistrationFailed = 113;
constexpr DWORD AutoRunFailed = 114;
constexpr DWORD AuthPackageSetupFailed = 115;
constexpr DWORD RenameExistingDirRejected = 116;
constexpr DWORD KeypairGenerationFailed = 120;
constexpr DWORD ConfigurationSaveFailed = 121;
constexpr DWORD UnsupportedWindowsVersion = 130;
constexpr DWORD InsufficientPrivileges = 131;
constexpr DWORD EulaNotAccepted = 140;
constexpr DWORD TerminatedByException = 150;
constexpr DWORD HelpShown = 200;
constexpr DWORD ReturnCodeHelpShown = 201;
constexpr DWORD UsageError = 210;
constexpr DWORD UserAborted = 220;
constexpr DWORD RestartRequired = 300;
// A warning with bit b that aborts ends the run with AbortedOnWarningBase + b.
constexpr DWORD AbortedOnWarningBase = 900;
} // namespace ExitCode

namespace WarningBit {
// Each constant must stay a single bit that fits the BYTE abortOnWarningMask: 1 and 8 combine to 9
// and can still be told apart, and an abort on 8 ends with 908.
constexpr DWORD ForcedContinue = 1;
constexpr DWORD ConfigurationNotImported = 4;
constexpr DWORD ServiceNotStarted = 8;
constexpr DWORD RestartRecommended = 16;
constexpr DWORD ReservedWarning = 32;
} // namespace WarningBit
