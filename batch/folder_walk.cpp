/*
 * Walks a folder tree depth first, in sorted name order, collecting files with MIDI extensions and
 * their paths relative to the top folder. WalkRules steer it: a folder to pass over, a takes test
 * that leaves files to other shards, and whether "X_.ext" beside "X.ext" is skipped as this
 * program's output. A subfolder that cannot be opened becomes an entry carrying its error, and the
 * walk goes on; only the top folder failing to open returns false.
 */
#include "batch/folder_walk.h"

#include <algorithm>
#include <set>

namespace vorlanthe {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        // Only ASCII letters are lowered, so ".MID" matches and other bytes stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// One folder being walked: its entries, sorted, the names of its files as the
// system compares them, and how far the walk is.
struct OpenFolder {
    std::string path;
    std::string relative;
    std::vector<FolderEntry> entries;
    // Lets the own-output test find a sibling input in this folder by a set lookup.
    std::set<std::string> fileKeys;
    std::size_t next = 0;
};

bool openFolder(const std::string& path, const std::string& relative, OpenFolder& folder, int& systemError) {
    folder.path = path;
    folder.relative = relative;
    folder.next = 0;
    if (!listFolder(path, folder.entries, systemError)) return false;
    // Sorting makes the walk's order independent of the order the system lists entries in.
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : folder.entries) {
        if (entry.kind == PathKind::File) folder.fileKeys.insert(fileNameKey(entry.name));
    }
    return true;
}

// "X_.ext", this program's output of "X.ext" -> "X.ext"; empty for other names.
std::string inputNameOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // "song_.mid" gives "song.mid"; a name beginning with its dot, or with no '_' before the dot,
    // gives empty.
    if (dot == std::string::npos || dot == 0 || name[dot - 1] != '_') return {};
    return name.substr(0, dot - 1) + name.substr(dot);
}

}  // namespace

bool isMidiFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = lowerAscii(name.substr(dot));
    return extension == ".mid" || extension == ".midi" || extension == ".kar" || extension == ".smf";
}

bool walkFolder(const std::string& folder, const WalkRules& rules, FolderWalk& walk, int& systemError) {
    std::set<FileIdentity> entered;
    // The top folder counts as entered, so a link back to it from below is not walked again.
    entered.insert(inspectPath(folder).identity);
    // A stack of open folders instead of recursion: trees may be deep.
    std::vector<OpenFolder> stack(1);
    if (!openFolder(folder, "", stack.back(), systemError)) return false;
    while (!stack.empty()) {
        OpenFolder& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        // Copied because push_back below may move the vector, leaving top dangling; top is taken
        // again each turn.
        const FolderEntry entry = top.entries[top.next++];
        const std::string path = joinPath(top.path, entry.name);
        const std::string relative = joinPath(top.relative, entry.name);
        if (entry.kind == PathKind::Folder) {
            const FileIdentity identity = inspectPath(path).identity;
            // The output folder is never walked, so outputs are not picked up as inputs.
            if (rules.hasExcludedFolder && identity == rules.excludedFolder) continue;
            if (!entered.insert(identity).second) continue;  // a folder mounted twice
            OpenFolder below;
            int error = 0;
            if (!openFolder(path, relative, below, error)) {
                // An unreadable subfolder is sharded by its relative path like a file and is
                // recorded with its error for the caller to report.
                if (rules.takes && !rules.takes(relative)) {
                    ++walk.leftToOthers;
                } else {
                    walk.files.push_back({path, relative, error});
                }
                continue;
            }
            stack.push_back(std::move(below));
        } else if (entry.kind == PathKind::File && isMidiFileName(entry.name)) {
            if (rules.takes && !rules.takes(relative)) {
                ++walk.leftToOthers;
                continue;
            }
            const std::string inputName = inputNameOf(entry.name);
            // "a_.mid" is skipped only when "a.mid" stands in the same folder; alone, it is
            // collected.
            if (rules.skipOwnOutputs && !inputName.empty() && top.fileKeys.count(fileNameKey(inputName)) != 0) {
                ++walk.ownOutputsSkipped;
                continue;
            }
            walk.files.push_back({path, relative, 0});
        }
    }
    return true;
}

}  // namespace vorlanthe
