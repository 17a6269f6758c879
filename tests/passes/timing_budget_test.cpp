#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The largest shift as a player meets both files, worked out plainly: every
// Event of every Track in play order (by tick, then Track, then its place), each
// tempo event taking effect where it is met; ends of track not measured.
double playedShiftMs(const Song& song, std::uint16_t newDivision) {
    struct Played {
        std::int64_t tick;
        std::size_t track;
        std::size_t place;
        std::uint32_t tempo;  // 0: not a tempo event
        bool measured;
        long double before;
    };
    std::vector<Played> events;
    std::size_t trackIndex = 0;
    for (const Track& track : song.tracks) {
        std::size_t place = 0;
        for (EventIndex pos : eventsOf(track)) {
            const EventNode& event = eventAt(track, pos);
            const ByteView payload = payloadOf(track, pos);
            std::uint32_t tempo = 0;
            if (event.status == 0xFF && event.data1 == 0x51 && payload.size >= 3) {
                tempo = (payload.data[0] << 16) | (payload.data[1] << 8) | payload.data[2];
            }
            events.push_back({event.time, trackIndex, place++, tempo, !(event.status == 0xFF && event.data1 == 0x2F), 0});
        }
        ++trackIndex;
    }
    const auto secondsOf = [&](std::uint16_t division) {
        std::vector<Played*> order;
        for (Played& event : events) order.push_back(&event);
        std::stable_sort(order.begin(), order.end(), [](const Played* a, const Played* b) {
            return a->tick != b->tick ? a->tick < b->tick : a->track != b->track ? a->track < b->track : a->place < b->place;
        });
        std::vector<long double> seconds(events.size());
        long double now = 0;
        std::int64_t last = 0;
        std::uint32_t tempo = 500000;
        for (const Played* event : order) {
            now += static_cast<long double>(event->tick - last) * tempo / division / 1e6L;
            last = event->tick;
            if (event->tempo != 0) tempo = event->tempo;
            seconds[static_cast<std::size_t>(event - events.data())] = now;
        }
        return seconds;
    };
    const std::vector<long double> before = secondsOf(song.division);
    for (Played& event : events) event.tick = event.tick * newDivision / song.division;
    const std::vector<long double> after = secondsOf(newDivision);
    long double largest = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].measured) largest = std::max(largest, std::fabs(after[i] - before[i]));
    }
    return static_cast<double>(largest * 1000);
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
        // An end of track plays nothing: its time does not hold the division up.
        {"the end of track does not count", 384, {"0 90 3C 64 | 384 80 3C 00 | 385 FF 2F"}, 1},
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

TEST(SmallestDivisionWithin, KeepsTheBudgetWhereTempoEventsOfTwoTracksMeetOnOneTick) {
    // At small divisions Track 1's tempo at 10 lands on Track 0's tick and, played
    // after both of Track 0's, stays in force: a candidate is judged by the order
    // the output plays its tempo events in.
    const Lines tracks = {"0 FF 51 07 A1 20 | 19 FF 51 03 D0 90",
                          "10 FF 51 0F 42 40 | 480 90 3C 64 | 960 80 3C 00"};
    for (double budget : {1.0, 5.0, 50.0, 400.0}) {
        Song song = songOf(480, tracks);
        const std::uint16_t chosen = smallestDivisionWithin(song, budget);
        EXPECT_LE(playedShiftMs(song, chosen), budget) << budget;
        EXPECT_NEAR(largestShiftMs(song, chosen, Rescaling::Exact), playedShiftMs(song, chosen), 1e-6) << budget;
        for (std::uint16_t smaller = 1; smaller < chosen; ++smaller) {
            EXPECT_GT(playedShiftMs(song, smaller), budget) << budget << " " << smaller;
        }
    }
}

TEST(SmallestDivisionWithin, RandomTempoMapsInSeveralTracksKeepTheBudget) {
    // Tempo events spread over Tracks at random, notes between them: whatever the
    // search settles for keeps every event within the budget.
    std::uint32_t state = 7;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int round = 0; round < 200; ++round) {
        Lines tracks(1 + next(4));
        std::vector<std::uint32_t> times(tracks.size(), 0);
        for (int event = 0; event < 30; ++event) {
            const std::size_t track = next(static_cast<std::uint32_t>(tracks.size()));
            times[track] += next(40);
            char text[64];
            if (next(3) == 0) {
                std::snprintf(text, sizeof text, "%u FF 51 %02X %02X 20", times[track], 0x03 + next(0x10), next(256));
            } else {
                std::snprintf(text, sizeof text, "%u 90 %02X 64", times[track], 0x30 + next(0x20));
            }
            tracks[track] += (tracks[track].empty() ? "" : " | ") + std::string(text);
        }
        const std::uint16_t division = static_cast<std::uint16_t>(24 + next(1000));
        for (double budget : {2.0, 20.0}) {
            Song song = songOf(division, tracks);
            const std::uint16_t chosen = smallestDivisionWithin(song, budget);
            ASSERT_LE(playedShiftMs(song, chosen), budget + 1e-9) << round << " " << budget;
            ASSERT_NEAR(largestShiftMs(song, chosen, Rescaling::Exact), playedShiftMs(song, chosen), 1e-6) << round;
        }
    }
}
