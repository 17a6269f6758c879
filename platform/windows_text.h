#pragma once
// Code page conversions of the Windows build.

#include <string>
#include <string_view>

namespace vorlanthe {

// Bytes in a code page as UTF-16; false when they do not convert.
bool toWide(unsigned codePage, std::string_view bytes, std::wstring& wide);

// A path as the program carries it (UTF-8, see utf16_text.h) in the system's
// UTF-16 form; false for an empty path or bytes that are no such UTF-8.
bool widePath(const std::string& path, std::wstring& wide);

}  // namespace vorlanthe
