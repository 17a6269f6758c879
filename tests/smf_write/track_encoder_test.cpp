/*
 * Checks how a Track is turned into the bytes of a standard MIDI file track body. It covers
 * writeVarLen's 7-bit variable-length numbers, when encodeTrack may leave out a status byte, the
 * length prefixes of system and meta events, and how a ByteStream with a byte limit stops the
 * encoder. Each case builds a Track from the song_text notation (time, status, data per Event,
 * split by bars), encodes it into a fresh ByteStream and compares the hex of what came out.
 */
#include <gtest/gtest.h>

#include "smf_write/track_encoder.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/song_text.h"

using namespace vorlanthe;
using test::hex;

// Each number splits into 7-bit groups, most significant first, with the top bit set on all but
// the last byte. 0x80 is group 1 then 0, giving 81 00. 0x2000 is 64 then 0, giving C0 00.
// 0xFFFFFFFF needs five groups and the first is 0xF, giving 8F.
TEST(WriteVarLen, EveryWidthBoundary) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00"},
        {0x7F, "7F"},
        {0x80, "81 00"},
        {0x2000, "C0 00"},
        {0x3FFF, "FF 7F"},
        {0x4000, "81 80 00"},
        {0x1FFFFF, "FF FF 7F"},
        {0x200000, "81 80 80 00"},
        {0x0FFFFFFF, "FF FF FF 7F"},
        {0x10000000, "81 80 80 80 00"},
        {0xFFFFFFFF, "8F FF FF FF 7F"},
    };
    for (const auto& [value, bytes] : cases) {
        ByteStream out;
        // A return of 0 means every byte was written.
        EXPECT_EQ(writeVarLen(out, value), 0);
        EXPECT_EQ(test::toHex(out.bytes), bytes) << value;
    }
}

// A channel event with the same status as the last one written drops it: 96 90 3C 00 becomes 60 3C
// 00, since 96 is 0x60. After a meta event the next 90 is written in full. 90 followed by 91 also
// writes the status, and C5 and E2 keep running status across their one and two data bytes.
TEST(EncodeTrack, RunningStatusAndEventKinds) {
    std::string payload130 = "0 F0";
    // 130 payload bytes need the two-byte length 81 02 (1*128 + 2), and 128 meta bytes need 81 00,
    // so both cross the one-byte length form.
    for (int i = 0; i < 130; ++i) payload130 += " 01";
    std::string expected130 = "00 F0 81 02";
    for (int i = 0; i < 130; ++i) expected130 += " 01";
    std::string meta128 = "0 FF 7F";
    for (int i = 0; i < 128; ++i) meta128 += " 02";
    std::string expected128 = "00 FF 7F 81 00";
    for (int i = 0; i < 128; ++i) expected128 += " 02";

    // The empty Track writes nothing. End of track and a lone F8 each get a 00 length. The largest
    // delta time takes the five-byte form.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"0 90 3C 64 | 96 90 3C 00", "00 90 3C 64 60 3C 00"},
        {"0 90 3C 64 | 0 FF 51 07 A1 20 | 0 90 3E 64", "00 90 3C 64 00 FF 51 03 07 A1 20 00 90 3E 64"},
        {"0 FF 2F", "00 FF 2F 00"},
        {"0 C5 10 | 3 C5 11", "00 C5 10 03 11"},
        {"0 90 3C 64 | 0 91 3C 64 | 0 91 3D 64", "00 90 3C 64 00 91 3C 64 00 3D 64"},
        {"0 D2 40 | 0 E2 00 40 | 0 E2 01 40", "00 D2 40 00 E2 00 40 00 01 40"},
        {"0 F0 F0 | 0 F0 F7", "00 F0 01 F0 00 F0 01 F7"},  // system events always write their status
        {"0 F8", "00 F8 00"},
        {payload130, expected130},
        {meta128, expected128},
        {"4294967295 90 3C 64", "8F FF FF FF 7F 90 3C 64"},
    };
    for (const auto& [track, bytes] : cases) {
        Song song;
        const Track t = test::trackFrom(song, track);
        ByteStream out;
        EXPECT_EQ(encodeTrack(out, t), 0);
        EXPECT_EQ(test::toHex(out.bytes), test::toHex(hex(bytes))) << track;
    }
}

