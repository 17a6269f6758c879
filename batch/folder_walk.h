#pragma once
// The MIDI files below a folder, for a batch run.

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vorlanthe {

// A name ending in .mid, .midi, .kar or .smf, in any case.
bool isMidiFileName(const std::string& name);

struct FoundFile {
    std::string path;          // the folder's path joined with the names below it
    std::string relativePath;  // below the folder, with the system's separator
    int unreadable = 0;        // not 0: path is a folder that could not be read, and why (errno)
};

struct FolderWalk {
    std::vector<FoundFile> files;  // and unreadable folders, where they sort
    std::size_t ownOutputsSkipped = 0;
    std::size_t leftToOthers = 0;  // files (and unreadable folders) rules.takes refused
};

struct WalkRules {
    // Leave out "X_.ext" where "X.ext" stands beside it: a second run then
    // converts the same files as the first.
    bool skipOwnOutputs = true;
    // A folder not to enter (the output folder), when set.
    bool hasExcludedFolder = false;
    FileIdentity excludedFolder;
    // When set, only what it takes (by the path below the folder) is listed or
    // counted: a shard's part of the walk.
    std::function<bool(const std::string& relativePath)> takes;
};

// Every MIDI file below the folder, in sorted order (names compared byte by byte,
// a folder's files where its name sorts), without following links to folders and
// without entering a folder twice. False with the errno value when the folder
// itself cannot be read.
bool walkFolder(const std::string& folder, const WalkRules& rules, FolderWalk& walk, int& systemError);

}  // namespace vorlanthe
