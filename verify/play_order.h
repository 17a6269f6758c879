#pragma once
// A Song's Events in the order a player plays them: by absolute tick, earlier
// Tracks first among equal ticks, each Track's own order kept. Ticks are summed
// from delta times in 64 bits (a Song of absolute times gives them as the
// differences of its times), so a Track longer than 2^32 ticks does not wrap.

#include <cstdint>
#include <vector>

#include "song/song.h"

namespace vorlanthe {

struct PlayedEvent {
    std::int64_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// The channel events of one channel, or of all; other Events are passed over.
constexpr int kAllChannels = -1;

class PlayOrder {
public:
    // The Song must outlive the walk. tracks, when given,
    // are the places of the Tracks to walk (in ascending order); else all.
    PlayOrder(const Song& song, int channel, const std::vector<std::uint32_t>* tracks = nullptr);

    // The next Event, false after the last.
    bool next(PlayedEvent& event);

private:
    struct Head {
        std::int64_t tick;  // of the Event at `at`
        std::uint32_t place;
        std::uint32_t time;  // the Event's own, to take a delta time from absolute times
        TrackEvents::Iterator at;
        const Track* track;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    bool later(std::uint32_t a, std::uint32_t b) const {
        const Head& x = heads_[a];
        const Head& y = heads_[b];
        return x.tick != y.tick ? x.tick > y.tick : x.place > y.place;
    }
    bool wanted(std::uint8_t status) const {
        return status >= 0x80 && status < 0xF0 && (channel_ < 0 || (status & 0x0F) == channel_);
    }

    int channel_;
    bool absolute_;
    std::vector<Head> heads_;
    // Heads waiting their turn, a heap with the earliest on top; the current one
    // goes on while it is no later than the top, so a run of one Track costs one
    // comparison an Event.
    std::vector<std::uint32_t> waiting_;
    std::uint32_t current_ = kNone;
};

}  // namespace vorlanthe
