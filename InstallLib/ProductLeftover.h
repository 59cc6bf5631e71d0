#pragma once
// Folders the run found already there that hold nothing but what this installation writes: what a lost
// record (a registry that did not survive a power cut) leaves of an earlier installation of the site.
#include <string>
#include <vector>

class RunJournal;

// For each folder, in order: when it exists, is not already recorded for removal, and holds only files
// and folders recorded for removal by this run (and, in a folder with the marker file, the site's
// configuration folder with the configuration tool's files), its removal is recorded (uninstall command
// and journal) as for a folder the run created. A rollback leaves such a folder in place.
void RecordLeftoverFolders(RunJournal& journal, const std::vector<std::wstring>& folders);
