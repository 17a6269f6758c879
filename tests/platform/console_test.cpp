#include <gtest/gtest.h>

#include <cstdio>

#include "platform/console.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"

using namespace vorlanthe;
using test::hex;

namespace {

std::string shown(const test::Bytes& bytes) { return shownFileText(bytes.data(), bytes.size()); }

}  // namespace

TEST(ShownFileText, OnAUtf8Console) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows console is always code page 932";
#endif
    test::ConsoleCapture console(ConsoleEncoding::Utf8);
    const std::pair<test::Bytes, std::string> cases[] = {
        {hex("'Piano'"), "Piano"},
        {hex("E3 83 94 E3 82 A2 E3 83 8E"), "ピアノ"},  // valid UTF-8 stays
        {hex("83 73 83 41 83 6D"), "ピアノ"},           // CP932 is decoded
        {hex("87 40 5C B1"), "①\\ｱ"},                  // NEC row, backslash, half-width kana
        {hex("'a' 1B '[31m' 0A 7F 'b'"), "a\\x1B[31m\\x0A\\x7Fb"},
        {hex("C2 85 'x'"), "\\x85x"},                  // a C1 control in UTF-8
        {hex("80 A0 FD FE FF 'z'"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {hex("'ab' 83"), "ab\xEF\xBF\xBD"},             // lead byte cut off by the end
        {hex("83 73 1B"), "ピ\\x1B"},
        // Direction overrides would show the rest of the line reversed.
        {hex("'dim' E2 80 AE 'exe.mid'"), "dim\\u202Eexe.mid"},
        {hex("E2 80 A8 E2 80 A9"), "\\u2028\\u2029"},
        {hex("E2 80 A9 E2 80 AA"), "\\u2029\\u202A"},
        {hex("E2 81 A5 E2 81 A6 E2 81 A9 E2 81 AA"), "\xE2\x81\xA5\\u2066\\u2069\xE2\x81\xAA"},
        {hex("E2 80 A7 E2 80 AF"), "\xE2\x80\xA7\xE2\x80\xAF"},  // their neighbours pass
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(shown(bytes), expected) << test::toHex(bytes);
    // Every bidirectional control, whether the text was UTF-8 or code page 932.
    for (unsigned code : {0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u}) {
        const test::Bytes bytes{static_cast<std::uint8_t>(0xE0 | (code >> 12)),
                                static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)),
                                static_cast<std::uint8_t>(0x80 | (code & 0x3F))};
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
        EXPECT_EQ(shown(bytes), escaped);
    }
}

TEST(ShownFileText, OnACp932ConsoleBytesPassButControls) {
    test::ConsoleCapture console(ConsoleEncoding::Cp932);
    const std::pair<test::Bytes, std::string> cases[] = {
        {hex("83 73 83 41 1B 80 'a'"), "\x83\x73\x83\x41\\x1B\x80" "a"},
        {hex("83 5C 'a'"), "\x83\x5C" "a"},                 // a 0x5C trail byte is no backslash
        // A lead byte without its trail byte would swallow the escape's backslash.
        {hex("83 1B"), "\\x83\\x1B"},
        {hex("'ab' 83"), "ab\\x83"},
        {hex("E0 7F"), "\\xE0\\x7F"},
        {hex("FC 40 9F FC"), "\xFC\x40\x9F\xFC"},
        // Text that is UTF-8 and not plain ASCII goes out in code page 932; a
        // character it lacks becomes "?".
        {hex("E3 83 94 E3 82 A2 E3 83 8E"), "\x83\x73\x83\x41\x83\x6D"},
        {hex("E7 BB BF E5 B2 9B E5 B0 8F E5 A4 9C E6 9B B2"), "??\x8F\xAC\x96\xE9\x8B\xC8"},  // 绿岛小夜曲
        {hex("'caf' C3 A9 1B"), "caf?\\x1B"},
        {hex("E2 80 AE 'x'"), "?x"},
        {hex("'plain' 09"), "plain\\x09"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(shown(bytes), expected) << test::toHex(bytes);
}

TEST(ShownFileText, OnAnEightBitConsoleOnlyAsciiPasses) {
    // Under ISO-8859-1 and the like, UTF-8 bytes 0x80 to 0x9F are C1 controls.
    test::ConsoleCapture console(ConsoleEncoding::EightBit);
    const std::pair<test::Bytes, std::string> cases[] = {
        {hex("C3 9B '31m'"), "\\xC3\\x9B31m"},
        {hex("'Piano' 1B 7F"), "Piano\\x1B\\x7F"},
        {hex("83 73 E9"), "\\x83s\\xE9"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(shown(bytes), expected) << test::toHex(bytes);
    writeConsoleLine("変換中");  // the program's own texts go out as UTF-8, as ever
    EXPECT_EQ(console.text(), "変換中\n");
}

TEST(ConsoleLines, ProgramTextInTheConsoleEncoding) {
    {
        test::ConsoleCapture console(ConsoleEncoding::Cp932);
        writeConsoleLine("変換中");
        writeConsolePiece("; Track 0\t");
        EXPECT_EQ(console.text(), "\x95\xCF\x8A\xB7\x92\x86\n; Track 0\t");
    }
    {
        test::ConsoleCapture console(ConsoleEncoding::Utf8);
        writeConsoleLine("変換中");
        EXPECT_EQ(console.text(), "変換中\n");
    }
}
