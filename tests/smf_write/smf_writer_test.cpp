/*
 * Tests for writing and encoding a Song to SMF bytes: header and track chunk layout, the switch of
 * an Absolute-mode Song back to Delta, replacing files and keeping their mode, write and encoding
 * failures, the 16-bit Track count, and that encoding with up to two threads matches one thread
 * byte for byte and line for line. Support helpers capture console text, build Tracks from event
 * text, and read files back as hex so each case compares exact bytes. Failures are injected by the
 * index of the write that should fail, counted as the header writes, then a header and a body for
 * each Track.
 */
#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/file_output.h"
#include "passes/time_base.h"
#include "smf_write/smf_writer.h"
#include "smf_write/track_encoder.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/song_text.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;

TEST(WriteSong, HeaderAndChunks) {
    test::TempDir dir;
    test::ConsoleCapture console;
    {
        Song empty;
        empty.format = 1;
        empty.division = 0xE728;  // time code is written back as read
        // With no Tracks only the 14-byte header is written: "MThd", length 6, format 1, a Track
        // count of 0, and the division bytes E7 28.
        EXPECT_EQ(writeSong(empty, dir.file("a.mid")), 0);
        EXPECT_EQ(test::fileHex(dir.file("a.mid")), "4D 54 68 64 00 00 00 06 00 01 00 00 E7 28");
    }
    {
        Song song;
        song.format = 1;
        song.division = 24;
        song.timeMode = TimeMode::Absolute;
        // Absolute times 10 and 34 become deltas 0x0A and 0x18 (34 - 10 = 24). The second note
        // reuses status 90, so it is written without it, giving a 7-byte body. The empty second
        // Track gets a 0-length chunk, with no end of track added.
        test::addTracks(song, {"10 90 3C 64 | 34 90 3C 00", ""});
        EXPECT_EQ(writeSong(song, dir.file("b.mid")), 0);
        // Writing leaves the Song in Delta mode, since its events now hold delta times.
        EXPECT_EQ(song.timeMode, TimeMode::Delta);
        EXPECT_EQ(test::fileHex(dir.file("b.mid")), test::toHex(hex("4D 54 68 64 00 00 00 06 00 01 00 02 00 18"
                                                              "4D 54 72 6B 00 00 00 07 0A 90 3C 64 18 3C 00"
                                                              "4D 54 72 6B 00 00 00 00")));
    }
    EXPECT_EQ(console.text(), "");
}

TEST(WriteSong, ReplacesALongerFile) {
    test::TempDir dir;
    const std::string path = dir.file("out.mid");
    test::writeFile(path, Bytes(1000, 0x55));
    Song song;
    EXPECT_EQ(writeSong(song, path), 0);
    // The earlier 1000-byte file is replaced whole by the 14-byte header, so nothing of it remains
    // past the new end.
    EXPECT_EQ(test::fileHex(path), "4D 54 68 64 00 00 00 06 00 00 00 00 00 00");
    // Only the output is listed in the folder, so no side file is left behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mid"});
}

