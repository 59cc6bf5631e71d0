/*
 * Builds the display text of a Windows error code. WindowsErrorText asks the system first, falls
 * back to the built-in texts and puts the number in front. The system lookup tries the code as
 * given, then as an NT status converted to a Windows error.
 */
#include "foundation/WindowsErrorText.h"
#include "foundation/BuiltInErrorTexts.h"
#include "foundation/HexText.h"
#include <ntsecapi.h>
#include <cwchar>

namespace {

constexpr DWORD NeutralSystemDefaultLanguage = 0x0800;
constexpr DWORD MessageNotFound = 317; // ERROR_MR_MID_NOT_FOUND

// Restores the thread's last error when it goes out of scope.
class LastErrorKeeper
{
public:
    LastErrorKeeper() : m_saved(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(m_saved); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD m_saved;
};

// Frees a buffer that FormatMessageW allocated. Its own class: foundation lies below winsys's UniqueAny.
class LocalBuffer
{
public:
    LocalBuffer() = default;
    ~LocalBuffer()
    {
        if (m_buffer)
            LocalFree(m_buffer);
    }
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;

    wchar_t** Receiver() { return &m_buffer; }
    const wchar_t* Get() const { return m_buffer; }

private:
    wchar_t* m_buffer = nullptr;
};

bool FormatSystemMessage(DWORD code, std::wstring& text)
{
    LocalBuffer buffer;
    // No arguments are passed for inserts, so placeholders such as %1 must be left as they are.
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // With an allocated buffer the call stores a pointer through this parameter, hence the cast of
    // the pointer's address.
    DWORD length = FormatMessageW(flags, nullptr, code, NeutralSystemDefaultLanguage,
                                  reinterpret_cast<wchar_t*>(buffer.Receiver()), 0, nullptr);
    if (length == 0 || !buffer.Get())
        return false;
    text.assign(buffer.Get(), length);
    return true;
}

} // namespace

std::wstring ErrorNumberText(DWORD code)
{
    // 99999 stays decimal, while 100000 becomes 0x000186A0.
    if (code <= 99999)
        return std::to_wstring(code);
    return HexCode32(code);
}

std::wstring SystemErrorText(DWORD code)
{
    // Must precede the first call that can change the last error, since the constructor captures
    // it.
    LastErrorKeeper lastError;
    std::wstring text;
    if (!FormatSystemMessage(code, text))
    {
        const DWORD converted = LsaNtStatusToWinError(static_cast<NTSTATUS>(code));
        // A status without a counterpart converts to this code, whose own message would mislead.
        // By contrast, 0xC0000022 converts to 5, access denied.
        if (converted == MessageNotFound || !FormatSystemMessage(converted, text))
            text.clear();
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

std::wstring WindowsErrorText(DWORD code)
{
    std::wstring text = SystemErrorText(code);
    if (text.empty())
        text = BuiltInErrorText(code);
    std::wstring result = L"Windows error " + ErrorNumberText(code);
    if (text.empty())
        return result + L".";
    return result + L": " + text;
}
