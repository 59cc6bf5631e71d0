// Test seam for run-time lookups: answers GetProcAddress calls of the code under test by name.
//
//     ProcAddressSeam seam;
//     seam.Answer("IsWow64Process", &FakeIsWow64Process);   // any module
//     seam.AnswerMissing("RegOpenKeyTransactedW");          // as if not exported (ERROR_PROC_NOT_FOUND)
//
// Names not registered, and lookups by ordinal, pass through to the real GetProcAddress.
// One seam may be active at a time.
#pragma once

#include "testsupport/ImportSeam.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class ProcAddressSeam
{
public:
    // module null = the test executable's imports are patched.
    explicit ProcAddressSeam(HMODULE module = nullptr);
    ~ProcAddressSeam();
    ProcAddressSeam(const ProcAddressSeam&) = delete;
    ProcAddressSeam& operator=(const ProcAddressSeam&) = delete;

    template <class Fn> void Answer(const char* functionName, Fn replacement)
    {
        AnswerRaw(functionName, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(replacement)));
    }
    void AnswerMissing(const char* functionName);

    // Every name looked up while the seam was active, in order (ordinal lookups appear as "#<n>").
    const std::vector<std::string>& Lookups() const { return lookups_; }

    // The real GetProcAddress, for replacements that need to call through.
    FARPROC RealGetProcAddress(HMODULE module, const char* name) const;

private:
    void AnswerRaw(const char* functionName, FARPROC replacement);
    static FARPROC WINAPI Intercept(HMODULE module, LPCSTR name);

    struct Answered
    {
        FARPROC replacement; // null = report the function as missing
    };
    std::map<std::string, Answered> answers_;
    std::vector<std::string> lookups_;
    ImportHook<FARPROC(WINAPI*)(HMODULE, LPCSTR)> hook_;
};

} // namespace testsupport
