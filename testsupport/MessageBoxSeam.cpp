#include "testsupport/MessageBoxSeam.h"

#include <stdexcept>

namespace testsupport {

namespace {

MessageBoxSeam* activeSeam = nullptr;

const char* RequireNoActiveSeam(const char* functionName)
{
    if (activeSeam)
        throw std::logic_error("MessageBoxSeam: another seam is already active");
    return functionName;
}

}  // namespace

MessageBoxSeam::MessageBoxSeam(int answerWhenQueueEmpty)
    : answerWhenQueueEmpty_(answerWhenQueueEmpty),
      hook_(RequireNoActiveSeam("MessageBoxW"), &MessageBoxSeam::Intercept)
{
    activeSeam = this;
}

MessageBoxSeam::~MessageBoxSeam()
{
    activeSeam = nullptr;
}

int WINAPI MessageBoxSeam::Intercept(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
{
    MessageBoxSeam* seam = activeSeam;
    int answer = seam->answerWhenQueueEmpty_;
    if (!seam->answers_.empty()) {
        answer = seam->answers_.front();
        seam->answers_.pop_front();
    }
    seam->calls_.push_back(Call{owner, text ? text : L"", caption ? caption : L"", flags, answer});
    return answer;
}

}  // namespace testsupport
