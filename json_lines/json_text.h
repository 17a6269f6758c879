#pragma once
// Pieces of JSON text, for records a script reads one line at a time.

#include <cstdint>
#include <string>

namespace vorlanthe {

// A JSON string of the bytes. Well-formed UTF-8 is kept (quotes, backslashes and
// control characters escaped); every other byte b is written as the lone
// surrogate \udcXX (U+DC00 + b), as Python's "surrogateescape" does, so that
// os.fsencode(json.loads(text)) gives the bytes back exactly.
std::string jsonString(const std::string& bytes);

// A number with three decimals ("12.500").
std::string jsonMilliseconds(double value);

}  // namespace vorlanthe
