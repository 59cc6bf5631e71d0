// Reads a shell link file back through IShellLinkW (COM must be initialised on the thread).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

// While loaded is false the other fields hold their defaults. Once it is true, an empty string can
// also mean that reading that one field failed.
struct ShortcutFields
{
    bool loaded = false;
    std::wstring target;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring description;
    std::wstring iconPath;
    int iconIndex = -1;
};

inline ShortcutFields ReadShortcut(const std::wstring& linkPath)
{
    ShortcutFields fields;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return fields;
    IPersistFile* file = nullptr;
    // Both interfaces belong to one object: Load through IPersistFile fills what the IShellLinkW
    // getters return.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
    {
        if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)))
        {
            // One buffer serves all getters, so it has the size of the longest text.
            wchar_t text[INFOTIPSIZE + 1] = {};
            fields.loaded = true;
            // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
            if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
                fields.target = text;
            // Cleared before each getter, so text from the previous field cannot carry over.
            text[0] = 0;
            if (SUCCEEDED(link->GetArguments(text, INFOTIPSIZE)))
                fields.arguments = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH)))
                fields.workingDirectory = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetDescription(text, INFOTIPSIZE)))
                fields.description = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &fields.iconIndex)))
                fields.iconPath = text;
        }
        file->Release();
    }
    link->Release();
    return fields;
}

// COM for the test's thread.
class ComForTest
{
public:
    // Initialises COM for the calling thread only, so the object must be destroyed on the thread
    // that made it.
    ComForTest() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComForTest() { CoUninitialize(); }
    ComForTest(const ComForTest&) = delete;
    ComForTest& operator=(const ComForTest&) = delete;
};
