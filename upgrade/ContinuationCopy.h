#pragma once
// The installer that the continuation after a restart starts: a copy of the running installer in a new
// folder under the common application-data folder that only Administrators and LocalSystem can change and
// the installer's account can read and run (the Run value starts it in that account's unelevated shell,
// which asks for elevation). Wherever the installer was first started from, nobody else can replace it.
#include <string>
#include <string_view>

namespace ContinuationCopyText {
// The copy's folder: this prefix and 8 random hexadecimal digits; the copy in it is CopyFileName.
inline constexpr std::wstring_view FolderPrefix = L"Tandrel-Continuation-";
inline constexpr std::wstring_view CopyFileName = L"TnSshServer-Inst.exe";
inline constexpr std::wstring_view CopyFailed =
    L"Copying the installer for the continuation after the restart failed: ";
} // namespace ContinuationCopyText

// Whether installerPath is a continuation copy: CopyFileName in a FolderPrefix folder directly under the
// common application-data folder.
bool IsContinuationCopy(std::wstring_view installerPath);

class ContinuationCopy
{
public:
    // A run that is itself a continuation reuses its own file; any other makes a new copy of
    // runningInstaller. The folders above the copy are judged as the installation folder's are: one that
    // another account may change refuses the copy. When there is no copy, Path() is empty and a line says why.
    explicit ContinuationCopy(const std::wstring& runningInstaller);
    // A new copy that was not kept is removed again.
    ~ContinuationCopy();
    ContinuationCopy(const ContinuationCopy&) = delete;
    ContinuationCopy& operator=(const ContinuationCopy&) = delete;

    const std::wstring& Path() const { return path_; }
    // The continuation is registered: the copy stays until the continuation run ends, a reused one is no
    // longer deleted at the next restart.
    void Keep();

private:
    std::wstring path_;
    std::wstring folder_;
    bool reused_ = false;
    bool kept_ = false;
};

// In a run started from a continuation copy: schedules the copy and then its folder for deletion at the next
// restart (a running program cannot delete itself). Nothing in any other run.
void ScheduleContinuationCopyRemoval();
