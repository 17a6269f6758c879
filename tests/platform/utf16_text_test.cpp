/*
 * Checks that utf16ToUtf8 and utf8ToUtf16 carry any UTF-16 units to bytes and back unchanged, lone
 * surrogates included as three-byte forms, and that utf8ToUtf16 refuses bytes no units produce.
 */
#include <gtest/gtest.h>

#include "platform/utf16_text.h"

using namespace vorlanthe;

TEST(Utf16Text, EveryNameSurvivesTheRoundTrip) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"song.mid", "song.mid"},
        {u"caf\u00E9.mid", "caf\xC3\xA9.mid"},
        {u"Gr\u00F6\u00DFe.mid", "Gr\xC3\xB6\xC3\x9F" "e.mid"},
        {u"\u30C9\u30E9\u30E0\u66F2.mid", "\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0\xE6\x9B\xB2.mid"},  // ドラム曲
        {u"\u8868.mid", "\xE8\xA1\xA8.mid"},  // 表: 95 5C in code page 932
        {u"\U0001F3B5.mid", "\xF0\x9F\x8E\xB5.mid"},  // an emoji: a surrogate pair
        {std::u16string(1, char16_t(0xD83C)) + u".mid", "\xED\xA0\xBC.mid"},  // a lone high surrogate
        {std::u16string(1, char16_t(0xDFB5)), "\xED\xBE\xB5"},               // a lone low surrogate
        {std::u16string{char16_t(0xDFB5), char16_t(0xD83C)}, "\xED\xBE\xB5\xED\xA0\xBC"},  // in the wrong order
        {u"\uFFFF", "\xEF\xBF\xBF"},
    };
    for (const auto& [units, bytes] : cases) {
        EXPECT_EQ(utf16ToUtf8(units), bytes);
        std::u16string back;
        ASSERT_TRUE(utf8ToUtf16(bytes, back)) << bytes;
        EXPECT_EQ(back, units) << bytes;
    }
}

TEST(Utf16Text, RefusesWhatNoNameGives) {
    // Refused: stray continuation, cut-off lead, overlong and five-byte forms, a value above
    // U+10FFFF, a surrogate pair split into two three-byte forms, and FF.
    for (const char* bytes : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xF8\x88\x80\x80\x80", "\xF4\x90\x80\x80",
                              "\xED\xA0\xBC\xED\xBE\xB5", "a\xFF"}) {
        std::u16string units;
        EXPECT_FALSE(utf8ToUtf16(bytes, units)) << bytes;
    }
}
