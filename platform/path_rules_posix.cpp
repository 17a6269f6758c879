/*
 * POSIX path rules: only "/" separates names, so an option is a leading "/" with no further slash,
 * and a root is just the run of leading slashes.
 */
#include "platform/path_rules.h"

namespace vorlanthe {

bool isOptionArgument(const std::string& argument) {
    if (argument.empty() || argument[0] != '/') return false;
    // Example: "/F" holds no second slash and is an option; "/tmp/a.mid" holds one and is a path.
    return argument.find('/', 1) == std::string::npos;
}

bool isSystemHelpArgument(const std::string&) { return false; }

std::size_t fileNameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool isPathSeparator(char byte) { return byte == '/'; }

std::size_t pathRootLength(const std::string& path) {
    std::size_t length = 0;
    while (length < path.size() && path[length] == '/') ++length;
    return length;
}

}  // namespace vorlanthe
