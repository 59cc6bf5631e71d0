// Test seam for MessageBoxW (and MessageBoxA, where the module imports it): records every box the code
// under test shows and answers it from a queue.
//
//     MessageBoxSeam boxes;                 // unanswered boxes get MessageBoxSeam::DefaultAnswer (IDNO)
//     boxes.QueueAnswer(IDYES);             // the first box is answered Yes
//     ... code under test ...
//     EXPECT_EQ(boxes.Calls().at(0).text, L"...");
#pragma once

#include "testsupport/ImportSeam.h"

#include <windows.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class MessageBoxSeam
{
public:
    // Answer given once the queue is empty: No, as a user (or a machine without a display) would.
    static constexpr int DefaultAnswer = IDNO;

    struct Call
    {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT flags;
        int answer;
        bool ansi; // shown with MessageBoxA (texts converted from the ANSI code page)
    };

    // Throws ImportNotFound when the module imports neither MessageBoxW nor MessageBoxA.
    explicit MessageBoxSeam(int answerWhenQueueEmpty = DefaultAnswer);
    ~MessageBoxSeam();
    MessageBoxSeam(const MessageBoxSeam&) = delete;
    MessageBoxSeam& operator=(const MessageBoxSeam&) = delete;

    void QueueAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<Call>& Calls() const { return calls_; }

private:
    static int WINAPI Intercept(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags);
    static int WINAPI InterceptAnsi(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);
    int Answer(Call call);

    int answerWhenQueueEmpty_;
    std::deque<int> answers_;
    std::vector<Call> calls_;
    std::optional<ImportHook<decltype(&::MessageBoxW)>> wideHook_;
    std::optional<ImportHook<decltype(&::MessageBoxA)>> ansiHook_;
};

} // namespace testsupport
