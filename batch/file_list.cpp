/*
 * Splits a --files-from list into its paths and maps each listed path to a relative one below the
 * output folder.
 */
#include "batch/file_list.h"

#include "platform/file_system.h"
#include "platform/path_rules.h"

namespace vorlanthe {

std::vector<std::string> splitFileList(const std::string& bytes, bool nullSeparated) {
    std::vector<std::string> entries;
    const char separator = nullSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t length = end - start;
        // Only newline lists lose a trailing '\r': "a.mid\r\n" gives "a.mid", while a
        // NUL-separated name keeps every byte.
        if (!nullSeparated && length > 0 && bytes[start + length - 1] == '\r') --length;
        if (length > 0) entries.push_back(bytes.substr(start, length));
        // A trailing separator moves start past the end, so it adds no empty entry.
        start = end + 1;
    }
    return entries;
}

std::string listedOutputPath(const std::string& entry) {
    std::vector<std::string> names;
    // The root is passed over, so "/data/x.mid" starts at "data".
    std::size_t at = pathRootLength(entry);
    while (at < entry.size()) {
        std::size_t end = at;
        while (end < entry.size() && !isPathSeparator(entry[end])) ++end;
        const std::string name = entry.substr(at, end - at);
        // A ".." with nothing before it is dropped, so "../c.mid" keeps only "c.mid".
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        // Repeated separators yield empty names, which are left out above.
        at = end + 1;
    }
    std::string path;
    for (const std::string& name : names) path = path.empty() ? name : joinPath(path, name);
    return path;
}

}  // namespace vorlanthe
