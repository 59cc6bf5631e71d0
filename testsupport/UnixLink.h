// Test helper: a Unix symbolic link inside the Wine prefix, made by the host's ln (Wine starts Unix programs;
// it makes no link of its own: CreateSymbolicLinkW returns TRUE and creates nothing). Wine reports a link to a
// folder with the attributes 0x410.
#pragma once

#include <string>

namespace testsupport {

// Makes link (a Windows path) point at target (a Windows path); true when the link is there.
bool MakeUnixLink(const std::wstring& target, const std::wstring& link);
// Removes the link itself (the host's rm; Wine cannot); true when it is gone.
bool RemoveUnixLink(const std::wstring& link);

// A link made for a test, removed at scope end.
class ScopedUnixLink
{
public:
    ScopedUnixLink(const std::wstring& target, const std::wstring& link)
        : link_(link), made_(MakeUnixLink(target, link))
    {}
    ~ScopedUnixLink()
    {
        if (made_)
            RemoveUnixLink(link_);
    }
    ScopedUnixLink(const ScopedUnixLink&) = delete;
    ScopedUnixLink& operator=(const ScopedUnixLink&) = delete;
    bool Made() const { return made_; }

private:
    std::wstring link_;
    bool made_;
};

} // namespace testsupport
