/*
 * Tests filterMeta, which removes groups of meta and system exclusive events chosen by bit flags
 * and returns a count for each group. Songs are built from text tracks in absolute time, filtered
 * and compared as text. kEveryKind holds one event of each kind, with quoted characters written as
 * bytes, as kEveryKindText shows.
 */
#include <gtest/gtest.h>

#include "passes/meta_filter.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

Lines filtered(std::uint16_t flags, const Lines& tracks) {
    Song song;
    song.timeMode = TimeMode::Absolute;
    test::addTracks(song, tracks);
    filterMeta(song, flags);
    return test::songText(song);
}

// One event of each kind the flags tell apart.
const Lines kEveryKind = {
    "0 FF 03 'A' | 0 FF 51 07 A1 20 | 0 FF 01 'x' | 0 FF 02 'c' | 0 FF 05 'l' | 0 FF 0A 'q' | 0 FF 1F 'z' | "
    "0 FF 58 04 02 18 08 | 0 FF 59 00 00 | 0 FF 7F 43 | 0 F0 7E F7 | 0 F7 01 | 0 FF 00 00 01 | 0 FF 06 'm' | "
    "0 FF 07 'c' | 0 FF 13 'x' | 0 FF 21 00 | 0 FF 54 00 00 00 00 00 | 0 B0 07 64 | 0 FF 2F"};
const Lines kEveryKindText = {
    "0 FF 03 41 | 0 FF 51 07 A1 20 | 0 FF 01 78 | 0 FF 02 63 | 0 FF 05 6C | 0 FF 0A 71 | 0 FF 1F 7A | "
    "0 FF 58 04 02 18 08 | 0 FF 59 00 00 | 0 FF 7F 43 | 0 F0 7E F7 | 0 F7 01 | 0 FF 00 00 01 | 0 FF 06 6D | "
    "0 FF 07 63 | 0 FF 13 78 | 0 FF 21 00 | 0 FF 54 00 00 00 00 00 | 0 B0 07 64 | 0 FF 2F"};

}  // namespace

TEST(FilterMeta, EachFlagRemovesItsKinds) {
    // Bit 1 removes the 01 02 05 0A 1F text events, bit 2 the 58 and 59 signatures, bit 4 the 7F
    // event and both system exclusive forms, and bit 8 the other meta kinds. 16 removes nothing
    // here. The track name, tempo, controller and end of track survive each flag.
    const std::pair<std::uint16_t, Lines> cases[] = {
        {0, kEveryKindText},
        {16, kEveryKindText},
        {1,
         {"0 FF 03 41 | 0 FF 51 07 A1 20 | 0 FF 58 04 02 18 08 | 0 FF 59 00 00 | 0 FF 7F 43 | 0 F0 7E F7 | 0 F7 01 | "
          "0 FF 00 00 01 | 0 FF 06 6D | 0 FF 07 63 | 0 FF 13 78 | 0 FF 21 00 | 0 FF 54 00 00 00 00 00 | 0 B0 07 64 | "
          "0 FF 2F"}},
        {2,
         {"0 FF 03 41 | 0 FF 51 07 A1 20 | 0 FF 01 78 | 0 FF 02 63 | 0 FF 05 6C | 0 FF 0A 71 | 0 FF 1F 7A | 0 FF 7F 43 | "
          "0 F0 7E F7 | 0 F7 01 | 0 FF 00 00 01 | 0 FF 06 6D | 0 FF 07 63 | 0 FF 13 78 | 0 FF 21 00 | "
          "0 FF 54 00 00 00 00 00 | 0 B0 07 64 | 0 FF 2F"}},
        {4,
         {"0 FF 03 41 | 0 FF 51 07 A1 20 | 0 FF 01 78 | 0 FF 02 63 | 0 FF 05 6C | 0 FF 0A 71 | 0 FF 1F 7A | "
          "0 FF 58 04 02 18 08 | 0 FF 59 00 00 | 0 FF 00 00 01 | 0 FF 06 6D | 0 FF 07 63 | 0 FF 13 78 | 0 FF 21 00 | "
          "0 FF 54 00 00 00 00 00 | 0 B0 07 64 | 0 FF 2F"}},
        {8,
         {"0 FF 03 41 | 0 FF 51 07 A1 20 | 0 FF 01 78 | 0 FF 02 63 | 0 FF 05 6C | 0 FF 0A 71 | 0 FF 1F 7A | "
          "0 FF 58 04 02 18 08 | 0 FF 59 00 00 | 0 FF 7F 43 | 0 F0 7E F7 | 0 F7 01 | 0 B0 07 64 | 0 FF 2F"}},
        {15, {"0 FF 03 41 | 0 FF 51 07 A1 20 | 0 B0 07 64 | 0 FF 2F"}},
    };
    for (const auto& [flags, expected] : cases) EXPECT_EQ(filtered(flags, kEveryKind), expected) << flags;
}

