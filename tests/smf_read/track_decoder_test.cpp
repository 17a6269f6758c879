#include <gtest/gtest.h>

#include "smf_read/track_decoder.h"
#include "smf_read/var_len_reader.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/song_text.h"

using namespace vorlanthe;
using test::hex;
using test::operator+;

namespace {

const std::string kVarLenError = "デルタタイム読み込みでエラー、midiファイル壊れてませんか？\n";
const std::string kStatusError = "Status 読み込みでエラー\n";
const std::string kReadError = "読み込みエラー、midiファイル壊れてませんか？\n";
const std::string kNoStatus = "警告:MIDIフォーマット異常 Status(0)処理強行\n";

struct Decoded {
    int result;
    std::vector<std::string> tracks;
    std::string console;
    std::size_t position;
};

// Decodes the bytes as one chunk into a Song in the given mode; the declared
// length is the byte count unless given.
Decoded decode(const test::Bytes& bytes, std::int64_t declared = -1, TimeMode mode = TimeMode::Delta,
               bool channelRuns = true) {
    test::ConsoleCapture console;
    Song song;
    setTimeMode(song, mode);
    ByteCursor in = makeCursor(bytes.data(), bytes.size());
    const auto length = static_cast<std::uint32_t>(declared < 0 ? bytes.size() : declared);
    const int result = readTrackEvents(in, song, length, nullptr, channelRuns);
    return {result, test::songText(song), console.text(), in.position};
}

// The Tracks as decoded into a Song in Delta mode and then switched to Absolute.
std::vector<std::string> decodedThenAbsolute(const test::Bytes& bytes, std::int64_t declared = -1) {
    test::ConsoleCapture console;
    Song song;
    ByteCursor in = makeCursor(bytes.data(), bytes.size());
    readTrackEvents(in, song, static_cast<std::uint32_t>(declared < 0 ? bytes.size() : declared));
    setTimeMode(song, TimeMode::Absolute);
    return test::songText(song);
}

// A Song already in Absolute mode gets absolute times, the same as switching after
// reading: dropped events' time carried, a lost delta time lost, each Track from 0.
void expectAbsoluteReadingAgrees(const test::Bytes& bytes, std::int64_t declared, const char* name) {
    const Decoded delta = decode(bytes, declared);
    const Decoded absolute = decode(bytes, declared, TimeMode::Absolute);
    EXPECT_EQ(absolute.tracks, decodedThenAbsolute(bytes, declared)) << name;
    EXPECT_EQ(absolute.result, delta.result) << name;
    EXPECT_EQ(absolute.console, delta.console) << name;
    EXPECT_EQ(absolute.position, delta.position) << name;
}

struct DecoderCase {
    const char* name;
    const char* bytes;
    int result;
    std::vector<std::string> tracks;
    std::string console;
};

}  // namespace

TEST(ReadVarLen, EveryWidthAndTheWrap) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"00", 0},
        {"7F", 127},
        {"81 00", 128},
        {"FF 7F", 16383},
        {"81 80 00", 16384},
        {"FF FF FF 7F", 268435455},
        {"81 80 80 80 00", 268435456},
        {"88 80 80 80 00", INT32_MIN},
        {"8F FF FF FF 7F", -1},
    };
    for (const auto& [text, value] : cases) {
        test::ConsoleCapture console;
        const test::Bytes bytes = hex(text);
        ByteCursor in = makeCursor(bytes.data(), bytes.size());
        EXPECT_EQ(readVarLen(in), value) << text;
        EXPECT_EQ(console.text(), "") << text;
        EXPECT_EQ(in.position, bytes.size());
    }
    test::ConsoleCapture console;
    const test::Bytes endless = hex("81 82 83");
    ByteCursor in = makeCursor(endless.data(), endless.size());
    EXPECT_EQ(readVarLen(in), -1);
    EXPECT_EQ(console.text(), kVarLenError);
}

