/*
 * Supplies the fixed wording with which failure messages name a Windows call, plus two helpers
 * that build the start of such a message. The constants are plain wide strings and call nothing
 * themselves; as inline constexpr they can be included everywhere without duplicate definitions. A
 * caller picks the name of the call that failed, may add the object with CallNameFor, and puts
 * FailedCallText in front of the reason. The reason must come from wherever that call reports it,
 * which differs between the groups below.
 */
#pragma once
// The names of the calls that failure texts name, written "Name()" (SystemError, the wrappers' records, the
// "Name() failed: ..." texts). A name is written without the W suffix of its wide form; the W forms below are
// the names that the failure texts of a few components have always printed, each beside the one that prints it.
#include <string>
#include <string_view>

// "Name() failed: ", which precedes what went wrong.
inline std::wstring FailedCallText(std::wstring_view callName)
{
    // OpenServiceCall gives "OpenService() failed: ", ending in a space so that the reason can
    // follow directly. Building the string allocates and may change the last error, so read
    // GetLastError() first.
    return std::wstring(callName) + L" failed: ";
}

// "Name() for <object>": a call named together with what it failed on.
inline std::wstring CallNameFor(std::wstring_view callName, std::wstring_view object)
{
    // The result can serve as the name in FailedCallText: DeleteFileCall with C:\a.txt becomes
    // "DeleteFile() for C:\a.txt failed: ". The views are copied into strings because a view
    // cannot be joined with operator+ here.
    return std::wstring(callName) + L" for " + std::wstring(object);
}

// Console output and text conversion.
inline constexpr wchar_t WriteConsoleCall[] = L"WriteConsole()";
inline constexpr wchar_t WriteFileCall[] = L"WriteFile()";
// Both conversion calls return 0 on failure, with the reason in the last error.
inline constexpr wchar_t WideCharToMultiByteCall[] = L"WideCharToMultiByte()";
inline constexpr wchar_t MultiByteToWideCharCall[] = L"MultiByteToWideChar()";

// Files, folders and volumes.
inline constexpr wchar_t CreateFileCall[] = L"CreateFile()";
inline constexpr wchar_t FlushFileBuffersCall[] = L"FlushFileBuffers()";
inline constexpr wchar_t CopyFileCall[] = L"CopyFile()";
inline constexpr wchar_t CopyFileWCall[] = L"CopyFileW()"; // CFileCopy
inline constexpr wchar_t DeleteFileCall[] = L"DeleteFile()";
inline constexpr wchar_t DeleteFileWCall[] = L"DeleteFileW()"; // CFileRemove
// With MOVEFILE_DELAY_UNTIL_REBOOT, success only means that the move was queued; what happens at
// restart is not reported through this call.
inline constexpr wchar_t MoveFileExCall[] = L"MoveFileEx()";
inline constexpr wchar_t MoveFileExWCall[] = L"MoveFileExW()"; // CFileRemove, CPathMove
// A folder that already exists makes this call fail with ERROR_ALREADY_EXISTS, so code that
// accepts one must test for that before composing a failure text.
inline constexpr wchar_t CreateDirectoryCall[] = L"CreateDirectory()";
// Fails on a folder that still has contents, so those must be deleted first.
inline constexpr wchar_t RemoveDirectoryCall[] = L"RemoveDirectory()";
// Returns a length: 0 is a failure, while a value larger than the buffer is the size needed.
inline constexpr wchar_t GetFullPathNameWCall[] = L"GetFullPathNameW()"; // CPathMakeAbs, VolumeRootOf
inline constexpr wchar_t GetVolumePathNameWCall[] = L"GetVolumePathNameW()"; // VolumeRootOf
inline constexpr wchar_t GetVolumeInformationWCall[] = L"GetVolumeInformationW()"; // VolumeFlagsOf
inline constexpr wchar_t GetTempFileNameCall[] = L"GetTempFileName()";
inline constexpr wchar_t GetSystemDirectoryCall[] = L"GetSystemDirectory()";
inline constexpr wchar_t GetSystemWow64DirectoryCall[] = L"GetSystemWow64Directory()";
// A path too long for the buffer is cut and the buffer size returned, so 0 is not the only result
// to check.
inline constexpr wchar_t GetModuleFileNameCall[] = L"GetModuleFileName()";
inline constexpr wchar_t SHGetSpecialFolderPathCall[] = L"SHGetSpecialFolderPath()";
inline constexpr wchar_t GetFileVersionInfoSizeCall[] = L"GetFileVersionInfoSize()";
inline constexpr wchar_t GetFileVersionInfoCall[] = L"GetFileVersionInfo()";
inline constexpr wchar_t VerQueryValueCall[] = L"VerQueryValue()";

