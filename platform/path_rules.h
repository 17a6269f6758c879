#pragma once

#include <cstddef>
#include <string>

namespace vorlanthe {

// An argument beginning with "/" is an option, except, on POSIX, an absolute path:
// one that holds a further "/" after its first character.
bool isOptionArgument(const std::string& argument);

// The system's own way to ask for help: "/?" on Windows; nothing on POSIX, where
// "/?" is an option like any other.
bool isSystemHelpArgument(const std::string& argument);

// Index of the first character of the path's final component.
std::size_t fileNameStart(const std::string& path);

// Whether the byte separates names in a path: a slash, and on Windows a backslash too.
bool isPathSeparator(char byte);

// How long the path's root is: the leading "/"s of an absolute path; on Windows
// also a drive (C: and what separators follow) or a share (two backslashes, a
// server's name and a share's). 0 for a relative path.
std::size_t pathRootLength(const std::string& path);

}  // namespace vorlanthe
