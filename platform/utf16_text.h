#pragma once
// UTF-16 file names carried as 8-bit strings. Windows names are UTF-16 units that
// need not pair up, so the 8-bit form is UTF-8 extended to unpaired surrogates
// (each written as its own 3-byte sequence, as "WTF-8" does): every name Windows
// can hold survives the trip there and back.

#include <string>
#include <string_view>

namespace vorlanthe {

std::string utf16ToUtf8(std::u16string_view units);

// False for bytes that are not such UTF-8 (stray, overlong or truncated sequences,
// or a surrogate pair written as two 3-byte sequences).
bool utf8ToUtf16(std::string_view bytes, std::u16string& units);

}  // namespace vorlanthe
