/*
 * Finds the import address slots of a named function in a loaded module and overwrites them with a
 * replacement. The constructor first walks the module's headers and import tables to collect the
 * matching slots with their present values, and only then writes to them. The destructor puts the
 * saved values back. A function that is not imported raises ImportNotFound before anything has
 * been changed.
 */
#include "testsupport/ImportSeam.h"

#include <cstring>

namespace testsupport {

namespace {

// Addresses in the image headers are offsets from the load address, and an HMODULE is that
// address.
template <class T> T* AtRva(HMODULE module, DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR* FirstImportDescriptor(HMODULE module)
{
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        throw std::runtime_error("ImportPatch: module has no DOS header");
    auto* nt = AtRva<const IMAGE_NT_HEADERS>(module, dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        throw std::runtime_error("ImportPatch: module has no NT header");
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without imports yields null, which the constructor treats like a table with no
    // match.
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return nullptr;
    return AtRva<const IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress);
}

bool ImportedByName(HMODULE module, const IMAGE_THUNK_DATA* nameThunk, const char* functionName)
{
    // An import by ordinal has no name to compare; its thunk holds a number instead of an offset.
    if (IMAGE_SNAP_BY_ORDINAL(nameThunk->u1.Ordinal))
        return false;
    auto* byName = AtRva<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(nameThunk->u1.AddressOfData));
    return std::strcmp(reinterpret_cast<const char*>(byName->Name), functionName) == 0;
}

// Writes one pointer-sized slot that may lie in write-protected memory.
bool WriteProtectedPointer(void** slot, void* value)
{
    // The import table may be read-only once the module is loaded, so the page is opened for the
    // write and then gets its old protection back.
    DWORD oldProtect = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtect))
        return false;
    *slot = value;
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof(void*), oldProtect, &ignored);
    return true;
}

} // namespace

ImportPatch::ImportPatch(const char* functionName, void* replacement, const char* dllName, HMODULE module)
{
    if (!module)
        module = GetModuleHandleW(nullptr);
    // The descriptor array ends with an entry whose Name is zero.
    for (auto* desc = FirstImportDescriptor(module); desc && desc->Name; ++desc)
    {
        if (dllName && lstrcmpiA(AtRva<const char>(module, desc->Name), dllName) != 0)
            continue;
        // The name table lists the imports; without it (bound, unnamed) the entries cannot be told apart.
        if (!desc->OriginalFirstThunk)
            continue;
        // After loading, this table still refers to the names while the other holds the resolved
        // addresses. Entry n of one belongs to entry n of the other, so both pointers advance
        // together.
        auto* nameThunk = AtRva<const IMAGE_THUNK_DATA>(module, desc->OriginalFirstThunk);
        auto* addressThunk = AtRva<IMAGE_THUNK_DATA>(module, desc->FirstThunk);
        for (; nameThunk->u1.AddressOfData; ++nameThunk, ++addressThunk)
        {
            if (!ImportedByName(module, nameThunk, functionName))
                continue;
            auto** slot = reinterpret_cast<void**>(&addressThunk->u1.Function);
            // The same function can be imported through several descriptors, so the search goes on
            // and each slot keeps its own saved value.
            slots_.push_back({slot, *slot});
        }
    }
    if (slots_.empty())
        throw ImportNotFound(std::string("ImportPatch: ") + functionName + " is not imported" +
                             (dllName ? std::string(" from ") + dllName : std::string()) + " by the module");
    original_ = slots_.front().saved;
    for (const PatchedSlot& s : slots_)
    {
        if (!WriteProtectedPointer(s.slot, replacement))
        {
            // The destructor does not run when a constructor throws, so the slots are restored
            // here. Those not yet patched simply get the value they already hold.
            RestoreAll();
            throw std::runtime_error("ImportPatch: VirtualProtect failed");
        }
    }
}

ImportPatch::~ImportPatch()
{
    RestoreAll();
}

void ImportPatch::RestoreAll()
{
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it)
        WriteProtectedPointer(it->slot, it->saved);
}

} // namespace testsupport
