#include "platform/path_rules.h"

namespace vorlanthe {

// Every argument that begins with "/" is an option, as on the Windows command line.
bool isOptionArgument(const std::string& argument) { return !argument.empty() && argument[0] == '/'; }

bool isSystemHelpArgument(const std::string& argument) { return argument == "/?"; }

// Paths are UTF-8 here, whose bytes of a character beyond ASCII are all 0x80 or
// above: a "\\" byte is always a separator.
std::size_t fileNameStart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char byte = path[i];
        if (byte == '/' || byte == '\\' || (byte == ':' && i == 1)) start = i + 1;
    }
    return start;
}

bool isPathSeparator(char byte) { return byte == '/' || byte == '\\'; }

std::size_t pathRootLength(const std::string& path) {
    std::size_t length = 0;
    if (path.size() >= 2 && path[1] == ':') {
        length = 2;  // a drive
    } else if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) {
        // A share: the server's and the share's names belong to the root.
        length = 2;
        for (int names = 0; names < 2; ++names) {
            while (length < path.size() && !isPathSeparator(path[length])) ++length;
            if (length < path.size()) ++length;
        }
        return length;
    }
    while (length < path.size() && isPathSeparator(path[length])) ++length;
    return length;
}

}  // namespace vorlanthe
