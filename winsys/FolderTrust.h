#pragma once
// The trust judgement of folders on disk: a folder and the folders above it, as Windows reports them.
#include <string>
#include <vector>
#include "winsys/ObjectTrust.h"

// The folders that exist from the volume root of path down to path's parent, the root first; path need not
// exist. Raises SystemError when the volume root cannot be found.
std::vector<std::wstring> ExistingFoldersAbove(const std::wstring& path);

// Reads the folder's owner and access list (GetNamedSecurityInfoW) and judges them. Raises SystemError
// "GetNamedSecurityInfo()" when they cannot be read.
TrustVerdict JudgeFolder(const std::wstring& path, const TrustedPrincipals& trusted);
