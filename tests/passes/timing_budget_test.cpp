#include <gtest/gtest.h>

#include "passes/time_base.h"
#include "passes/timing_budget.h"
#include "passes/timing_shift.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

Song songOf(std::uint16_t division, const Lines& tracks) {
    Song song;
    song.division = division;
    song.timeMode = TimeMode::Absolute;
    test::addTracks(song, tracks);
    return song;
}

}  // namespace

TEST(SmallestDivisionWithin, ExactRunsKeepEveryTime) {
    struct Case {
        const char* name;
        std::uint16_t division;
        Lines tracks;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"quarter notes at 384 need 1", 384, {"0 90 3C 64 | 384 80 3C 00 | 768 FF 2F"}, 1},
        {"eighths need 2", 384, {"0 90 3C 64 | 192 80 3C 00"}, 2},
        {"a tempo event counts too", 384, {"0 90 3C 64 | 384 80 3C 00", "96 FF 51 03 07 A1 20"}, 4},
        {"a file at its smallest exact division keeps it", 96, {"0 90 3C 64 | 1 80 3C 00"}, 96},
        {"no events", 480, {}, 1},
        {"time code keeps its division", 0xE728, {"0 90 3C 64 | 7 80 3C 00"}, 0xE728},
        {"zero division", 0, {"0 90 3C 64"}, 0},
    };
    for (const Case& c : cases) {
        Song song = songOf(c.division, c.tracks);
        EXPECT_EQ(smallestDivisionWithin(song, 0.0), c.expected) << c.name;
    }
}

TEST(SmallestDivisionWithin, TheSmallestWithinTheBudgetAndNothingSmaller) {
    // One beat at 500,000 us: at division d the note at 479/480 of a beat moves by
    // the fraction of a tick cut off, which the search must weigh for each d.
    const Lines tracks = {"0 FF 51 03 07 A1 20 | 0 90 3C 64 | 100 80 3C 00 | 479 90 3E 64 | 960 FF 2F"};
    for (double budget : {0.5, 1.0, 2.0, 5.0, 20.0, 300.0, 1000.0}) {
        Song song = songOf(480, tracks);
        const std::uint16_t chosen = smallestDivisionWithin(song, budget);
        ASSERT_GE(chosen, 1);
        ASSERT_LE(chosen, 480);
        EXPECT_LE(largestShiftMs(song, chosen, Rescaling::Exact), budget) << budget;
        for (std::uint16_t smaller = 1; smaller < chosen; ++smaller) {
            EXPECT_GT(largestShiftMs(song, smaller, Rescaling::Exact), budget) << budget << " " << smaller;
        }
    }
}

TEST(SmallestDivisionWithin, ManyTempoChangesAreWeighed) {
    // Tempo changes off the grid move every later event by their own error too.
    std::string conductor;
    for (int i = 0; i < 40; ++i) {
        conductor += (i ? " | " : "") + std::to_string(i * 37 + 5) + (i % 2 ? " FF 51 03 03 D0 90" : " FF 51 03 0F 42 40");
    }
    Song song = songOf(960, {conductor, "0 90 3C 64 | 1500 80 3C 00 | 1501 90 3C 64 | 1999 80 3C 00"});
    for (double budget : {1.0, 3.0, 10.0}) {
        const std::uint16_t chosen = smallestDivisionWithin(song, budget);
        EXPECT_LE(largestShiftMs(song, chosen, Rescaling::Exact), budget) << budget;
        for (std::uint16_t smaller = 1; smaller < chosen; ++smaller) {
            ASSERT_GT(largestShiftMs(song, smaller, Rescaling::Exact), budget) << budget << " " << smaller;
        }
    }
}
