#include <gtest/gtest.h>

#include "passes/track_layout.h"
#include "platform/file_input.h"
#include "smf_read/smf_reader.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/song_text.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;
using test::operator+;

namespace {

struct Read {
    int result;
    Song song;
    std::string console;
};

Read readBytes(const Bytes& bytes) {
    test::ConsoleCapture console;
    Read r{0, Song{}, ""};
    r.result = readSongFromBytes(r.song, bytes.data(), bytes.size());
    r.console = console.text();
    return r;
}

const Bytes kNote = hex("00 90 3C 64 60 3C 00 00 FF 2F 00");
const std::string kHeaderTrace = "; Main Header Size 6 byte.\n; midi format 1\n; track count 2\n; Time base   480\n";

}  // namespace

TEST(ReadSong, TracesAWellFormedFile) {
    const Bytes body1 = test::operator+(hex("00 FF 03 0F 'Conductor track' 00 FF 51 03 07 A1 20"), hex("00 FF 2F 00"));
    const Read r = readBytes(test::smfFile(1, 480, {body1, kNote}));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.console, kHeaderTrace +
                             "; Track 0\tTrack Data Size 30 byte.\n"
                             "曲名/トラック名:\"Conductor track\"\n"
                             "; Track 1\tTrack Data Size 11 byte.\n");
    EXPECT_EQ(r.song.format, 1);
    EXPECT_EQ(r.song.division, 480);
    EXPECT_EQ(r.song.timeMode, TimeMode::Delta);
    EXPECT_EQ(test::songText(r.song),
              (std::vector<std::string>{"0 FF 03 43 6F 6E 64 75 63 74 6F 72 20 74 72 61 63 6B | 0 FF 51 07 A1 20 | 0 FF 2F",
                                        "0 90 3C 64 | 96 90 3C 00 | 0 FF 2F"}));
}

TEST(ReadSong, HeaderLengthAndCounts) {
    // Longer headers are skipped; the first track chunk follows them.
    Bytes ten = hex("'MThd' 00 00 00 0A 00 00 00 01 00 60 AA BB CC DD") + test::trackChunk(kNote);
    Read r = readBytes(ten);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.song.tracks.size(), 1u);

    Bytes big = hex("'MThd' 00 00 10 00 00 07 00 00 E7 28") + Bytes(4090, 0);
    r = readBytes(big);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.console, "; Main Header Size 4096 byte.\n; midi format 7\n; track count 0\n; Time base   59176\n");
    EXPECT_EQ(r.song.format, 7);
    EXPECT_EQ(r.song.division, 0xE728);
    EXPECT_TRUE(r.song.tracks.empty());

    // More chunks than announced: the extra ones are never read.
    Bytes extra = test::smfFile(0, 96, {kNote, hex("'garbage'")});
    extra[11] = 1;
    r = readBytes(extra);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.song.tracks.size(), 1u);
}

TEST(ReadSong, FailuresPrintTheirLineAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string console;
        std::size_t tracks;
        std::uint16_t division;
    };
    Bytes threeAnnounced = test::smfFile(1, 480, {kNote, kNote});
    threeAnnounced[11] = 3;
    Bytes privateChunk = test::smfFile(1, 480, {kNote}) + hex("'XYZW' 00 00 00 00") + test::trackChunk(kNote);
    privateChunk[11] = 2;
    const Case cases[] = {
        {"empty file", {}, "File Header 読み込みでエラー\n", 0, 0},
        {"short header", hex("'MThd' 00 00"), "File Header 読み込みでエラー\n", 0, 0},
        {"not a MIDI file", hex("'RIFF' 00 00 00 06"),
         "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ\n", 0, 0},
        {"header length 5", hex("'MThd' 00 00 00 05 00 00 00 00 00 60"),
         "; Main Header Size 5 byte.\nMain Headerのサイズ(5BYTE)が異常だよ？\n", 0, 0},
        {"header length 4097", hex("'MThd' 00 00 10 01"),
         "; Main Header Size 4097 byte.\nMain Headerのサイズ(4097BYTE)が異常だよ？\n", 0, 0},
        {"header length FFFFFFFF", hex("'MThd' FF FF FF FF"),
         "; Main Header Size 4294967295 byte.\nMain Headerのサイズ(4294967295BYTE)が異常だよ？\n", 0, 0},
        {"header data cut", hex("'MThd' 00 00 00 06 00 01 00"),
         "; Main Header Size 6 byte.\nMain Header 読み込みでエラー\n", 0, 0},
        {"header length past the end", hex("'MThd' 00 00 00 08 00 01 00 01 01 E0 00"),
         "; Main Header Size 8 byte.\n; midi format 1\n; track count 1\n; Time base   480\n"
         "Main Header の後が途切れてる\n",
         0, 480},
        {"fewer chunks than announced", threeAnnounced,
         "; Main Header Size 6 byte.\n; midi format 1\n; track count 3\n; Time base   480\n"
         "; Track 0\tTrack Data Size 11 byte.\n; Track 1\tTrack Data Size 11 byte.\n"
         "; Track 2\tTrack Header 読み込みでエラー\n",
         2, 480},
        {"private chunk between tracks", privateChunk,
         kHeaderTrace + "; Track 0\tTrack Data Size 11 byte.\n"
                        "; Track 1\tTrack Header チャンク'MTrk'を認識できない、トラックが壊れてる\n",
         1, 480},
        {"chunk longer than the file", hex("'MThd' 00 00 00 06 00 00 00 01 00 60 'MTrk' 00 00 00 10 00 90 3C 64"),
         "; Main Header Size 6 byte.\n; midi format 0\n; track count 1\n; Time base   96\n"
         "; Track 0\tTrack Data Size 16 byte.\n"
         "デルタタイム読み込みでエラー、midiファイル壊れてませんか？\nStatus 読み込みでエラー\n",
         1, 96},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_EQ(r.result, -1) << c.name;
        EXPECT_EQ(r.console, c.console) << c.name;
        EXPECT_EQ(r.song.tracks.size(), c.tracks) << c.name;
        EXPECT_EQ(r.song.division, c.division) << c.name;
    }
}

