// Sets an environment variable of this process (inherited by the programs it starts) for a scope.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class ScopedVariable
{
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
        had_ = needed > 0;
        if (had_)
        {
            std::vector<wchar_t> buffer(needed);
            old_.assign(buffer.data(), GetEnvironmentVariableW(name, buffer.data(), needed));
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

} // namespace testsupport
