#pragma once
// What the comparison needs to know of a Song before it walks it.

#include <cstdint>
#include <vector>

#include "song/song.h"
#include "verify/music_clock.h"

namespace vorlanthe {

// What the walk needs to know of a Song beforehand, found in one walk of its own:
// the channels each Track holds, its Events, and every tempo event in play order.
struct MusicSurvey {
    std::vector<std::uint16_t> channels;  // of each Track, a bit a channel
    std::vector<std::uint64_t> events;    // of each Track
    std::vector<TempoAt> tempos;
    std::uint64_t total = 0;
};
MusicSurvey surveyMusic(const Song& song);

// The places of the Tracks that hold the channel.
std::vector<std::uint32_t> tracksWithChannel(const MusicSurvey& survey, unsigned channel);

// Events walked to compare channel by channel: a Track is walked once for each
// channel it holds.
std::uint64_t channelWalks(const MusicSurvey& survey);

// Songs with fewer Events are surveyed and compared on one thread.
constexpr std::uint64_t kEventsForTwoThreads = 200000;

}  // namespace vorlanthe
