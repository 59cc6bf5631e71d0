// Test helper: answers GetTokenInformation of the code under test with made-up token groups or privileges.
#pragma once

#include <windows.h>
#include <sddl.h>

#include <functional>
#include <vector>

#include "testsupport/ImportSeam.h"

class TokenSeam
{
public:
    // Answers every call with the result of answer (data, or a Windows error when error is set).
    struct Answer
    {
        std::vector<BYTE> data;
        DWORD error = 0;
    };
    using Answerer = std::function<Answer(TOKEN_INFORMATION_CLASS)>;

    explicit TokenSeam(Answerer answer) : answer_(std::move(answer)), hook_("GetTokenInformation", &Get)
    {
        active = this;
    }
    ~TokenSeam() { active = nullptr; }

    int Calls() const { return calls_; }

    // TOKEN_GROUPS with one entry per (SID text, attributes).
    static std::vector<BYTE> Groups(const std::vector<std::pair<const wchar_t*, DWORD>>& groups)
    {
        std::vector<std::vector<BYTE>> sids;
        for (const auto& group : groups)
        {
            PSID sid = nullptr;
            ConvertStringSidToSidW(group.first, &sid);
            sids.emplace_back(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
            LocalFree(sid);
        }
        size_t header = sizeof(TOKEN_GROUPS) + sizeof(SID_AND_ATTRIBUTES) * (groups.size() ? groups.size() - 1 : 0);
        size_t total = header;
        for (const auto& sid : sids)
            total += sid.size();
        std::vector<BYTE> data(total);
        auto* tokenGroups = reinterpret_cast<TOKEN_GROUPS*>(data.data());
        tokenGroups->GroupCount = DWORD(groups.size());
        size_t offset = header;
        for (size_t i = 0; i < groups.size(); ++i)
        {
            std::copy(sids[i].begin(), sids[i].end(), data.begin() + offset);
            tokenGroups->Groups[i].Sid = reinterpret_cast<PSID>(offset); // rebased when answered
            tokenGroups->Groups[i].Attributes = groups[i].second;
            offset += sids[i].size();
        }
        return data;
    }

private:
    static BOOL WINAPI Get(HANDLE, TOKEN_INFORMATION_CLASS infoClass, LPVOID buffer, DWORD length, PDWORD needed)
    {
        ++active->calls_;
        Answer answer = active->answer_(infoClass);
        if (answer.error)
        {
            SetLastError(answer.error);
            return FALSE;
        }
        *needed = DWORD(answer.data.size());
        if (length < answer.data.size())
        {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // The group SIDs are held as offsets: make them pointers into the caller's buffer.
        std::copy(answer.data.begin(), answer.data.end(), static_cast<BYTE*>(buffer));
        if (infoClass == TokenGroups)
        {
            auto* groups = static_cast<TOKEN_GROUPS*>(buffer);
            for (DWORD i = 0; i < groups->GroupCount; ++i)
                groups->Groups[i].Sid = static_cast<BYTE*>(buffer) + reinterpret_cast<size_t>(groups->Groups[i].Sid);
        }
        return TRUE;
    }

    static inline TokenSeam* active = nullptr;
    Answerer answer_;
    int calls_ = 0;
    testsupport::ImportHook<decltype(&::GetTokenInformation)> hook_;
};