TEST(ReadSong, ShortChunkLengthMovesTheNextHeader) {
    // The first chunk declares 2 bytes but its first event is 4: the next chunk
    // header is read right after that event.
    Bytes bytes = hex("'MThd' 00 00 00 06 00 01 00 02 00 60 'MTrk' 00 00 00 02 00 90 3C 64") + test::trackChunk(kNote);
    const Read r = readBytes(bytes);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(test::songText(r.song), (std::vector<std::string>{"0 90 3C 64", "0 90 3C 64 | 96 90 3C 00 | 0 FF 2F"}));
}

TEST(ReadSong, OpensFilesByPath) {
    test::TempDir dir;
    test::ConsoleCapture console;
    Song song;
    EXPECT_EQ(readSong(song, dir.path()), -1);  // a folder
    EXPECT_EQ(readSong(song, dir.file("missing.mid")), -1);
    EXPECT_EQ(console.text(), "File Openできなかった\nFile Openできなかった\n");
    // UTF-8 names open, and on POSIX Shift_JIS ones too: there the bytes reach the
    // file system as given (on Windows paths are UTF-8, from the UTF-16 command line).
    std::vector<std::string> names = {"ピアノ.mid", "\xF0\x9F\x8E\xB5.mid"};
#ifndef _WIN32
    names.push_back("\x83\x73\x83\x41\x83\x6D.mid");
#endif
    for (const std::string& name : names) {
        test::writeFile(dir.file(name), test::smfFile(0, 96, {kNote}));
        Song named;
        EXPECT_EQ(readSong(named, dir.file(name)), 0);
        EXPECT_EQ(named.tracks.size(), 1u);
    }
}

TEST(ReadSong, ALargeFileGivesBackWhatWasReadAndReadsTheSame) {
    // Over 8 MB, so that the bytes read go back to the system, a few MB at a time,
    // while reading: notes with running status, a long system-exclusive event past
    // the first 8 MB, and a second track after them. Read from the file it must be
    // what the bytes give.
    Bytes first;
    first.reserve(9u << 20);
    for (std::uint32_t i = 0; first.size() < (8u << 20) + 4096; ++i) {
        const std::uint8_t key = static_cast<std::uint8_t>(0x30 + i % 40);
        const Bytes note = i % 1000 == 0 ? hex("01 91") + Bytes{key, 0x50} : Bytes{0x01, key, 0x50};
        first.insert(first.end(), note.begin(), note.end());
    }
    const Bytes sysex = hex("00 F0 84 80 01") + Bytes(0x10000, 0x11) + hex("F7");
    first.insert(first.end(), sysex.begin(), sysex.end());
    const Bytes more = hex("05 92 40 70 00 FF 2F 00");
    first.insert(first.end(), more.begin(), more.end());
    const Bytes file = test::smfFile(1, 480, {first, hex("00 FF 01 04 'last' 10 93 24 40 00 FF 2F 00")});

    test::TempDir dir;
    test::writeFile(dir.file("large.mid"), file);
    test::ConsoleCapture console;
    Song fromFile;
    ASSERT_EQ(readSong(fromFile, dir.file("large.mid")), 0);
    Song fromBytes;
    ASSERT_EQ(readSongFromBytes(fromBytes, file.data(), file.size()), 0);
    ASSERT_EQ(fromFile.tracks.size(), 2u);
    const std::vector<std::string> expected = test::songText(fromBytes);
    EXPECT_TRUE(test::songText(fromFile) == expected);
    // Bytes given back read as zeros: none of them may be read again.
    Bytes scribbled = file;
    std::size_t released = 0;
    Song fromScribbled;
    ASSERT_EQ(readSongFromBytes(fromScribbled, scribbled.data(), scribbled.size(),
                                [&](std::size_t offset) {
                                    std::fill(scribbled.begin(), scribbled.begin() + offset, 0);
                                    released = offset;
                                }),
              0);
    EXPECT_GT(released, 6u << 20);
    EXPECT_TRUE(test::songText(fromScribbled) == expected);
}