TEST(FilterMeta, KeepsTheFirstNonEmptyTrackName) {
    // Only the first track name holding data stays; later names go even beside a note. An empty
    // name in the first track is kept but does not count as that kept name, so B survives in the
    // second case.
    EXPECT_EQ(filtered(1, {"0 FF 03 'A'", "0 FF 03 'B' | 0 90 3C 64", "0 FF 03 'C'"}),
              (Lines{"0 FF 03 41", "0 90 3C 64", ""}));
    EXPECT_EQ(filtered(1, {"0 FF 03", "0 FF 03 'B'", "0 FF 03 'C' | 5 FF 03 'D'"}),
              (Lines{"0 FF 03", "0 FF 03 42", ""}));
    // Without bit 0 every track name stays.
    EXPECT_EQ(filtered(2, {"0 FF 03 'A'", "0 FF 03 'B'"}), (Lines{"0 FF 03 41", "0 FF 03 42"}));
}

TEST(FilterMeta, TempoOutsideTheFirstTrackGoesOnlyAsACopy) {
    const Lines song = {"0 FF 51 07 A1 20 | 960 FF 51 07 A1 20",
                        "0 FF 51 07 A1 20 | 480 FF 51 06 1A 80 | 960 FF 51 07 A1 21"};
    // For any single flag, the second track's tempo at 0 repeats the first track's and is removed.
    // Its tempos at 480 and 960 differ and stay.
    for (std::uint16_t flags : {1, 2, 4, 8, 16}) {
        EXPECT_EQ(filtered(flags, song),
                  (Lines{"0 FF 51 07 A1 20 | 960 FF 51 07 A1 20", "480 FF 51 06 1A 80 | 960 FF 51 07 A1 21"}))
            << flags;
    }
    // A file whose only tempo map is in a later track keeps it.
    EXPECT_EQ(filtered(3, {"0 FF 03 'x'", "0 FF 51 07 A1 20 | 0 90 3C 64"}),
              (Lines{"0 FF 03 78", "0 FF 51 07 A1 20 | 0 90 3C 64"}));
    EXPECT_EQ(filtered(0, song), song);
}

TEST(FilterMeta, TimeModeOnlyChangesWhenItRuns) {
    Song song;
    test::addTracks(song, {"5 FF 01 'a' | 5 90 3C 64"});
    // With no flags the pass does not run and delta time stays. With a flag the song turns
    // absolute, and the removed text event's 5 ticks carry over into the note's position.
    filterMeta(song, 0);
    EXPECT_EQ(song.timeMode, TimeMode::Delta);
    filterMeta(song, 1);
    EXPECT_EQ(song.timeMode, TimeMode::Absolute);
    EXPECT_EQ(test::songText(song), Lines{"10 90 3C 64"});  // the note keeps its place
}

TEST(FilterMeta, CountsWhatEachGroupRemoved) {
    Song song;
    song.timeMode = TimeMode::Absolute;
    test::addTracks(song, {kEveryKind[0], "0 FF 51 07 A1 20 | 0 FF 03 'B' | 0 90 3C 64"});
    // Flags 15 set bits 0 to 3. The single repeated tempo is the second track's copy at 0.
    const MetaFilterCounts counts = filterMeta(song, 15);
    EXPECT_EQ(counts.text, 6u);  // 01 02 05 0A 1F, and the second track name
    EXPECT_EQ(counts.signatures, 2u);
    EXPECT_EQ(counts.systemExclusive, 3u);  // 7F F0 F7
    EXPECT_EQ(counts.otherMeta, 6u);        // 00 06 07 13 21 54
    EXPECT_EQ(counts.repeatedTempo, 1u);
    const MetaFilterCounts none = filterMeta(song, 0);
    EXPECT_EQ(none.text + none.signatures + none.systemExclusive + none.otherMeta + none.repeatedTempo, 0u);
}