TEST(ReadTrackEvents, DecodesChunks) {
    const DecoderCase cases[] = {
        {"empty chunk", "", 0, {}, ""},
        {"running status", "00 90 3C 64 60 3C 00 00 FF 2F 00", 0, {"0 90 3C 64 | 96 90 3C 00 | 0 FF 2F"}, ""},
        {"events after the end of track", "00 FF 2F 00 00 90 3C 64", 0, {"0 FF 2F", "0 90 3C 64"}, ""},
        {"no end of track", "00 C0 05 10 D0 40", 0, {"0 C0 05 | 16 D0 40"}, ""},
        {"end of track with payload", "00 FF 2F 01 00 00 90 3C 64", 0, {"0 FF 2F 00", "0 90 3C 64"}, ""},
        {"track name trimmed", "00 FF 03 06 'Piano' 00", 0, {"0 FF 03 50 69 61 6E 6F"},
         "曲名/トラック名:\"Piano\"\n"},
        {"one zero byte trimmed", "00 FF 03 04 'ab' 00 00", 0, {"0 FF 03 61 62 00"}, "曲名/トラック名:\"ab\"\n"},
        {"every text type is shown",
         "00 FF 01 01 'a' 00 FF 02 01 'b' 00 FF 04 01 'c' 00 FF 05 01 'd' 00 FF 08 01 'e' 00 FF 09 01 'f'", 0,
         {"0 FF 01 61 | 0 FF 02 62 | 0 FF 04 63 | 0 FF 05 64 | 0 FF 08 65 | 0 FF 09 66"},
         "テキスト:\"a\"\n著作権表示:\"b\"\n楽器名:\"c\"\n歌詞:\"d\"\nプログラム名(音色名):\"e\"\nデバイス名(音源名):\"f\"\n"},
        {"marker kept as read", "00 FF 06 02 'A' 00", 0, {"0 FF 06 41 00"}, ""},
        {"data byte before any status", "3C 00 90 3C 64", 0, {"0 90 3C 64"}, kNoStatus},
        {"running status FF after a meta event", "00 FF 51 03 07 A1 20 00 2F 00", 0, {"0 FF 51 07 A1 20 | 0 FF 2F"},
         ""},
        {"data bytes are not checked", "00 90 3C 90", 0, {"0 90 3C 90"}, ""},
        {"system exclusive", "00 F0 05 7E 7F 09 01 F7 00 F7 01 F8", 0, {"0 F0 7E 7F 09 01 F7 | 0 F7 F8"}, ""},
        {"five-byte delta time", "8F FF FF FF 7F 90 3C 64", 0, {"4294967295 90 3C 64"}, ""},
        // Channel running status goes on across a meta event, as some sequencers write it.
        {"channel status after a text event", "00 90 3C 64 00 FF 01 01 61 00 3E 64", 0,
         {"0 90 3C 64 | 0 FF 01 61 | 0 90 3E 64"}, "テキスト:\"a\"\n"},
        // A dropped event passes its delta time on, so later events keep their place.
        {"empty text events keep their time", "10 FF 03 00 20 FF 01 01 00 05 90 3C 64 07 FF 01 00 01 FF 2F 00", 0,
         {"53 90 3C 64 | 8 FF 2F"}, ""},
        {"negative length dropped, its payload decoded as events", "10 F0 8F FF FF FF 7F 05 90 3C 64", 0,
         {"21 90 3C 64"}, ""},
        {"file ends where a delta time begins", "00 90 3C 64", -1, {"0 90 3C 64"}, kVarLenError + kStatusError},
        {"file ends inside a delta time", "00 90 3C 64 81", -1, {"0 90 3C 64"}, kVarLenError + kStatusError},
        {"file ends after a delta time", "00 90 3C 64 00", -1, {"0 90 3C 64"}, kStatusError},
        {"file ends inside a payload length", "00 C0 01 00 FF 01 81", -1, {"0 C0 01"}, kVarLenError + kReadError},
        {"file ends at a data byte", "00 C0 01 00 90 3C", -1, {"0 C0 01"}, kReadError},
        {"file ends at a meta type", "00 C0 01 00 FF", -1, {"0 C0 01"}, kReadError},
        {"payload longer than the file", "00 FF 2F 00 00 F0 FF FF FF 7F 01 02", -1, {"0 FF 2F"}, kReadError},
    };
    for (const DecoderCase& c : cases) {
        const test::Bytes bytes = hex(c.bytes);
        // Cases that end early declare one more byte than they hold.
        const bool cutShort = c.result != 0;
        const std::int64_t declared = cutShort ? static_cast<std::int64_t>(bytes.size()) + 1 : -1;
        const Decoded d = decode(bytes, declared);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.tracks, c.tracks) << c.name;
        EXPECT_EQ(d.console, c.console) << c.name;
        expectAbsoluteReadingAgrees(bytes, declared, c.name);
    }
    expectAbsoluteReadingAgrees(hex("10 90 3C 64 20 80 3C 00 05 FF 2F 00 03 90 3E 64 04 FF 01 00 06 80 3E 00"),
                                -1, "times add up within a Track and start again in the next");
    expectAbsoluteReadingAgrees(hex("8F FF FF FF 7F 90 3C 64 02 80 3C 00"), -1, "the sum wraps");
}

namespace {

std::string systemMessageWarning(unsigned status) {
    return "警告:MIDIフォーマット異常 Status(" + std::to_string(status) + ")処理強行\n";
}

}  // namespace

