/*
 * Tests the channel and track pruning passes on songs written as text, one string per track of
 * "time status data" events split by bars. The cases check which events go, that channel use
 * gathered by filterMeta prunes as a separate walk would, the time mode each pass leaves and the
 * counts returned.
 */
#include <gtest/gtest.h>

#include "passes/channel_reduction.h"
#include "passes/meta_filter.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

// Absolute by default, so case times are positions unless a test asks for deltas.
Song songOf(const Lines& tracks, TimeMode mode = TimeMode::Absolute) {
    Song song;
    song.timeMode = mode;
    test::addTracks(song, tracks);
    return song;
}

}  // namespace

TEST(PruneSilentChannels, RemovesControlEventsOfChannelsWithoutNotes) {
    const std::pair<Lines, Lines> cases[] = {
        {{"0 B9 07 64 | 0 C9 00 | 0 E3 00 40 | 0 A3 3C 10 | 0 D3 40", "0 93 3C 64"},
         {"0 E3 00 40 | 0 A3 3C 10 | 0 D3 40", "0 93 3C 64"}},
        {{"0 B2 07 64 | 10 82 3C 00"}, {"0 B2 07 64 | 10 82 3C 00"}},  // note-offs count
        {{"0 B2 07 64 | 10 92 3C 00"}, {"0 B2 07 64 | 10 92 3C 00"}},  // so does velocity 0
        {{"0 F0 7E F7 | 0 FF 01 61 | 0 BF 07 64"}, {"0 F0 7E F7 | 0 FF 01 61"}},
    };
    // Channel 9 has no note, so its controller and program change go while channel 3 keeps its
    // control events. A note-off or a velocity-zero note-on is enough to keep a channel, and
    // system exclusive and meta events stay.
    for (const auto& [input, output] : cases) {
        Song song = songOf(input);
        pruneSilentChannels(song);
        EXPECT_EQ(test::songText(song), output);
    }
}

TEST(PruneSilentChannels, TheMetaFilterCanGatherWhatItNeeds) {
    // The channels' use gathered in the meta filter's walk prunes as a walk of
    // its own would, whatever the filter removes around the channel events.
    const Lines cases[] = {
        {"0 FF 03 'A' | 0 B9 07 64 | 0 FF 01 'x' | 0 C9 00 | 0 E3 00 40 | 0 D3 40", "0 F0 7E F7 | 0 93 3C 64 | 0 FF 2F"},
        {"0 B2 07 64 | 10 82 3C 00 | 0 FF 58 04 02 18 08 | 3 BF 01 01"},
        {"0 FF 51 07 A1 20", "0 FF 51 07 A1 20 | 0 CA 05 | 0 9A 3C 00", ""},
    };
    // Under both flag sets the removal count, the filter's text count and the resulting songs must
    // match between the two routes.
    for (const std::uint16_t flags : {std::uint16_t{3}, std::uint16_t{15}}) {
        for (const Lines& input : cases) {
            Song apart = songOf(input);
            const std::uint32_t metaApart = filterMeta(apart, flags).text;
            const std::uint32_t removedApart = pruneSilentChannels(apart);
            Song together = songOf(input);
            ChannelUse use;
            const std::uint32_t metaTogether = filterMeta(together, flags, &use).text;
            EXPECT_EQ(pruneSilentChannels(together, use), removedApart);
            EXPECT_EQ(metaTogether, metaApart);
            EXPECT_EQ(test::songText(together), test::songText(apart));
        }
    }
}

TEST(PruneSilentChannels, WorksInAbsoluteTime) {
    // Deltas 5 and 5 put the note at tick 10 once the controller is gone and the song is absolute.
    Song song = songOf({"5 B9 07 64 | 5 90 3C 64"}, TimeMode::Delta);
    pruneSilentChannels(song);
    EXPECT_EQ(song.timeMode, TimeMode::Absolute);
    EXPECT_EQ(test::songText(song), Lines{"10 90 3C 64"});
}

TEST(PruneEmptyTracks, RemovesEmptyAndEndedTracks) {
    // Empty tracks and tracks that start with an end of track go, while a named track and a plain
    // note track stay.
    Song song = songOf({"", "0 FF 2F | 5 90 3C 64", "0 FF 03 41 | 0 FF 2F", "3 FF 2F", "0 90 3C 64"}, TimeMode::Delta);
    pruneEmptyTracks(song);
    EXPECT_EQ(test::songText(song), (Lines{"0 FF 03 41 | 0 FF 2F", "0 90 3C 64"}));
    EXPECT_EQ(song.timeMode, TimeMode::Delta);

    Song silent = songOf({"0 B5 07 64 | 0 FF 2F"});
    pruneSilentChannels(silent);
    pruneEmptyTracks(silent);
    EXPECT_TRUE(silent.tracks.empty());
}

TEST(RewriteNoteOff, BecomesNoteOnWithVelocityZero) {
    Song song = songOf({"0 83 3C 40 | 0 93 3C 40 | 0 A3 3C 40 | 7 8F 01 7F"}, TimeMode::Delta);
    rewriteNoteOff(song);
    EXPECT_EQ(test::songText(song), Lines{"0 93 3C 00 | 0 93 3C 40 | 0 A3 3C 40 | 7 9F 01 00"});
    EXPECT_EQ(song.timeMode, TimeMode::Delta);
}

TEST(ChannelReduction, CountsWhatItRemoves) {
    Song song = songOf({"0 B9 07 64 | 0 C9 00 | 0 93 3C 64", "0 FF 2F", ""});
    EXPECT_EQ(pruneSilentChannels(song), 2u);
    EXPECT_EQ(pruneEmptyTracks(song), 2u);
    EXPECT_EQ(test::songText(song), (Lines{"0 93 3C 64"}));
}
