#pragma once
// The program's arguments as it reads them.

#include <string>
#include <vector>

namespace vorlanthe {

// The arguments after the program's own name. On Windows they are taken from the
// UTF-16 command line, whatever the system code page, carried as UTF-8 (see
// utf16_text.h), with wildcards expanded as below; elsewhere they are argv as given.
std::vector<std::string> programArguments(int argc, char** argv);

// On Windows, where the shell leaves it to the program: an argument (not an
// option) with "*" or "?" in its file name becomes the files it matches, sorted;
// one that matches no file stays as it is, as the C runtime's wildcard option
// does. Elsewhere the shell has expanded them already: unchanged.
std::vector<std::string> expandWildcards(const std::vector<std::string>& arguments);

}  // namespace vorlanthe
