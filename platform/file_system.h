#pragma once
// What a batch run asks of the file system: what stands at a path, the entries of
// a folder, new folders. Paths are the program's narrow paths.

#include <cstdint>
#include <string>
#include <vector>

namespace vorlanthe {

// Tells two paths to one file apart from two files, whatever their spelling:
// device and inode, or volume and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : file < other.file;
    }
};

enum class PathKind {
    Missing,  // nothing there, or it cannot be looked at (systemError tells)
    File,     // a regular file
    Folder,
    Other,    // a device, a pipe, a socket
};

struct PathFacts {
    PathKind kind = PathKind::Missing;
    FileIdentity identity;  // for File and Folder
    // When it was last written, in the system's own units (compared only with
    // another of the same system): for File and Folder.
    std::int64_t modified = 0;
    int systemError = 0;    // for Missing: the errno value
};

// What stands at the path, links followed.
PathFacts inspectPath(const std::string& path);

struct FolderEntry {
    std::string name;
    // Folder only for a folder itself; a link to a folder is Other, so that a walk
    // never follows one (nor loops through one). A link to a regular file is File.
    PathKind kind = PathKind::Other;
};

// The entries of a folder, "." and ".." left out, in no particular order. False
// with the errno value when the folder cannot be read.
bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, int& systemError);

// Makes the folder and any missing folder above it. False with the errno value
// when it does not stand as a folder afterwards.
bool makeFolders(const std::string& path, int& systemError);

// folder + separator + name, with no separator doubled.
std::string joinPath(const std::string& folder, const std::string& name);

// A file name as the system compares names: the same, or with ASCII letters in
// one case where the system ignores case (Windows).
std::string fileNameKey(const std::string& name);

// A whole file's bytes (a list of paths, not a MIDI file). False with the errno
// value when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, int& systemError);

// Standard input's bytes, to its end. False with the errno value on an error.
bool readStandardInput(std::string& bytes, int& systemError);

}  // namespace vorlanthe
