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

}  // namespace vorlanthe
