/*
 * Passes the arguments on as the system gave them: argv without its first entry, with no wildcard
 * expansion.
 */
#include "platform/arguments.h"

namespace vorlanthe {

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

std::vector<std::string> expandWildcards(const std::vector<std::string>& arguments) { return arguments; }

}  // namespace vorlanthe
