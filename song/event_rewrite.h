#pragma once
// A change made to copies of a Track's Events as they are taken, first to last,
// in runs: the writer applies one as it encodes, so a pass that changes each
// Event in turn can ride along the writer's walk instead of walking the Song.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "song/event.h"

namespace vorlanthe {

using EventCopiesRewrite = std::function<void(EventNode* events, std::size_t count)>;
// Makes the rewrite for the next Track; each Track starts afresh. Called from the
// writer's two encoding threads at once: what it makes must share no state that
// changes (each call makes a Track's own).
using TrackRewrites = std::function<EventCopiesRewrite()>;

// The writer's rewrite of a whole Song: the rewrites of its Tracks and the
// division the written file has. The Song keeps its own Events and division: a
// time base applied as it is written changes only what is written.
struct SongRewrite {
    TrackRewrites tracks;  // none: the Events are written as they are
    std::uint16_t division = 0;
    explicit operator bool() const { return static_cast<bool>(tracks); }
};

}  // namespace vorlanthe