// A recorded live stream may leave system common and real-time messages in a
// track: each is skipped with its data bytes, its time going to the next event.
TEST(ReadTrackEvents, SystemMessagesInATrackAreSkippedWithTheirDataBytes) {
    // A C major scale, a message before the fifth note; the scale's notes 16 ticks apart.
    const auto scale = [](const std::string& message) {
        return hex("00 90 3C 64 10 3C 00 00 3E 64 10 3E 00 00 40 64 10 40 00 00 41 64 10 41 00 08 " + message +
                   " 08 43 64 10 43 00 00 45 64 10 45 00 00 47 64 10 47 00 00 48 64 10 48 00 00 FF 2F 00");
    };
    const std::string notes =
        "0 90 3C 64 | 16 90 3C 00 | 0 90 3E 64 | 16 90 3E 00 | 0 90 40 64 | 16 90 40 00 | 0 90 41 64 | 16 90 41 00 | "
        "16 90 43 64 | 16 90 43 00 | 0 90 45 64 | 16 90 45 00 | 0 90 47 64 | 16 90 47 00 | 0 90 48 64 | 16 90 48 00 | "
        "0 FF 2F";
    const std::pair<const char*, unsigned> messages[] = {
        {"F1 7F", 0xF1}, {"F2 10 20", 0xF2}, {"F3 05", 0xF3}, {"F4", 0xF4}, {"F5", 0xF5}, {"F6", 0xF6},
        {"F8", 0xF8},    {"F9", 0xF9},       {"FA", 0xFA},    {"FB", 0xFB}, {"FC", 0xFC}, {"FD", 0xFD},
        {"FE", 0xFE},
    };
    for (const auto& [message, status] : messages) {
        const Decoded d = decode(scale(message));
        EXPECT_EQ(d.result, 0) << message;
        EXPECT_EQ(d.tracks, std::vector<std::string>{notes}) << message;
        EXPECT_EQ(d.console, systemMessageWarning(status)) << message;
        expectAbsoluteReadingAgrees(scale(message), -1, message);
    }

    const DecoderCase cases[] = {
        // A status byte where a data byte is due ends the message; it is read as
        // the next event's delta time (0x90 0x3C: 2108 ticks) and the byte after
        // it at the status position.
        {"a status byte ends the data early", "00 90 3C 64 00 F2 10 90 3C 40 00 00 FF 2F 00", 0,
         {"0 90 3C 64 | 2108 90 40 00 | 0 FF 2F"}, systemMessageWarning(0xF2)},
        // The running status before the message goes on after it.
        {"running status goes on across it", "00 90 3C 64 05 F8 07 3C 00 00 FF 2F 00", 0,
         {"0 90 3C 64 | 12 90 3C 00 | 0 FF 2F"}, systemMessageWarning(0xF8)},
        {"and after a meta event too", "00 FF 51 03 07 A1 20 00 FE 00 2F 00", 0, {"0 FF 51 07 A1 20 | 0 FF 2F"},
         systemMessageWarning(0xFE)},
        {"several in a row", "03 F8 04 FA 05 FC 06 90 3C 64", 0, {"18 90 3C 64"},
         systemMessageWarning(0xF8) + systemMessageWarning(0xFA) + systemMessageWarning(0xFC)},
        {"the file ends inside its data bytes", "00 90 3C 64 00 F2 10", -1, {"0 90 3C 64"},
         systemMessageWarning(0xF2) + kReadError},
    };
    for (const DecoderCase& c : cases) {
        const test::Bytes bytes = hex(c.bytes);
        const std::int64_t declared = c.result != 0 ? static_cast<std::int64_t>(bytes.size()) + 1 : -1;
        const Decoded d = decode(bytes, declared);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.tracks, c.tracks) << c.name;
        EXPECT_EQ(d.console, c.console) << c.name;
        expectAbsoluteReadingAgrees(bytes, declared, c.name);
    }
}

TEST(ReadTrackEvents, ChunkEndDecidesWhereDecodingStops) {
    // An event that crosses the declared end is read whole, and nothing after it.
    const test::Bytes bytes = hex("00 90 3C 64 00 90 3E 64");
    Decoded d = decode(bytes, 2);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.tracks, std::vector<std::string>{"0 90 3C 64"});
    EXPECT_EQ(d.position, 4u);
    // Lengths from 0x80000000 up put the end before the start: nothing is read.
    for (std::int64_t length : {0x80000000LL, 0xFFFFFFFFLL}) {
        d = decode(bytes, length);
        EXPECT_EQ(d.result, 0);
        EXPECT_TRUE(d.tracks.empty());
        EXPECT_EQ(d.position, 0u);
    }
}

