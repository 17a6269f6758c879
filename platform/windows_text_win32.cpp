/*
 * Windows text conversions: MultiByteToWideChar for code page text, and utf8ToUtf16 for paths,
 * whose 16-bit units are copied one for one into a wstring.
 */
#include <windows.h>

#include "platform/utf16_text.h"
#include "platform/windows_text.h"

namespace vorlanthe {

bool toWide(unsigned codePage, std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty()) return true;
    // The first call only measures the units needed; MB_ERR_INVALID_CHARS makes a byte that does
    // not convert fail the call with 0 instead of being replaced.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                               wide.data(), length) == length;
}

bool widePath(const std::string& path, std::wstring& wide) {
    std::u16string units;
    if (path.empty() || !utf8ToUtf16(path, units)) return false;
    wide.assign(units.begin(), units.end());
    return true;
}

}  // namespace vorlanthe
