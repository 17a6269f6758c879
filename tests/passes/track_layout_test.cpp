/*
 * Checks how convertFormat lays out Tracks. A target of 1 splits events by channel and gives
 * conductor events a first Track. A target of 0 merges every Track into one. Other targets only
 * leave each Track one end of track at the Song's latest time. Songs are built from text with
 * addTracks and compared through songText, and a random test checks the merge against merging one
 * Track at a time.
 */
#include <gtest/gtest.h>

#include "passes/track_layout.h"
#include "support/song_text.h"

using namespace vorlanthe;
using test::addTracks;
using test::songText;
using Lines = std::vector<std::string>;

namespace {

// Tracks are given in absolute times.
Song songOf(std::uint16_t format, const Lines& tracks) {
    Song song;
    song.format = format;
    // With Absolute set, each time in the text counts from the Track's start; StartsFromDeltaTimes
    // leaves it unset, and there the times read as deltas.
    song.timeMode = TimeMode::Absolute;
    addTracks(song, tracks);
    return song;
}

// formatAfter is the format the Song must report after convertFormat(target); for targets other
// than 0 and 1 it is the format it came in with.
struct LayoutCase {
    const char* name;
    std::uint16_t format;
    std::uint16_t target;
    Lines input;
    Lines output;
    std::uint16_t formatAfter;
};

}  // namespace

TEST(ConvertFormat, LaysOutTracks) {
    // In the first case the name and tempo go to the conductor, channels 0 and 9 get a Track each,
    // and every Track ends at 960; in the sysex case the conductor ends at 5, the last note's
    // time, though its own event is at 0.
    const LayoutCase cases[] = {
        {"format 0 split by channel", 0, 1,
         {"0 FF 03 'P' | 0 FF 51 07 A1 20 | 0 C0 00 | 0 90 3C 64 | 0 99 24 64 | 480 80 3C 40 | 480 89 24 40 | "
          "960 FF 2F"},
         {"0 FF 03 50 | 0 FF 51 07 A1 20 | 960 FF 2F", "0 C0 00 | 0 90 3C 64 | 480 80 3C 40 | 960 FF 2F",
          "0 99 24 64 | 480 89 24 40 | 960 FF 2F"},
         1},
        {"format 0 sysex goes to the conductor", 0, 1, {"0 F0 7E F7 | 5 90 3C 64"},
         {"0 F0 7E F7 | 5 FF 2F", "5 90 3C 64 | 5 FF 2F"}, 1},
        {"format 1 track name follows the first busiest channel", 1, 1,
         {"0 FF 03 'T' | 0 92 01 01 | 1 92 02 02 | 2 92 03 03 | 0 95 01 01 | 1 95 02 02 | 2 95 03 03"},
         {"0 92 01 01 | 0 FF 03 54 | 1 92 02 02 | 2 92 03 03 | 2 FF 2F",
          "0 95 01 01 | 1 95 02 02 | 2 95 03 03 | 2 FF 2F"},
         1},
        {"format 1 key signature stays with its channel", 1, 1,
         {"0 FF 59 00 00 | 0 FF 51 07 A1 20 | 0 FF 06 'M' | 0 FF 58 04 02 18 08 | 0 94 3C 64"},
         {"0 FF 51 07 A1 20 | 0 FF 06 4D | 0 FF 58 04 02 18 08 | 0 FF 2F", "0 94 3C 64 | 0 FF 59 00 00 | 0 FF 2F"}, 1},
        {"format 1 meta-only track goes to the conductor", 1, 1, {"0 FF 03 'A' | 0 FF 01 'x'", "0 90 3C 64"},
         {"0 FF 03 41 | 0 FF 01 78 | 0 FF 2F", "0 90 3C 64 | 0 FF 2F"}, 1},
        {"no conductor without conductor events", 1, 1, {"0 FF 03 'A' | 0 93 3C 64", "0 91 3C 64"},
         {"0 91 3C 64 | 0 FF 2F", "0 93 3C 64 | 0 FF 03 41 | 0 FF 2F"}, 1},
        {"format 2 sends meta events to the conductor", 2, 1, {"0 FF 03 'A' | 0 93 3C 64"},
         {"0 FF 03 41 | 0 FF 2F", "0 93 3C 64 | 0 FF 2F"}, 1},
        {"channels in ascending order", 0, 1, {"0 99 24 64 | 0 90 3C 64 | 0 FF 2F"},
         {"0 FF 2F", "0 90 3C 64 | 0 FF 2F", "0 99 24 64 | 0 FF 2F"}, 1},
        {"sysex sorts before meta events at one time", 0, 1, {"0 FF 01 'a' | 0 F0 01 F7"},
         {"0 F0 01 F7 | 0 FF 01 61 | 0 FF 2F"}, 1},
        {"format 0 single track sorted", 1, 0, {"0 FF 51 07 A1 20 | 0 C0 00"}, {"0 C0 00 | 0 FF 51 07 A1 20 | 0 FF 2F"},
         0},
        {"merge keeps track order of equal events", 1, 0, {"0 FF 03 'A'", "0 90 3C 01", "0 90 3C 02 | 5 80 3C 00"},
         {"0 90 3C 01 | 0 90 3C 02 | 0 FF 03 41 | 5 80 3C 00 | 5 FF 2F"}, 0},
        {"other targets only normalise end of track", 1, 2, {"0 90 3C 64 | 1000 FF 2F | 1200 FF 2F", "", "1100 FF 2F"},
         {"0 90 3C 64 | 1200 FF 2F", "1200 FF 2F", "1200 FF 2F"}, 1},
        {"inner end of track removed", 0, 2, {"0 FF 2F | 10 90 3C 64 | 20 FF 2F 01 02"}, {"10 90 3C 64 | 20 FF 2F"}, 0},
        {"no tracks under target 1", 0, 1, {}, {}, 1},
        {"no tracks under target 0", 1, 0, {}, {}, 0},
        {"empty tracks get a lone end of track at 0", 1, 7, {"", ""}, {"0 FF 2F", "0 FF 2F"}, 1},
    };
    for (const LayoutCase& c : cases) {
        Song song = songOf(c.format, c.input);
        convertFormat(song, c.target);
        EXPECT_EQ(songText(song), c.output) << c.name;
        EXPECT_EQ(song.format, c.formatAfter) << c.name;
        EXPECT_EQ(song.timeMode, TimeMode::Absolute) << c.name;
    }
}