// Registry. The W forms are those the registry wrappers (CReg and the classes built on it) print.
inline constexpr wchar_t RegOpenKeyExCall[] = L"RegOpenKeyEx()";
// The Reg functions return their error code as the result. A text with one of these names must use
// that value, since GetLastError() may hold an unrelated one.
inline constexpr wchar_t RegOpenKeyExWCall[] = L"RegOpenKeyExW()";
inline constexpr wchar_t RegOpenKeyTransactedWCall[] = L"RegOpenKeyTransactedW()";
inline constexpr wchar_t RegCreateKeyExCall[] = L"RegCreateKeyEx()";
inline constexpr wchar_t RegCreateKeyExWCall[] = L"RegCreateKeyExW()";
inline constexpr wchar_t RegQueryValueExWCall[] = L"RegQueryValueExW()";
// The second query of a value, the one that reads its data.
inline constexpr wchar_t RegQueryKeyExCall[] = L"RegQueryKeyEx()";
inline constexpr wchar_t RegQueryInfoKeyWCall[] = L"RegQueryInfoKeyW()";
// ERROR_NO_MORE_ITEMS is the normal end of an enumeration, not a reason to print this name.
inline constexpr wchar_t RegEnumKeyExWCall[] = L"RegEnumKeyExW()";
inline constexpr wchar_t RegSetValueExCall[] = L"RegSetValueEx()";
inline constexpr wchar_t RegSetValueExWCall[] = L"RegSetValueExW()";
inline constexpr wchar_t RegDeleteValueCall[] = L"RegDeleteValue()";
inline constexpr wchar_t RegDeleteValueWCall[] = L"RegDeleteValueW()";
// Refuses a key that still has subkeys; RegDeleteTree removes those as well.
inline constexpr wchar_t RegDeleteKeyCall[] = L"RegDeleteKey()";
inline constexpr wchar_t RegDeleteTreeCall[] = L"RegDeleteTree()";
inline constexpr wchar_t RegFlushKeyCall[] = L"RegFlushKey()";
inline constexpr wchar_t RegGetKeySecurityCall[] = L"RegGetKeySecurity()";
inline constexpr wchar_t RegSetKeySecurityCall[] = L"RegSetKeySecurity()";
inline constexpr wchar_t SHCopyKeyCall[] = L"SHCopyKey()";
// Not a Reg function: it returns 0 on failure and leaves the reason in the last error.
inline constexpr wchar_t ExpandEnvironmentStringsWCall[] = L"ExpandEnvironmentStringsW()"; // CRegRead

// Services.
inline constexpr wchar_t OpenSCManagerCall[] = L"OpenSCManager()";
inline constexpr wchar_t OpenServiceCall[] = L"OpenService()";
inline constexpr wchar_t QueryServiceStatusCall[] = L"QueryServiceStatus()";
inline constexpr wchar_t QueryServiceConfigCall[] = L"QueryServiceConfig()";
// Success means that the service was started, not that it has reached the running state.
// ERROR_SERVICE_ALREADY_RUNNING is reported as a failure.
inline constexpr wchar_t StartServiceCall[] = L"StartService()";
// A successful stop request may leave the service still stopping; QueryServiceStatus tells when it
// has ended.
inline constexpr wchar_t ControlServiceCall[] = L"ControlService()";
inline constexpr wchar_t CreateServiceCall[] = L"CreateService()";
inline constexpr wchar_t ChangeServiceConfigCall[] = L"ChangeServiceConfig()";
// Only marks the service for deletion; it disappears once it has stopped and its open handles are
// closed.
inline constexpr wchar_t DeleteServiceCall[] = L"DeleteService()";
inline constexpr wchar_t StartServiceCtrlDispatcherCall[] = L"StartServiceCtrlDispatcher()";

