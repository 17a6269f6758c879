/*
 * Builds the argument list on Windows from the UTF-16 command line rather than from argv.
 * programArguments splits the line with CommandLineToArgvW, drops the program's name, converts
 * each entry to UTF-8 and hands the list to expandWildcards. That passes options and plain
 * arguments through. It replaces each wildcard argument with the sorted files that matchingFiles
 * finds, or keeps the argument when none match.
 */
#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/arguments.h"
#include "platform/path_rules.h"
#include "platform/utf16_text.h"

namespace vorlanthe {

namespace {

std::string fromWide(const wchar_t* text) {
    // wchar_t is 16 bits on Windows, so the null-terminated text is read as char16_t.
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

bool hasWildcard(const std::string& argument) {
    const std::size_t name = fileNameStart(argument);
    return argument.find_first_of("*?", name) != std::string::npos;
}

// The files the pattern matches, with the pattern's folder before each name.
std::vector<std::string> matchingFiles(const std::string& pattern) {
    std::vector<std::string> names;
    std::u16string wide;
    // A pattern that does not convert to UTF-16 matches nothing, so it is kept as typed.
    if (!utf8ToUtf16(pattern, wide)) return names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The folder part is kept so that songs\*.mid yields songs\a.mid; directories are left out.
    const std::string folder = pattern.substr(0, fileNameStart(pattern));
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(folder + fromWide(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorted by the bytes of the UTF-8 names, so B.mid comes before a.mid.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // If splitting fails, the result is no arguments at all.
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(fromWide(wide[i]));
    LocalFree(wide);
    return expandWildcards(arguments);
}

std::vector<std::string> expandWildcards(const std::vector<std::string>& arguments) {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        if (isOptionArgument(argument) || !hasWildcard(argument)) {
            expanded.push_back(argument);
            continue;
        }
        const std::vector<std::string> names = matchingFiles(argument);
        if (names.empty()) {
            expanded.push_back(argument);
        } else {
            expanded.insert(expanded.end(), names.begin(), names.end());
        }
    }
    return expanded;
}

}  // namespace vorlanthe