TEST(ReadSong, LargeFilesReadAsTheirBytes) {
    // Large files as read from disk, whatever way they come into memory, give what
    // their bytes give in memory: result, Song and console. Notes around a
    // system-exclusive event of 6 MB, a file cut off inside a note and inside a
    // payload, a track chunk that declares more than the file holds, a header
    // longer than six bytes, and a large file that is no MIDI file.
    Bytes notes;
    for (std::uint32_t i = 0; notes.size() < (5u << 20); ++i) {
        const Bytes note = {0x01, static_cast<std::uint8_t>(0x90 | (i % 3)), static_cast<std::uint8_t>(0x30 + i % 40), 0x50};
        notes.insert(notes.end(), note.begin(), note.end());
    }
    const Bytes bigSysex = hex("00 F0 83 80 80 00") + Bytes(6u << 20, 0x22) + hex("F7");
    const Bytes whole = test::smfFile(1, 96, {notes + bigSysex + notes + hex("00 FF 2F 00"), hex("00 FF 01 03 'end' 00 FF 2F 00")});
    Bytes longHeader = hex("'MThd' 00 00 00 0A 00 01 00 01 00 60 AA BB CC DD 'MTrk'");
    const Bytes body = notes + notes + hex("00 FF 2F 00");
    longHeader = longHeader + Bytes{static_cast<std::uint8_t>(body.size() >> 24), static_cast<std::uint8_t>(body.size() >> 16),
                                    static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())} + body;
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"whole", whole},
        {"cut inside a note", Bytes(whole.begin(), whole.begin() + (9u << 20) + 3)},
        {"cut inside the payload", Bytes(whole.begin(), whole.begin() + (8u << 20))},
        {"chunk longer than the file", test::smfFile(0, 96, {notes}) + Bytes{}},
        {"long header", longHeader},
        {"no MIDI file", Bytes(5u << 20, 0x4D)},
    };
    test::TempDir dir;
    for (const auto& [name, bytes] : files) {
        Bytes file = bytes;
        if (std::string(name) == "chunk longer than the file") file.resize(file.size() - 1000);
        test::writeFile(dir.file("large.mid"), file);
        const Read fromBytes = readBytes(file);
        // Read whole before decoding, and decoded while a thread goes on reading.
        for (const bool inBackground : {false, true}) {
            test::ConsoleCapture console;
            Song fromFile;
            std::size_t bytesRead = 0;
            ReadOptions options;
            options.readInBackground = inBackground;
            const int result = readSong(fromFile, dir.file("large.mid"), &bytesRead, options);
            EXPECT_EQ(result, fromBytes.result) << name << inBackground;
            EXPECT_EQ(console.text(), fromBytes.console) << name << inBackground;
            EXPECT_TRUE(test::songText(fromFile) == test::songText(fromBytes.song)) << name << inBackground;
            EXPECT_EQ(fromFile.format, fromBytes.song.format) << name << inBackground;
            EXPECT_EQ(fromFile.division, fromBytes.song.division) << name << inBackground;
            EXPECT_EQ(bytesRead, std::string(name) == "no MIDI file" ? 8u : file.size()) << name << inBackground;
        }
    }
}

