#include <gtest/gtest.h>

#include "passes/timing_shift.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

double shiftOf(std::uint16_t division, const Lines& tracks, std::uint16_t newDivision) {
    Song song;
    song.division = division;
    song.timeMode = TimeMode::Absolute;
    test::addTracks(song, tracks);
    return largestShiftMs(song, newDivision);
}

}  // namespace

TEST(LargestShift, HowFarAnEventMovesInSeconds) {
    struct Case {
        const char* name;
        std::uint16_t division;
        Lines tracks;
        std::uint16_t newDivision;
        double milliseconds;
    };
    const Case cases[] = {
        // 479/480 of a beat at 500,000 us per beat, written at 23/24: 19.79 ms earlier.
        {"cut to the new grid", 480, {"0 90 3C 64 | 479 80 3C 00 | 480 FF 2F"}, 24, 19.791667},
        {"on the new grid", 480, {"0 90 3C 64 | 20 80 3C 00 | 480 FF 2F"}, 24, 0.0},
        {"a finer division loses nothing", 24, {"0 90 3C 64 | 7 80 3C 00"}, 96, 0.0},
        {"the same division", 96, {"0 90 3C 64 | 7 80 3C 00"}, 96, 0.0},
        // The tempo event itself moves from 50/96 to 12/24 of a beat at 500,000 us.
        {"a tempo change in another track moves with its own shift", 96,
         {"50 FF 51 03 D0 90", "100 90 3C 64"}, 24, 10.416667},
        // After a faster tempo the same tick error weighs less: 3 of 96 at 250,000 us.
        {"each event at the tempo in force", 96, {"0 FF 51 03 D0 90 | 3 90 3C 64"}, 24, 7.8125},
        {"a tempo event without three bytes changes no tempo", 96, {"0 FF 51 00 | 3 90 3C 64"}, 24, 15.625},
        {"no events", 480, {}, 24, 0.0},
        // An end of track plays nothing: at 479 it would move 19.79 ms.
        {"the end of track is not measured", 480, {"0 90 3C 64 | 20 80 3C 00 | 479 FF 2F"}, 24, 0.0},
        // Tempo events of two Tracks that meet on one new tick play in Track order:
        // 1,000,000 from Track 1 is in force after tick 0, not 250,000 of tick 19.
        // The note at 480 played at 10 ticks of 500,000, 9 of 1,000,000 and 461 of
        // 250,000 (269.271 ms); it plays a beat of 1,000,000 in (1000 ms).
        {"tempo events in the order the output plays them", 480,
         {"0 FF 51 07 A1 20 | 19 FF 51 03 D0 90", "10 FF 51 0F 42 40 | 480 90 3C 64"}, 24, 730.729167},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(shiftOf(c.division, c.tracks, c.newDivision), c.milliseconds, 1e-6) << c.name;
    }
}

TEST(LargestShift, TimeCodeAndZeroDivisionsKeepTheirTiming) {
    EXPECT_EQ(shiftOf(0xE728, {"0 90 3C 64 | 479 80 3C 00"}, 24), 0.0);
    EXPECT_EQ(shiftOf(0, {"0 90 3C 64 | 479 80 3C 00"}, 24), 0.0);
}
