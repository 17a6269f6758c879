/*
 * Tests the time-base passes. rescaleTimeBase maps each track's absolute positions to a new
 * division by cutting down. rescaleTimeBaseExactly avoids the error of a floating ratio.
 * rescaleAsWritten yields a SongRewrite the writer applies so the bytes match an in-place rescale.
 * Helpers build songs from deltas or text, and the in-place rescales leave songs in delta time.
 */
#include <gtest/gtest.h>

#include "passes/channel_reduction.h"
#include "passes/time_base.h"
#include "smf_write/smf_writer.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

// Builds one track of note-ons with the given deltas at division from and rescales it to to.
// Returns the new deltas; divisionAfter, when given, receives the division afterwards.
std::vector<std::uint32_t> rescaled(std::uint16_t from, std::uint16_t to, const std::vector<std::uint32_t>& deltas,
                                    std::uint16_t* divisionAfter = nullptr) {
    Song song;
    song.division = from;
    Track track = makeTrack(song);
    for (std::uint32_t delta : deltas) appendNewEvent(track, delta, 0x90, 0x3C, 0x64, nullptr, 0);
    appendTrack(song, std::move(track));
    rescaleTimeBase(song, to);
    std::vector<std::uint32_t> out;
    const Track& result = song.tracks.front();
    // The track is walked from firstEvent through nextEvent until kNoEvent. Each time is a delta,
    // since the rescale leaves the song in delta mode.
    for (EventIndex pos = firstEvent(result); pos != kNoEvent; pos = nextEvent(result, pos)) {
        out.push_back(eventAt(result, pos).time);
    }
    if (divisionAfter != nullptr) *divisionAfter = song.division;
    EXPECT_EQ(song.timeMode, TimeMode::Delta);
    return out;
}

struct RescaleCase {
    std::uint16_t from, to;
    std::vector<std::uint32_t> deltas, expected;
};

}  // namespace