// Processes, named objects, waits and transactions.
inline constexpr wchar_t CreateProcessCall[] = L"CreateProcess()";
inline constexpr wchar_t CreateProcessWCall[] = L"CreateProcessW()"; // RunProcess
// Signals failure with INVALID_HANDLE_VALUE, not with null.
inline constexpr wchar_t CreateToolhelp32SnapshotCall[] = L"CreateToolhelp32Snapshot()";
inline constexpr wchar_t DuplicateHandleCall[] = L"DuplicateHandle()";
// An existing mutex still yields a valid handle, with ERROR_ALREADY_EXISTS as last error, so the
// handle decides whether the call failed.
inline constexpr wchar_t CreateMutexCall[] = L"CreateMutex()";
inline constexpr wchar_t CreateMutexWCall[] = L"CreateMutexW()"; // CMutexCreate
inline constexpr wchar_t ReleaseMutexCall[] = L"ReleaseMutex()";
inline constexpr wchar_t CreateEventCall[] = L"CreateEvent()";
inline constexpr wchar_t CreateEventWCall[] = L"CreateEventW()"; // ResultChannel
// Returns null on failure, unlike CreateFile, which returns INVALID_HANDLE_VALUE.
inline constexpr wchar_t CreateFileMappingCall[] = L"CreateFileMapping()";
inline constexpr wchar_t MapViewOfFileCall[] = L"MapViewOfFile()";
// Only WAIT_FAILED is a failure of the call with a last error; a timeout or an abandoned mutex is
// a result of the wait.
inline constexpr wchar_t WaitForSingleObjectExCall[] = L"WaitForSingleObjectEx()";
inline constexpr wchar_t WaitForMultipleObjectsCall[] = L"WaitForMultipleObjects()";
inline constexpr wchar_t CreateBoundaryDescriptorCall[] = L"CreateBoundaryDescriptor()";
inline constexpr wchar_t AddSIDToBoundaryDescriptorCall[] = L"AddSIDToBoundaryDescriptor()";
inline constexpr wchar_t CreatePrivateNamespaceCall[] = L"CreatePrivateNamespace()";
inline constexpr wchar_t OpenPrivateNamespaceCall[] = L"OpenPrivateNamespace()";
inline constexpr wchar_t CreateTransactionCall[] = L"CreateTransaction()";
// Registry changes made through transacted keys take effect here, so a failure at this point
// concerns all of them.
inline constexpr wchar_t CommitTransactionCall[] = L"CommitTransaction()";
// Needs the shutdown privilege enabled in the token. Success means that the shutdown has begun,
// not that it will complete.
inline constexpr wchar_t ExitWindowsExCall[] = L"ExitWindowsEx()";

