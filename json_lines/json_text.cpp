#include "json_lines/json_text.h"

#include <cmath>

namespace vorlanthe {

namespace {

// The length of the well-formed UTF-8 sequence at data[at], or 0: no overlong
// forms, no surrogates, nothing beyond U+10FFFF (what Python's decoder takes).
std::size_t utf8SequenceAt(const std::string& data, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads 0xC0 and 0xC1 only start overlong two-byte forms, and leads 0xF5 and above lie past
    // U+10FFFF, so both fall to the else branch and yield 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the second byte's range rejects overlong forms after 0xE0 and 0xF0, surrogates
        // after 0xED, and values above U+10FFFF after 0xF4.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is rejected, so its bytes are escaped one at a
    // time.
    if (at + length > data.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string jsonString(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = utf8SequenceAt(bytes, at);
        if (length == 0) {
            text += "\\udc";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
            ++at;
        } else if (length > 1) {
            text.append(bytes, at, length);
            at += length;
        } else {
            if (byte == '"' || byte == '\\') {
                text += '\\';
                text += static_cast<char>(byte);
            } else if (byte == '\n') {
                text += "\\n";
            } else if (byte == '\t') {
                text += "\\t";
            } else if (byte < 0x20 || byte == 0x7F) {
                text += "\\u00";
                text += kHex[byte >> 4];
                text += kHex[byte & 0xF];
            } else {
                text += static_cast<char>(byte);
            }
            ++at;
        }
    }
    text += '"';
    return text;
}

std::string jsonMilliseconds(double value) {
    // In integers: a locale's decimal comma never reaches the JSON.
    if (!std::isfinite(value) || std::fabs(value) > 9e15) return "null";
    const long long thousandths = std::llround(value * 1000);
    const unsigned long long magnitude =
        thousandths < 0 ? 0ull - static_cast<unsigned long long>(thousandths) : static_cast<unsigned long long>(thousandths);
    std::string fraction = std::to_string(magnitude % 1000);
    // For example, 0.007 gives 7 thousandths, so magnitude 7 and fraction "7", padded to "007",
    // giving "0.007".
    fraction.insert(0, 3 - fraction.size(), '0');
    return (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

}  // namespace vorlanthe