// Data bytes are copied as held, without masking to 7 bits. The status is left out only when the
// first data byte is below 0x80: 90 3C 80 drops its 90 after 90 FF FF because 3C still reads as
// data, while C0 85 repeats C0 after C0 05.
TEST(EncodeTrack, DataBytesAreWrittenAsHeld) {
    Song song;
    Track track = makeTrack(song);
    appendNewEvent(track, 0, 0x90, 0xBC, 0xE4, nullptr, 0);
    // A damaged file's first data byte at 0x80 or above would read as a status
    // byte after running status: its status is written again.
    appendNewEvent(track, 0, 0x90, 0xFF, 0xFF, nullptr, 0);
    appendNewEvent(track, 0, 0x90, 0x3C, 0x80, nullptr, 0);
    appendNewEvent(track, 0, 0xC0, 0x05, 0, nullptr, 0);
    appendNewEvent(track, 0, 0xC0, 0x85, 0, nullptr, 0);
    ByteStream out;
    EXPECT_EQ(encodeTrack(out, track), 0);
    EXPECT_EQ(test::toHex(out.bytes), "00 90 BC E4 00 90 FF FF 00 3C 80 00 C0 05 00 C0 85");
}

TEST(EncodeTrack, StopsAtTheFirstFailedWrite) {
    Song song;
    // The encoded bytes are 81 48 (delta 200), 90 3C 64, 00, FF 01, 03, then the three text bytes.
    // Indices 0, 1 and 5 lie in delta times and 8 is the payload length, so only limits 0, 1, 5
    // and 8 stop inside a variable-length number.
    const Track track = test::trackFrom(song, "200 90 3C 64 | 0 FF 01 'abc'");
    struct Case {
        std::size_t limit;
        std::string console;
    };
    // Failing inside a delta time or a payload length prints the varlen line.
    const Case cases[] = {
        {0, "デルタタイム出力でエラー\n"}, {1, "デルタタイム出力でエラー\n"}, {2, ""}, {4, ""},
        {5, "デルタタイム出力でエラー\n"}, {7, ""}, {8, "デルタタイム出力でエラー\n"}, {9, ""},
    };
    for (const Case& c : cases) {
        test::ConsoleCapture console;
        ByteStream out;
        out.limit = c.limit;
        EXPECT_EQ(encodeTrack(out, track), -1) << c.limit;
        EXPECT_EQ(console.text(), c.console) << c.limit;
        // Bytes are accepted up to the limit, so the stream holds exactly limit bytes when
        // encodeTrack gives up.
        EXPECT_EQ(out.bytes.size(), c.limit);
    }
}

TEST(EncodeTrack, WithAndWithoutALimitTheBytesAgree) {
    // Without a limit the encoder works a block at a time; with one, byte by byte.
    // A long Track of every kind of Event, payloads up to past a block, times of
    // every width, after bytes already in the stream.
    Song song;
    Track track = makeTrack(song);
    std::uint32_t seed = 99;
    // A fixed-seed linear congruential generator makes the Track the same on every run.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 60000; ++i) {
        const std::uint32_t r = next();
        // One time in four a full random word shifted right by 0 to 31 bits gives a delta of any
        // width; otherwise the delta is under 100.
        const std::uint32_t time = (r & 0x300) == 0 ? next() >> (next() % 32) : r % 100;
        switch (r % 7) {
            case 0: {
                const std::vector<std::uint8_t> text((next() % 50 == 0) ? 70000 + next() % 1000 : next() % 200,
                                                     static_cast<std::uint8_t>(i));
                appendNewEvent(track, time, 0xFF, static_cast<std::uint8_t>(next() & 0x7F), 0, text.data(),
                               text.size());
                break;
            }
            case 1: {
                const std::vector<std::uint8_t> bytes(next() % 300, 0x42);
                appendNewEvent(track, time, 0xF0, 0, 0, bytes.data(), bytes.size());
                break;
            }
            case 2: appendNewEvent(track, time, static_cast<std::uint8_t>(0xC0 | (r >> 28)), next() & 0xFF, 0, nullptr, 0); break;
            default:
                // Four kinds in seven are two-data-byte channel events from 0x80 to 0xBF, and some
                // have a first data byte of 0x80 or above so that the status must be repeated.
                appendNewEvent(track, time, static_cast<std::uint8_t>(0x80 | ((r >> 8) & 0x3F)),
                               static_cast<std::uint8_t>((next() & 0x7F) | ((r & 0x1000) ? 0x80 : 0)),
                               static_cast<std::uint8_t>(next() & 0x7F), nullptr, 0);
        }
    }
    ByteStream block;
    // Both streams start with three bytes, so the encoder has to append after them.
    block.bytes = {1, 2, 3};
    ByteStream checked;
    checked.bytes = {1, 2, 3};
    // A limit of 1 GiB is far above the output, so it never trips but still makes the stream take
    // the byte-by-byte path.
    checked.limit = std::size_t{1} << 30;
    EXPECT_EQ(encodeTrack(block, track), 0);
    EXPECT_EQ(encodeTrack(checked, track), 0);
    EXPECT_GT(block.bytes.size(), std::size_t{1} << 20);
    EXPECT_TRUE(block.bytes == checked.bytes);
}
