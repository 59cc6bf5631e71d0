// Test helpers for access control: Wine accepts security descriptors without keeping them, so the tests
// capture what the code hands to Windows, decode it, and answer the reads with the descriptors a case needs.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/ImportSeam.h"

// Turns ACLs and security descriptors into plain values that a test can compare, and captures
// console output. CapturedDescriptor holds the raw bytes; its Dacl() passes the ACL to DecodeAcl,
// which makes one DecodedAce per entry and uses SidText for the account. ConsoleCapture works
// apart from these: it hooks WriteFile while it lives and keeps what goes to standard output,
// which Text() and Lines() decode.
struct DecodedAce
{
    std::wstring sid;
    DWORD mask;
    BYTE flags;
    BYTE type;
    bool operator==(const DecodedAce& o) const
    {
        return sid == o.sid && mask == o.mask && flags == o.flags && type == o.type;
    }
};

// A null or unconvertible SID gives a marker text, so a comparison fails visibly. The converted
// string is copied before LocalFree releases it.
inline std::wstring SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return L"(invalid)";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// Keeps ACL order, which matters because Windows evaluates entries in sequence. A null ACL gives
// an empty list, just as an ACL without entries does.
inline std::vector<DecodedAce> DecodeAcl(PACL acl)
{
    std::vector<DecodedAce> aces;
    if (!acl)
        return aces;
    for (DWORD i = 0; i < acl->AceCount; ++i)
    {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw))
            break;
        auto* header = static_cast<ACE_HEADER*>(raw);
        // Allow and deny entries share this layout, so one cast reads both; the header's type
        // tells them apart.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        aces.push_back({SidText(&allowed->SidStart), allowed->Mask, header->AceFlags, header->AceType});
    }
    return aces;
}

// A self-relative copy of a descriptor, decoded.
struct CapturedDescriptor
{
    std::vector<BYTE> bytes;

    // An invalid descriptor leaves bytes empty. Otherwise the first MakeSelfRelativeSD call only
    // asks for the size and the second fills the buffer.
    static CapturedDescriptor Of(PSECURITY_DESCRIPTOR descriptor)
    {
        CapturedDescriptor captured;
        DWORD size = 0;
        if (IsValidSecurityDescriptor(descriptor) && GetSecurityDescriptorLength(descriptor))
        {
            MakeSelfRelativeSD(descriptor, nullptr, &size);
            captured.bytes.resize(size);
            if (!MakeSelfRelativeSD(descriptor, captured.bytes.data(), &size))
            {
                // Already self-relative.
                size = GetSecurityDescriptorLength(descriptor);
                captured.bytes.assign(static_cast<BYTE*>(descriptor), static_cast<BYTE*>(descriptor) + size);
            }
        }
        return captured;
    }

    SECURITY_DESCRIPTOR_CONTROL Control() const
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(const_cast<BYTE*>(bytes.data()), &control, &revision);
        return control;
    }
    std::vector<DecodedAce> Dacl() const
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(const_cast<BYTE*>(bytes.data()), &present, &dacl, &defaulted);
        // An absent DACL also decodes to an empty list; check SE_DACL_PRESENT in Control() to tell
        // it from a present one.
        return present ? DecodeAcl(dacl) : std::vector<DecodedAce>{};
    }
};

// Records console output of the code under test (its WriteFile calls on standard output).
class ConsoleCapture
{
public:
    ConsoleCapture() : hook_("WriteFile", &ConsoleCapture::Write) { active = this; }
    ~ConsoleCapture() { active = nullptr; }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The lines written, line ends removed; a final line end gives no extra empty line.
    std::vector<std::wstring> Lines() const
    {
        // For example, "a\r\n\r\nb" gives "a", "" and "b": blank lines inside the text are kept.
        std::vector<std::wstring> lines;
        std::wstring text = Text(), line;
        for (wchar_t c : text)
        {
            if (c == L'\r')
                continue;
            if (c == L'\n')
            {
                lines.push_back(line);
                line.clear();
            }
            else
            {
                line += c;
            }
        }
        if (!line.empty())
            lines.push_back(line);
        return lines;
    }
    std::wstring Text() const
    {
        // One wide character per byte is always enough room; the resize then cuts the text to the
        // count really converted.
        std::wstring text(bytes_.size(), L'\0');
        int n = MultiByteToWideChar(CP_ACP, 0, bytes_.data(), int(bytes_.size()), text.data(), int(text.size()));
        text.resize(n > 0 ? n : 0);
        return text;
    }

private:
    static BOOL WINAPI Write(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
    {
        if (active && file == GetStdHandle(STD_OUTPUT_HANDLE))
        {
            // Output is kept and reported as fully written, without reaching the real console.
            active->bytes_.append(static_cast<const char*>(data), size);
            if (written)
                *written = size;
            return TRUE;
        }
        return active->hook_.Original()(file, data, size, written, overlapped);
    }

    // The hook is a static function without an object, so it finds the capture here. Use one
    // capture at a time.
    static inline ConsoleCapture* active = nullptr;
    std::string bytes_;
    testsupport::ImportHook<decltype(&::WriteFile)> hook_;
};
