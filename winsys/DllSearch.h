#pragma once
// Where the process looks for the DLLs it loads by name. A program that runs with full rights must not take
// one from its own folder (a download folder, the temporary folder) or the current one.

namespace Ravix {

// Called first thing in every program of the product: the system folder only (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32), or, where the system does not offer that, at least not the current folder
// (SetDllDirectoryW with an empty text). Libraries loaded by full path are not affected.
void RestrictDllSearchToSystemFolder();

} // namespace Ravix
