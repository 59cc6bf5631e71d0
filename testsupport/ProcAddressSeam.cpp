/*
 * Hooks GetProcAddress through a static function, which finds the live seam in a file-level
 * pointer because the API passes no context. Each lookup is logged first, then answered from the
 * registered names or handed to the real function.
 */
#include "testsupport/ProcAddressSeam.h"

#include <stdexcept>

namespace testsupport {

namespace {

ProcAddressSeam* activeSeam = nullptr;

// Runs while hook_'s arguments are evaluated, so a second seam throws before it patches anything.
const char* RequireNoActiveSeam(const char* functionName)
{
    if (activeSeam)
        throw std::logic_error("ProcAddressSeam: another seam is already active");
    return functionName;
}

} // namespace

ProcAddressSeam::ProcAddressSeam(HMODULE module)
    : hook_(RequireNoActiveSeam("GetProcAddress"), &ProcAddressSeam::Intercept, nullptr, module)
{
    activeSeam = this;
}

ProcAddressSeam::~ProcAddressSeam()
{
    activeSeam = nullptr;
}

void ProcAddressSeam::AnswerRaw(const char* functionName, FARPROC replacement)
{
    answers_[functionName] = Answered{replacement};
}

void ProcAddressSeam::AnswerMissing(const char* functionName)
{
    answers_[functionName] = Answered{nullptr};
}

FARPROC ProcAddressSeam::RealGetProcAddress(HMODULE module, const char* name) const
{
    return hook_.Original()(module, name);
}

FARPROC WINAPI ProcAddressSeam::Intercept(HMODULE module, LPCSTR name)
{
    ProcAddressSeam* seam = activeSeam;
    // An ordinal is a small number in place of a pointer and must not be read as text; 12 is
    // logged as "#12".
    if (IS_INTRESOURCE(name))
    {
        seam->lookups_.push_back("#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)));
        return seam->RealGetProcAddress(module, name);
    }
    seam->lookups_.push_back(name);
    auto it = seam->answers_.find(name);
    if (it == seam->answers_.end())
        return seam->RealGetProcAddress(module, name);
    // A registered null, unlike an unregistered name, never reaches the real function.
    if (!it->second.replacement)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return it->second.replacement;
}

} // namespace testsupport
