#include "json_lines/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlanthe;

TEST(JsonText, StringsKeepUtf8AndEscapeEveryOtherByteAsPythonsSurrogateescape) {
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"song.mid", "\"song.mid\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\tline\nbell\x07\x7f", "\"tab\\tline\\nbell\\u0007\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\xe6\x97\xa5\xe6\x9c\xac.mid", "\"\xe6\x97\xa5\xe6\x9c\xac.mid\""},  // well-formed: kept
        {"\xf0\x9f\x8e\xb9", "\"\xf0\x9f\x8e\xb9\""},
        {"caf\xe9", "\"caf\\udce9\""},                        // Latin-1
        {"\x83\x73\x83\x41\x83\x6d", "\"\\udc83s\\udc83A\\udc83m\""},  // code page 932
        {"\xc0\x80", "\"\\udcc0\\udc80\""},                   // overlong
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},        // a surrogate's encoding
        {"\xe3\x81", "\"\\udce3\\udc81\""},                   // cut short
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // beyond U+10FFFF
        {"\xe3\x81x", "\"\\udce3\\udc81x\""},
    };
    // Each expected string is streamed on failure so the failing row can be told apart. In the
    // last row the x after two stray bytes comes out plain, so decoding resumes at the next byte.
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.bytes), c.json) << c.json;
}

TEST(JsonText, MillisecondsWithThreeDecimalsWhateverTheLocale) {
    EXPECT_EQ(jsonMilliseconds(0), "0.000");
    EXPECT_EQ(jsonMilliseconds(10.4166666), "10.417");
    EXPECT_EQ(jsonMilliseconds(-2.5), "-2.500");
    EXPECT_EQ(jsonMilliseconds(123456789.0005), "123456789.001");
    // Infinity has no JSON number form, so it comes out as the literal null.
    EXPECT_EQ(jsonMilliseconds(1.0 / 0.0), "null");
}