TEST(ConvertFormat, StartsFromDeltaTimes) {
    Song song;
    song.format = 0;
    // Read as deltas, the note off is at 96 and the end of track 0 ticks later, also at 96; the
    // conductor gets only that end of track.
    addTracks(song, {"0 90 3C 64 | 96 80 3C 00 | 0 FF 2F 00"});
    convertFormat(song, 1);
    EXPECT_EQ(songText(song), (Lines{"96 FF 2F", "0 90 3C 64 | 96 80 3C 00 | 96 FF 2F"}));
}

TEST(StripEndOfTrack, CountsRemovedEventsInTheLatestTime) {
    Song song = songOf(1, {"0 90 3C 64 | 1000 80 3C 00 | 1200 FF 2F", "1100 FF 2F"});
    // Both end-of-track events go and the later time, 1200 over 1100, comes back; a Song without
    // Tracks gives 0.
    EXPECT_EQ(stripEndOfTrack(song), 1200u);
    EXPECT_EQ(songText(song), (Lines{"0 90 3C 64 | 1000 80 3C 00", ""}));
    Song none;
    EXPECT_EQ(stripEndOfTrack(none), 0u);
}

namespace {

// Random Tracks in absolute times, unsorted, with many equal times and channels,
// so that the order among equal Events decides the result.
Lines randomTracks(std::uint32_t seed, int trackCount) {
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t bound) {
        // The low bits of such a generator repeat with short periods, so the value comes from the
        // bits above the lowest eight.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    static const char* const kEvents[] = {"90 3C 64", "80 3C 00", "C0 05", "FF 01 61", "FF 51 07 A1 20", "F0 7E F7",
                                          "FF 2F"};
    Lines tracks;
    for (int t = 0; t < trackCount; ++t) {
        std::string text;
        // Zero to five events and times 0 to 7, so equal times are common and a Track may be empty
        // text.
        const std::uint32_t events = next(6);
        for (std::uint32_t e = 0; e < events; ++e) {
            std::string event = kEvents[next(7)];
            // Only channel messages take a channel, e.g. "90 3C 64" may become "92 3C 64"; text
            // starting with F stays.
            if (event[0] != 'F') event[1] = "0123456789ABCDEF"[next(3)];  // channel 0 to 2
            text += (text.empty() ? "" : " | ") + std::to_string(next(8)) + " " + event;
        }
        tracks.push_back(text);
    }
    return tracks;
}

// Every Track merged in turn into the first.
Lines mergedOneByOne(const Lines& tracks) {
    Song song = songOf(1, tracks);
    for (Track& track : song.tracks) sortEvents(track);
    // eraseTrack returns the position after the erased Track, so pos moves on without an
    // increment.
    for (TrackPos pos = std::next(song.tracks.begin()); pos != song.tracks.end();) {
        mergeEvents(song.tracks.front(), *pos);
        pos = eraseTrack(song, pos);
    }
    // Merged Tracks keep all their ends of track; they are stripped and one is put back at the
    // latest of their times.
    appendEndOfTrack(song, stripEndOfTrack(song));
    return songText(song);
}

}  // namespace

TEST(ConvertFormat, MergeAgreesWithMergingEachTrackInTurn) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (int trackCount : {1, 2, 3, 5, 8, 13, 64}) {
            const Lines tracks = randomTracks(seed, trackCount);
            Song song = songOf(1, tracks);
            convertFormat(song, 0);
            EXPECT_EQ(songText(song), mergedOneByOne(tracks)) << "seed " << seed << ", " << trackCount << " tracks";
        }
    }
}
