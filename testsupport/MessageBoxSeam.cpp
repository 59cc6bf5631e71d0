/*
 * Answers the module's message boxes from a queue and keeps a record of each call. The hooks lead
 * to static functions, which reach the one active MessageBoxSeam through activeSeam; both pass
 * their call, as wide text, to Answer.
 */
#include "testsupport/MessageBoxSeam.h"

#include <stdexcept>

namespace testsupport {

namespace {

MessageBoxSeam* activeSeam = nullptr;

std::wstring FromAnsi(LPCSTR text)
{
    if (!text || !*text)
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    // A source length of -1 makes the count include the terminator: "Yes" gives 4 and is cut to 3.
    wide.resize(static_cast<size_t>(length > 0 ? length - 1 : 0));
    return wide;
}

// The hook of one function, or nothing when the module does not import it.
template <class Fn> void HookIfImported(std::optional<ImportHook<Fn>>& hook, const char* name, Fn replacement)
{
    try
    {
        hook.emplace(name, replacement);
    }
    catch (const ImportNotFound&)
    {}
}

} // namespace

MessageBoxSeam::MessageBoxSeam(int answerWhenQueueEmpty) : answerWhenQueueEmpty_(answerWhenQueueEmpty)
{
    if (activeSeam)
        throw std::logic_error("MessageBoxSeam: another seam is already active");
    HookIfImported(wideHook_, "MessageBoxW", &MessageBoxSeam::Intercept);
    HookIfImported(ansiHook_, "MessageBoxA", &MessageBoxSeam::InterceptAnsi);
    // One hook is enough. When this throws, activeSeam is still unset and another seam can be
    // created.
    if (!wideHook_ && !ansiHook_)
        throw ImportNotFound("MessageBoxSeam: neither MessageBoxW nor MessageBoxA is imported by the module");
    activeSeam = this;
}

MessageBoxSeam::~MessageBoxSeam()
{
    activeSeam = nullptr;
}

int MessageBoxSeam::Answer(Call call)
{
    // Queued answers are used up in order; the record holds the answer really given.
    call.answer = answerWhenQueueEmpty_;
    if (!answers_.empty())
    {
        call.answer = answers_.front();
        answers_.pop_front();
    }
    calls_.push_back(call);
    return call.answer;
}

int WINAPI MessageBoxSeam::Intercept(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
{
    // Null texts are recorded as empty strings.
    return activeSeam->Answer(Call{owner, text ? text : L"", caption ? caption : L"", flags, 0, false});
}

int WINAPI MessageBoxSeam::InterceptAnsi(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    return activeSeam->Answer(Call{owner, FromAnsi(text), FromAnsi(caption), flags, 0, true});
}

} // namespace testsupport