TEST(RescaleTimeBase, CutsAbsolutePositionsDown) {
    // 480 to 24 divides positions by 20, so deltas 10, 10, 10 are positions 10, 20, 30, cut to 0,
    // 1, 1 and giving deltas 0, 1, 0. 72 to 24 turns positions 1, 2, 3 into 0, 0, 1.
    const RescaleCase cases[] = {
        {480, 480, {0, 7, 123456}, {0, 7, 123456}},
        {480, 24, {0, 240, 240, 480}, {0, 12, 12, 24}},
        {480, 24, {10, 10, 10}, {0, 1, 0}},
        {480, 24, {479}, {23}},
        {96, 24, {3, 1}, {0, 1}},
        {47, 24, {47}, {23}},  // 24/47 is inexact: 47 times it is just below 24
        {11, 24, {55}, {119}},
        {72, 24, {1, 1, 1}, {0, 0, 1}},
        {2, 1, {2147483648u}, {1073741824u}},
        {480, 480, {3000000000u, 3000000000u}, {3000000000u, 3000000000u}},
        {24, 48, {4294967295u}, {4294967294u}},
        {480, 0, {100, 200}, {0, 0}},
    };
    for (const RescaleCase& c : cases) {
        EXPECT_EQ(rescaled(c.from, c.to, c.deltas), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(RescaleTimeBase, KeepsTimeCodeAndZeroDivisions) {
    // Frames per second cannot be rescaled as ticks per quarter note, nor can zero.
    for (std::uint16_t division : {0xE728, 0x8000, 0}) {
        // Starting at 1 shows the division was written back even when it is zero.
        std::uint16_t after = 1;
        EXPECT_EQ(rescaled(division, 24, {59176, 2466}), (std::vector<std::uint32_t>{59176, 2466}));
        rescaled(division, 24, {1}, &after);
        EXPECT_EQ(after, division);
    }
}

TEST(RescaleTimeBase, EachTrackFromZeroAndTheDivisionReplaced) {
    Song song;
    song.division = 480;
    song.timeMode = TimeMode::Absolute;
    // Positions 240 and 480 become 12 and 24, giving deltas 12 and 12. 479 cuts down to 23, and
    // the empty track stays empty.
    test::addTracks(song, {"240 90 3C 64 | 480 80 3C 00", "", "479 90 3C 64"});
    rescaleTimeBase(song, 24);
    EXPECT_EQ(test::songText(song), (std::vector<std::string>{"12 90 3C 64 | 12 80 3C 00", "", "23 90 3C 64"}));
    EXPECT_EQ(song.division, 24);
    EXPECT_EQ(song.timeMode, TimeMode::Delta);

    Song empty;
    // A song without tracks still takes the new division.
    empty.division = 96;
    rescaleTimeBase(empty, 48);
    EXPECT_EQ(empty.division, 48);
}

TEST(RescaleTimeBase, HugePositionsStayDefined) {
    // 65535 / 1 scales a track of many maximal deltas past 2^63 ticks: no overflow.
    std::vector<std::uint32_t> deltas(40000, 0xFFFFFFFFu);
    const std::vector<std::uint32_t> out = rescaled(1, 65535, deltas);
    ASSERT_EQ(out.size(), 40000u);
    EXPECT_EQ(out.back(), 0u);  // held at the largest position, so no further ticks
}

TEST(RescaleTimeBaseExactly, IntegerPositionsNeverFallBelowAWholeTick) {
    struct Case {
        std::uint16_t from;
        std::uint16_t to;
        Lines input;  // absolute
        Lines output; // delta
    };
    const Case cases[] = {
        // 47 * (24 / 47.0) is 23.999...: the double ratio gives 23, the exact one 24.
        {47, 24, {"0 90 3C 64 | 47 80 3C 00"}, {"0 90 3C 64 | 24 80 3C 00"}},
        {480, 24, {"0 90 3C 64 | 479 80 3C 00 | 480 FF 2F"}, {"0 90 3C 64 | 23 80 3C 00 | 1 FF 2F"}},
        {96, 96, {"5 90 3C 64 | 7 80 3C 00"}, {"5 90 3C 64 | 2 80 3C 00"}},
        {480, 1, {"4294967295 90 3C 64"}, {"8947848 90 3C 64"}},
    };
    for (const Case& c : cases) {
        Song song;
        song.division = c.from;
        song.timeMode = TimeMode::Absolute;
        test::addTracks(song, c.input);
        rescaleTimeBaseExactly(song, c.to);
        EXPECT_EQ(song.division, c.to);
        EXPECT_EQ(song.timeMode, TimeMode::Delta);
        EXPECT_EQ(test::songText(song), c.output) << c.from << " to " << c.to;
    }
}

namespace {

Song songOf(TimeMode mode, std::uint16_t division, const Lines& tracks) {
    Song song;
    song.timeMode = mode;
    song.division = division;
    test::addTracks(song, tracks);
    return song;
}

}  // namespace

TEST(RescaleTimeBase, RewritesNoteOffsInTheSameWalk) {
    // One walk gives what the note-off rewrite followed by the rescale gives, in
    // either time mode, for a time-code division and for the exact rescale.
    const Lines tracks = {"0 83 3C 40 | 10 93 3C 40 | 250 FF 51 07 A1 20 | 480 8F 01 7F | 0 FF 2F", "35 80 40 00"};
    // Each combination of time mode, division kind and rescale function is checked. Passing
    // noteOffAsNoteOn makes the rescale rewrite note-offs as velocity-zero note-ons within its own
    // walk.
    for (const TimeMode mode : {TimeMode::Delta, TimeMode::Absolute}) {
        for (const std::uint16_t division : {std::uint16_t{480}, std::uint16_t{0xE728}}) {
            for (const bool exactly : {false, true}) {
                Song apart = songOf(mode, division, tracks);
                Song together = songOf(mode, division, tracks);
                rewriteNoteOff(apart);
                if (exactly) {
                    rescaleTimeBaseExactly(apart, 24);
                    rescaleTimeBaseExactly(together, 24, noteOffAsNoteOn);
                } else {
                    rescaleTimeBase(apart, 24);
                    rescaleTimeBase(together, 24, noteOffAsNoteOn);
                }
                EXPECT_EQ(test::songText(together), test::songText(apart)) << division << (exactly ? " exactly" : "");
                EXPECT_EQ(together.division, apart.division);
                EXPECT_EQ(together.timeMode, TimeMode::Delta);
            }
        }
    }
}

TEST(RescaleTimeBase, AsWrittenGivesTheBytesOfRescalingInPlace) {
    // The rewrite the writer applies to copies gives the file that rescaling the
    // Song itself and writing it gives: both time modes, several divisions,
    // payloads, times that go down (wrapping deltas) and deltas past 2^28.
    const std::vector<Lines> songs = {
        {"0 FF 03 41 | 0 83 3C 40 | 10 93 3C 40 | 250 FF 51 07 A1 20 | 480 8F 01 7F | 481 FF 2F",
         "35 80 40 00 | 35 C0 05 | 20 B0 07 64 | 5000 90 3C 64 | 4294967295 F0 7E F7"},
        {"", "7 90 3C 64 | 3 80 3C 00 | 300000000 A0 3C 10"},
    };
    for (const TimeMode mode : {TimeMode::Delta, TimeMode::Absolute}) {
        // 47 and 7 give ratios to 24 that are not whole numbers, so both routes must round every
        // position alike.
        for (const std::uint16_t division : {std::uint16_t{480}, std::uint16_t{47}, std::uint16_t{7}}) {
            for (const Lines& tracks : songs) {
                Song inPlace = songOf(mode, division, tracks);
                Song asWritten = songOf(mode, division, tracks);
                rescaleTimeBase(inPlace, 24, noteOffAsNoteOn);
                std::vector<std::uint8_t> expected;
                // encodeSong returns 0 on success. The in-place song is encoded plainly, the other
                // through the rewrite, and the two byte vectors must be equal.
                ASSERT_EQ(encodeSong(inPlace, expected), 0);
                const SongRewrite rewrite = rescaleAsWritten(asWritten, 24, noteOffAsNoteOn);
                // The Song is left whole, its division too: only what is written changes.
                EXPECT_EQ(asWritten.division, division);
                EXPECT_EQ(rewrite.division, 24);
                std::vector<std::uint8_t> written;
                ASSERT_EQ(encodeSong(asWritten, written, rewrite), 0);
                EXPECT_TRUE(written == expected) << division << (mode == TimeMode::Absolute ? " absolute" : " delta");
            }
        }
    }
}
