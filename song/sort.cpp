// The one order of Events, and the stable sort of a Track by it.
#include <algorithm>
#include <utility>
#include <vector>

#include "song/song.h"

namespace vorlanthe {

bool eventOrder(const EventNode& a, const EventNode& b) {
    if (a.time != b.time) return a.time < b.time;
    return (a.status & 0x0F) < (b.status & 0x0F);
}

bool eventOrder(const Event& a, const Event& b) {
    if (a.time != b.time) return a.time < b.time;
    return (a.status & 0x0F) < (b.status & 0x0F);
}

namespace {

bool inOrder(const Track& track) {
    EventIndex previous = firstEvent(track);
    for (EventIndex pos = nextEvent(track, previous); pos != kNoEvent; pos = nextEvent(track, pos)) {
        if (eventOrder(eventAt(track, pos), eventAt(track, previous))) return false;
        previous = pos;
    }
    return true;
}

// What the sort compares, packed: the Event's slots are read once, not at every
// comparison.
struct SortKey {
    std::uint32_t time;
    EventIndex pos;
    std::uint8_t lowNibble;
};

}  // namespace

// A Track in order costs one walk. Otherwise the keys are sorted and the Events
// copied, in their new order, into fresh pieces. Positions increase along a Track
// (pieces are taken in order, each further on in the pool than the last), so the
// position breaks ties as the Events' order in the Track would: the sort is stable.
bool sortEvents(Track& track) {
    if (track.count < 2 || inOrder(track)) return false;
    std::vector<SortKey> keys;
    keys.reserve(track.count);
    for (EventIndex pos : eventsOf(track)) {
        const EventNode& node = eventAt(track, pos);
        keys.push_back({node.time, pos, static_cast<std::uint8_t>(node.status & 0x0F)});
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.lowNibble != b.lowNibble) return a.lowNibble < b.lowNibble;
        return a.pos < b.pos;
    });
    Track sorted;
    sorted.pool = track.pool;
    for (const SortKey& key : keys) appendCopyOf(sorted, track, key.pos);
    track = std::move(sorted);
    return true;
}

}  // namespace vorlanthe