TEST(ReadTrackEvents, BareEndOfTrackEventsAfterTheFirstTrackFoldIntoOne) {
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<std::string> tracks;
    };
    const Case cases[] = {
        {"the first and the second stay apart", "00 FF 2F 00 05 FF 2F 00", {"0 FF 2F", "5 FF 2F"}},
        {"a run keeps its latest time", "00 FF 2F 00 05 FF 2F 00 09 FF 2F 00 03 2F 00", {"0 FF 2F", "9 FF 2F"}},
        {"a carried time counts", "00 FF 2F 00 01 FF 2F 00 05 FF 03 00 06 FF 2F 00", {"0 FF 2F", "11 FF 2F"}},
        {"a track with events ends the run", "00 FF 2F 00 01 FF 2F 00 00 90 3C 64 00 FF 2F 00 02 FF 2F 00",
         {"0 FF 2F", "1 FF 2F", "0 90 3C 64 | 0 FF 2F", "2 FF 2F"}},
        {"a first track with events", "00 90 3C 64 00 FF 2F 00 07 FF 2F 00 04 FF 2F 00",
         {"0 90 3C 64 | 0 FF 2F", "7 FF 2F"}},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(hex(c.bytes));
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.tracks, c.tracks) << c.name;
        expectAbsoluteReadingAgrees(hex(c.bytes), -1, c.name);
    }
    // A chunk of nothing else costs two Tracks, however long.
    test::Bytes bytes;
    for (int i = 0; i < 3000; ++i) bytes = test::operator+(bytes, hex("00 FF 2F 00"));
    EXPECT_EQ(decode(bytes).tracks.size(), 2u);
}

TEST(ReadTrackEvents, ChunkOfZerosWarnsOncePerByte) {
    // Each zero is read as a delta time and again at the status position.
    const Decoded d = decode(test::operator+(test::Bytes(1000, 0), hex("00 FF 2F 00")), 1000);
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.tracks.empty());
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += kNoStatus;
    EXPECT_EQ(d.console, expected);
}

namespace {

// A chunk of channel events in every form the decoder tells apart, meta and
// system events among them: running status or not, delta times of one to five
// bytes, data bytes at or above 0x80, data bytes before any status, ends of track.
test::Bytes mixedChunk(std::uint32_t seed, std::size_t events) {
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    test::Bytes bytes;
    if (next(4) == 0) bytes.insert(bytes.end(), {0x00, 0x3C, 0x40});  // data before any status
    for (std::size_t i = 0; i < events; ++i) {
        const std::uint32_t width = next(10) < 7 ? 1 : 1 + next(5);
        for (std::uint32_t b = 1; b < width; ++b) bytes.push_back(static_cast<std::uint8_t>(0x80 | next(128)));
        bytes.push_back(static_cast<std::uint8_t>(next(128)));
        const std::uint32_t kind = next(40);
        if (kind == 0) {
            bytes.insert(bytes.end(), {0xFF, 0x01, 0x02, 'h', 'i'});
        } else if (kind == 1) {
            bytes.insert(bytes.end(), {0xF0, 0x02, 0x7E, 0xF7});
        } else if (kind == 2) {
            bytes.insert(bytes.end(), {0xFF, 0x2F, 0x00});
        } else {
            if (next(3) != 0) bytes.push_back(static_cast<std::uint8_t>(0x80 + next(0x70)));  // else running status
            bytes.push_back(static_cast<std::uint8_t>(next(8) == 0 ? 0x80 + next(128) : next(128)));
            bytes.push_back(static_cast<std::uint8_t>(next(128)));
        }
    }
    return bytes;
}

}  // namespace

TEST(ReadTrackEvents, RunsOfChannelEventsDecodeAsOneByOne) {
    // Channel events are decoded in runs straight from memory while they come
    // whole and plain; the result, console and position must be what decoding
    // each event through the cursor gives, wherever the chunk or the bytes end.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const test::Bytes whole = mixedChunk(seed, 2000);
        for (const std::size_t cut : {whole.size(), whole.size() / 2 + seed % 7, std::size_t{37} + seed % 5}) {
            const test::Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            for (const std::int64_t declared : {std::int64_t{-1}, static_cast<std::int64_t>(cut / 3),
                                                static_cast<std::int64_t>(cut) + 5}) {
                const Decoded expected = decode(bytes, declared, TimeMode::Delta, false);
                const Decoded runs = decode(bytes, declared);
                ASSERT_EQ(runs.tracks, expected.tracks) << seed << " " << cut << " " << declared;
                ASSERT_EQ(runs.console, expected.console) << seed;
                ASSERT_EQ(runs.result, expected.result) << seed;
                ASSERT_EQ(runs.position, expected.position) << seed;
            }
        }
    }
}