#ifndef _WIN32
TEST(WriteSong, ExistingOutputKeepsItsModeANewOneFollowsTheUmask) {
    test::TempDir dir;
    const std::string path = dir.file("out.mid");
    test::writeFile(path, Bytes(10, 0x55));
    // The mode is set away from the default so a kept mode can be told apart from a fresh one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    Song song;
    EXPECT_EQ(writeSong(song, path), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Under umask 022 a newly created output ends up 0644. The earlier mask is restored right
    // after, so later tests are not affected.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(writeSong(song, dir.file("new.mid")), 0);
    ::umask(mask);
    ASSERT_EQ(::stat(dir.file("new.mid").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}
#endif

TEST(WriteSong, FailuresLeaveTheEarlierOutputAlone) {
    test::TempDir dir;
    const std::string path = dir.file("out.mid");
    const Bytes earlier = hex("'earlier good result'");
    struct Case {
        int failingWrite;  // 1 file header, 2 main header, then a track header and body per Track
        std::string console;
    };
    // With two Tracks, writes 3 and 4 are the first Track's header and body, and writes 5 and 6
    // the second's. Each failure prints its own line.
    const Case cases[] = {
        {1, "File Header 出力でエラー\n"},  {2, "Main Header 出力でエラー\n"},
        {3, "Track Header 出力でエラー\n"}, {4, "Track Data 出力でエラー\n"},
        {5, "Track Header 出力でエラー\n"}, {6, "Track Data 出力でエラー\n"},
    };
    for (const Case& c : cases) {
        test::writeFile(path, earlier);
        Song song;
        song.timeMode = TimeMode::Absolute;
        test::addTracks(song, {"0 90 3C 64", "0 FF 2F"});
        test::ConsoleCapture console;
        OutputFaults faults;
        faults.failingWrite = c.failingWrite;
        EXPECT_EQ(writeSong(song, path, nullptr, {}, {}, nullptr, faults), -1) << c.failingWrite;
        EXPECT_EQ(console.text(), c.console);
        // Whichever write fails, the file at the path still holds the earlier bytes.
        EXPECT_EQ(test::fileHex(path), test::toHex(earlier));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mid"});  // no temporary file left
    }
}

TEST(WriteSong, EncodingFailureAndTooManyTracks) {
    test::TempDir dir;
    const std::string path = dir.file("out.mid");
    {
        Song song;
        // With a limit of 5, the first event takes 4 bytes (00 90 3C 64). The delta of 300 then
        // needs two bytes (82 2C), so the encoding fails at that delta time and prints both lines.
        test::addTracks(song, {"0 90 3C 64 | 300 90 3C 00"});
        test::ConsoleCapture console;
        Encoding limited;
        limited.trackLimit = 5;
        EXPECT_EQ(writeSong(song, path, nullptr, {}, limited), -1);
        EXPECT_EQ(console.text(), "デルタタイム出力でエラー\nトラックエンコードでエラー\n");
        // An encoding failure happens before any file is created.
        EXPECT_TRUE(dir.entries().empty());
    }
    {
        // The header counts Tracks in 16 bits: more would disagree with the chunks.
        Song song;
        // 65536 Tracks cannot be counted in the header's 16 bits, so the header write is refused.
        for (int i = 0; i < 65536; ++i) song.tracks.push_back(makeTrack(song));
        test::ConsoleCapture console;
        EXPECT_EQ(writeSong(song, path), -1);
        EXPECT_EQ(console.text(), "Main Header 出力でエラー\n");
        song.tracks.pop_back();
        EXPECT_EQ(writeSong(song, path), 0);
        Bytes bytes;
        ASSERT_TRUE(test::readFile(path, bytes));
        // Bytes 10 and 11 are the Track count, 0xFFFF for 65535 Tracks.
        EXPECT_EQ(bytes[10], 0xFF);
        EXPECT_EQ(bytes[11], 0xFF);
        // Each empty Track costs 8 bytes, "MTrk" plus a 4-byte length of 0.
        EXPECT_EQ(bytes.size(), 14u + 65535u * 8u);
    }
}

TEST(WriteSong, CannotOpen) {
    test::TempDir dir;
    ASSERT_TRUE(test::makeFolder(dir.file("folder.mid")));
    Song song;
    song.timeMode = TimeMode::Absolute;
    test::ConsoleCapture console;
    // A folder named like the output and a path under a missing folder both fail to open.
    EXPECT_EQ(writeSong(song, dir.file("folder.mid")), -1);
    EXPECT_EQ(writeSong(song, dir.file("missing/x.mid")), -1);
    EXPECT_EQ(console.text(), "File Openできなかった\nFile Openできなかった\n");
    // The Song is switched to Delta even when the file cannot be opened.
    EXPECT_EQ(song.timeMode, TimeMode::Delta);
}

namespace {

// A Song large enough for a second encoding thread: Tracks of notes of several
// lengths, with meta and system-exclusive events among them, and an empty one.
void fillLargeSong(Song& song, std::size_t tracks) {
    for (std::size_t t = 0; t < tracks; ++t) {
        Track track = makeTrack(song);
        // Track 2 has no events apart from its end of track. The others get 140000 + 30000·t
        // events, so each Track has a different size.
        const std::uint32_t events = t == 2 ? 0 : 140000 + 30000 * static_cast<std::uint32_t>(t);
        for (std::uint32_t i = 0; i < events; ++i) {
            // A meta text event comes every 5000 events and a system exclusive every 7919, so runs
            // of channel events are broken up.
            if (i % 5000 == 7) {
                const std::uint8_t text[] = {'l', 'a', static_cast<std::uint8_t>(t)};
                appendNewEvent(track, 3, 0xFF, 0x05, 0, text, sizeof text);
            } else if (i % 7919 == 11) {
                const std::uint8_t sysex[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
                appendNewEvent(track, 200, 0xF0, 0, 0, sysex, sizeof sysex);
            }
            // Every fourth event is a note-off 0x80, the rest note-ons, all on channel t % 16 with
            // delta i % 97.
            const std::uint8_t status = static_cast<std::uint8_t>((i % 4 == 0 ? 0x80 : 0x90) | (t % 16));
            appendNewEvent(track, i % 97, status, static_cast<std::uint8_t>(0x30 + i % 40),
                           static_cast<std::uint8_t>(i % 128), nullptr, 0);
        }
        appendNewEvent(track, 0, 0xFF, 0x2F, 0, nullptr, 0);
        appendTrack(song, std::move(track));
    }
}

}  // namespace

TEST(WriteSong, ASecondEncodingThreadWritesTheSameBytes) {
    // Odd and even counts of Tracks, as written and with the time base riding
    // along; in memory and to a file.
    for (const std::size_t tracks : {std::size_t{2}, std::size_t{5}, std::size_t{8}}) {
        for (const bool rescaled : {false, true}) {
            Song one;
            Song two;
            fillLargeSong(one, tracks);
            fillLargeSong(two, tracks);
            // Each Song is rescaled to a division of 24 on its own, since both are filled alike
            // and the byte comparison needs them to stay equal.
            const SongRewrite rewritesOne = rescaled ? rescaleAsWritten(one, 24, [](EventNode&) {}) : SongRewrite{};
            const SongRewrite rewritesTwo = rescaled ? rescaleAsWritten(two, 24, [](EventNode&) {}) : SongRewrite{};
            std::vector<std::uint8_t> expected;
            std::vector<std::uint8_t> got;
            ASSERT_EQ(encodeSong(one, expected, rewritesOne, EncodingThreads::One), 0);
            ASSERT_EQ(encodeSong(two, got, rewritesTwo, EncodingThreads::UpToTwo), 0);
            EXPECT_TRUE(got == expected) << tracks << " Tracks, rescaled " << rescaled;

            test::TempDir dir;
            std::uint64_t written = 0;
            ASSERT_EQ(writeSong(two, dir.file("out.mid"), &written, rewritesTwo, EncodingThreads::UpToTwo), 0);
            Bytes file;
            ASSERT_TRUE(test::readFile(dir.file("out.mid"), file));
            EXPECT_TRUE(file == expected) << tracks << " Tracks, rescaled " << rescaled;
            // The reported count of written bytes matches the encoded size.
            EXPECT_EQ(written, expected.size());
        }
    }
}

TEST(WriteSong, AFailedWriteStopsTheSecondEncodingThread) {
    // A write that fails while the second thread holds a Track, or is encoding
    // one, ends the run as with one thread: its line, the earlier output kept.
    test::TempDir dir;
    const std::string path = dir.file("out.mid");
    Song song;
    fillLargeSong(song, 6);
    // With six Tracks, odd write numbers are Track headers and even ones bodies. Write 9 is the
    // fourth Track's header.
    for (const int failingWrite : {3, 4, 6, 9}) {
        test::writeFile(path, hex("'earlier'"));
        test::ConsoleCapture console;
        OutputFaults faults;
        faults.failingWrite = failingWrite;
        EXPECT_EQ(writeSong(song, path, nullptr, {}, EncodingThreads::UpToTwo, nullptr, faults), -1) << failingWrite;
        EXPECT_EQ(console.text(), failingWrite % 2 == 1 ? "Track Header 出力でエラー\n" : "Track Data 出力でエラー\n");
        EXPECT_EQ(test::fileHex(path), test::toHex(hex("'earlier'")));
    }
}

TEST(WriteSong, AnEncodingLimitFailsEitherThreadWithTheSameLines) {
    // The second thread's failure prints what one thread's would, in the taking
    // thread's console: its encoding, and the quiet run's line naming the file.
    Song song;
    fillLargeSong(song, 6);
    ByteStream first;
    ASSERT_EQ(encodeTrack(first, song.tracks.front()), 0);
    const std::size_t firstSize = first.bytes.size();
    FileContext context{"in.mid", "out.mid", {}};
    const FileContextScope named(&context);
    // The second Track (the second thread's) is the first too large, failing in
    // one of these at a delta time, which prints a line of its own; then the
    // first Track itself; then none.
    std::vector<std::size_t> limits = {firstSize - 1, firstSize * 4};
    for (std::size_t more = 0; more < 6; ++more) limits.push_back(firstSize + 1000 + more);
    bool failedAtADeltaTime = false;
    for (const std::size_t limit : limits) {
        std::string oneLines;
        std::string twoLines;
        std::vector<std::uint8_t> oneBytes;
        std::vector<std::uint8_t> twoBytes;
        Encoding one;
        one.trackLimit = limit;
        Encoding two(EncodingThreads::UpToTwo);
        two.trackLimit = limit;
        int oneResult = 0;
        int twoResult = 0;
        {
            // Each run's console lines are gathered into its own string, so the one-thread and
            // two-thread output can be compared exactly.
            const ThreadConsoleScope console(oneLines, ConsoleEncoding::Cp932, true, &context);
            oneResult = encodeSong(song, oneBytes, {}, one);
        }
        {
            const ThreadConsoleScope console(twoLines, ConsoleEncoding::Cp932, true, &context);
            twoResult = encodeSong(song, twoBytes, {}, two);
        }
        EXPECT_EQ(twoResult, oneResult) << limit;
        EXPECT_EQ(twoLines, oneLines) << limit;
        EXPECT_TRUE(twoBytes == oneBytes) << limit;
        if (limit != firstSize * 4) {
            EXPECT_EQ(oneResult, -1);
            // "  output: out.mid\n" is 18 characters, the line naming the file that ends a failed
            // run.
            EXPECT_EQ(oneLines.substr(oneLines.size() - 18), "  output: out.mid\n") << oneLines;
        }
        // The delta time's line and the Track's, each with the file's.
        if (limit > firstSize && std::count(twoLines.begin(), twoLines.end(), '\n') == 4) failedAtADeltaTime = true;
    }
    EXPECT_TRUE(failedAtADeltaTime);
}
