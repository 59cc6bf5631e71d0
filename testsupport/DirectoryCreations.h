// Test seam for CreateDirectoryW: records every folder the code under test creates and the access list of
// the descriptor it hands over (Wine keeps no file security, so this is where an access list is checked).
// The folders are created for real. One at a time.
//
//     DirectoryCreations created;
//     ... code under test ...
//     EXPECT_TRUE(created.Calls().at(0).daclProtected);
#pragma once

#include "testsupport/ImportSeam.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

struct AllowedAce
{
    std::wstring sid; // S-1-...
    BYTE flags; // OBJECT_INHERIT_ACE, CONTAINER_INHERIT_ACE, ...
    ACCESS_MASK mask;
    bool operator==(const AllowedAce& other) const
    {
        return sid == other.sid && flags == other.flags && mask == other.mask;
    }
};

struct CreatedDirectory
{
    std::wstring path;
    bool hasDescriptor = false;
    bool daclProtected = false; // SE_DACL_PROTECTED
    std::vector<AllowedAce> allowed; // the DACL's access-allowed entries, in order
};

// The protection and the access-allowed entries of a descriptor handed to a creation call.
void DecodeDescriptor(PSECURITY_DESCRIPTOR descriptor, bool& daclProtected, std::vector<AllowedAce>& allowed);

class DirectoryCreations
{
public:
    DirectoryCreations();
    ~DirectoryCreations();
    DirectoryCreations(const DirectoryCreations&) = delete;
    DirectoryCreations& operator=(const DirectoryCreations&) = delete;

    const std::vector<CreatedDirectory>& Calls() const { return calls_; }

private:
    static BOOL WINAPI Intercept(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);

    ImportHook<decltype(&::CreateDirectoryW)> hook_;
    std::vector<CreatedDirectory> calls_;
};

} // namespace testsupport