#ifndef _WIN32
TEST(ReadSong, AReadErrorPartWayIsAFailedOpenWhenReadInBackgroundToo) {
    // A read that fails part way through a large file fails the open: its line
    // alone (none of the trace or text events of what was decoded meanwhile),
    // nothing in the Song, no bytes read; as when the file is read whole first.
    Bytes first = hex("00 FF 03 04 'name'");
    for (std::uint32_t i = 0; first.size() < (6u << 20); ++i) {
        const Bytes note = {0x01, 0x90, static_cast<std::uint8_t>(0x30 + i % 40), 0x50};
        first.insert(first.end(), note.begin(), note.end());
    }
    const Bytes file = test::smfFile(1, 96, {first + hex("00 FF 2F 00"), hex("00 FF 01 03 'end' 00 FF 2F 00")});
    test::TempDir dir;
    test::writeFile(dir.file("large.mid"), file);
    for (const std::size_t failingAt : {std::size_t{100}, std::size_t{3u << 20}, file.size() - 5}) {
        for (const bool inBackground : {false, true}) {
            test::ConsoleCapture console;
            Song song;
            setTimeMode(song, TimeMode::Absolute);
            std::size_t bytesRead = 1;
            ReadOptions options;
            options.readInBackground = inBackground;
            options.splitFormat0ByChannel = true;
            options.inputFaults.failingReadAt = failingAt;
            const int result = readSong(song, dir.file("large.mid"), &bytesRead, options);
            EXPECT_EQ(result, -1) << failingAt << inBackground;
            EXPECT_EQ(console.text(), "File Openできなかった\n") << failingAt << inBackground;
            EXPECT_TRUE(song.tracks.empty()) << failingAt << inBackground;
            EXPECT_EQ(song.format, 0) << failingAt << inBackground;
            EXPECT_EQ(song.division, 0) << failingAt << inBackground;
            EXPECT_EQ(song.timeMode, TimeMode::Absolute) << failingAt << inBackground;
            EXPECT_EQ(bytesRead, 0u) << failingAt << inBackground;
        }
    }
}
#endif

TEST(ReadSong, AFormat0FileSplitAsReadIsWhatTheFormatConversionMakesOfIt) {
    // Read with the split asked for, a format 0 file comes out as reading it and
    // converting it to format 1 gives: result, console, Song. Conductor events out
    // of eventOrder (a system-exclusive event after a tempo event at one time),
    // a second Track after an end of track that starts its times again, a run of
    // bare end-of-track events, running status after a meta event, a second chunk,
    // a file cut off, a header with no track chunk, a format 1 file (not split),
    // and enough notes on every channel to fill several pieces of every Track.
    const Bytes first = hex("00 FF 03 04 'song' 00 FF 51 03 07 A1 20 00 F0 02 7E F7 00 C1 05"
                            "10 90 3C 64 00 91 40 60 05 FF 01 02 'hi' 10 3C 00 20 81 40 00"
                            "00 FF 58 04 04 02 18 08 30 FF 2F 00"
                            "08 92 30 30 10 FF 06 01 'm' 04 30 00 00 FF 2F 00 00 FF 2F 00 60 FF 2F 00"
                            "00 B3 07 64");
    const Bytes second = hex("00 FF 51 03 05 00 00 05 95 24 50 50 85 24 40 00 FF 2F 00");
    Bytes busy;
    for (std::uint32_t i = 0; i < 300000; ++i) {
        const Bytes note = {static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>(0x90 | (i % 16)),
                            static_cast<std::uint8_t>(0x30 + i % 40), static_cast<std::uint8_t>(i % 2 == 0 ? 0x50 : 0)};
        busy.insert(busy.end(), note.begin(), note.end());
        if (i % 50000 == 0) busy = busy + hex("00 FF 51 03 07 A1 20");
    }
    const Bytes whole = test::smfFile(0, 480, {first, second});
    Bytes noChunk = test::smfFile(0, 96, {});
    noChunk[11] = 1;
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"two chunks", whole},
        {"cut off", Bytes(whole.begin(), whole.end() - 9)},
        {"no track chunk", noChunk},
        {"format 1", test::smfFile(1, 480, {first, second})},
        {"busy", test::smfFile(0, 96, {busy + hex("00 FF 2F 00")})},
        {"not a MIDI file", hex("'RIFF' 00 00 00 06")},
    };
    for (const auto& [name, bytes] : files) {
        for (const TimeMode mode : {TimeMode::Delta, TimeMode::Absolute}) {
            test::ConsoleCapture splitConsole;
            Song split;
            setTimeMode(split, mode);
            ReadOptions options;
            options.splitFormat0ByChannel = true;
            const int splitResult = readSongFromBytes(split, bytes.data(), bytes.size(), {}, options);
            const std::string splitText = splitConsole.text();
            const bool wasFormat0 = bytes.size() >= 10 && bytes[0] == 'M' && bytes[9] == 0;
            if (wasFormat0) {
                EXPECT_EQ(split.format, 1) << name;
            }

            test::ConsoleCapture console;
            Song converted;
            setTimeMode(converted, mode);
            const int result = readSongFromBytes(converted, bytes.data(), bytes.size());
            // As a default run lays out what it reads.
            if (converted.format == 0) convertFormat(converted, 1);
            if (split.format == 0) convertFormat(split, 1);
            EXPECT_EQ(splitResult, result) << name;
            EXPECT_EQ(splitText, console.text()) << name;
            EXPECT_EQ(split.format, converted.format) << name;
            EXPECT_EQ(split.division, converted.division) << name;
            EXPECT_EQ(split.timeMode, converted.timeMode) << name;
            EXPECT_TRUE(test::songText(split) == test::songText(converted)) << name;
        }
    }
}