// Security: SIDs, tokens, access lists and descriptors.
inline constexpr wchar_t AllocateAndInitializeSidCall[] = L"AllocateAndInitializeSid()";
inline constexpr wchar_t CopySidCall[] = L"CopySid()";
inline constexpr wchar_t OpenProcessTokenCall[] = L"OpenProcessToken()";
inline constexpr wchar_t LookupPrivilegeValueCall[] = L"LookupPrivilegeValue()";
inline constexpr wchar_t GetTokenInformationCall[] = L"GetTokenInformation()";
// The size query and the read of ReadTokenInformation.
inline constexpr wchar_t GetTokenInformationFirstCall[] = L"GetTokenInformation(first)";
// Both steps call the same function, so the word in brackets shows which one failed. The size
// query is expected to fail with ERROR_INSUFFICIENT_BUFFER.
inline constexpr wchar_t GetTokenInformationSecondCall[] = L"GetTokenInformation(second)";
// Returns its error code directly, as do the GetSecurityInfo and NamedSecurityInfo calls below;
// the descriptor functions between them use the last error.
inline constexpr wchar_t SetEntriesInAclCall[] = L"SetEntriesInAcl()";
inline constexpr wchar_t GetExplicitEntriesFromAclCall[] = L"GetExplicitEntriesFromAcl()";
inline constexpr wchar_t InitializeSecurityDescriptorCall[] = L"InitializeSecurityDescriptor()";
inline constexpr wchar_t SetSecurityDescriptorDaclCall[] = L"SetSecurityDescriptorDacl()";
inline constexpr wchar_t SetSecurityDescriptorControlCall[] = L"SetSecurityDescriptorControl()";
inline constexpr wchar_t GetSecurityDescriptorControlCall[] = L"GetSecurityDescriptorControl()";
inline constexpr wchar_t GetSecurityInfoCall[] = L"GetSecurityInfo()";
inline constexpr wchar_t GetNamedSecurityInfoCall[] = L"GetNamedSecurityInfo()";
inline constexpr wchar_t GetNamedSecurityInfoWCall[] = L"GetNamedSecurityInfoW()"; // SecureInstallDir
inline constexpr wchar_t SetNamedSecurityInfoCall[] = L"SetNamedSecurityInfo()";
inline constexpr wchar_t SetNamedSecurityInfoWCall[] = L"SetNamedSecurityInfoW()"; // SecureInstallDir's DACL
inline constexpr wchar_t ConvertStringSecurityDescriptorToSecurityDescriptorCall[] =
    L"ConvertStringSecurityDescriptorToSecurityDescriptor()";

// Cryptography.
inline constexpr wchar_t CryptAcquireContextCall[] = L"CryptAcquireContext()";
inline constexpr wchar_t CryptCreateHashCall[] = L"CryptCreateHash()";
inline constexpr wchar_t CryptHashDataCall[] = L"CryptHashData()";
inline constexpr wchar_t CryptGetHashParamCall[] = L"CryptGetHashParam()";
inline constexpr wchar_t CryptGenKeyCall[] = L"CryptGenKey()";
inline constexpr wchar_t CryptExportKeyCall[] = L"CryptExportKey()";
inline constexpr wchar_t CryptBinaryToStringCall[] = L"CryptBinaryToString()";
inline constexpr wchar_t CryptStringToBinaryCall[] = L"CryptStringToBinary()";

// The local security authority.
inline constexpr wchar_t LsaConnectUntrustedCall[] = L"LsaConnectUntrusted()";
// The Lsa calls return an NTSTATUS, which LsaNtStatusToWinError turns into a Win32 code.
inline constexpr wchar_t LsaLookupAuthenticationPackageCall[] = L"LsaLookupAuthenticationPackage()";
// Has two results to check: its return value and the separate status from the package.
inline constexpr wchar_t LsaCallAuthenticationPackageCall[] = L"LsaCallAuthenticationPackage()";

// Modules and resources.
inline constexpr wchar_t LoadLibraryWCall[] = L"LoadLibraryW()"; // CallDllServerEntry
inline constexpr wchar_t GetProcAddressCall[] = L"GetProcAddress()";
inline constexpr wchar_t FindResourceWCall[] = L"FindResourceW()"; // LoadResourceData
inline constexpr wchar_t LoadResourceCall[] = L"LoadResource()";
inline constexpr wchar_t LockResourceCall[] = L"LockResource()";
inline constexpr wchar_t SizeofResourceCall[] = L"SizeofResource()";

// COM and windows.
inline constexpr wchar_t CoInitializeExCall[] = L"CoInitializeEx()";
// The Co calls and LoadTypeLibEx return an HRESULT, which is itself the reason.
inline constexpr wchar_t CoInitializeSecurityCall[] = L"CoInitializeSecurity()";
inline constexpr wchar_t CoRegisterClassObjectCall[] = L"CoRegisterClassObject()";
inline constexpr wchar_t LoadTypeLibExCall[] = L"LoadTypeLibEx()";
// Returns -1 on failure; other values normally come from the dialog's own EndDialog.
inline constexpr wchar_t DialogBoxParamCall[] = L"DialogBoxParam()";
