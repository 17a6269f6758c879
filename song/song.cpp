// The Song's track list and its two time modes.
#include <utility>

#include "song/song.h"

namespace vorlanthe {

void appendTrack(Song& song, const Track& track) {
    Track copy = makeTrack(song);
    {
        TrackAppender appender(copy);
        for (EventIndex pos : eventsOf(track)) {
            const ByteView payload = payloadOf(track, pos);
            appender.append(eventAt(track, pos), payload.data, payload.size);
        }
    }
    song.tracks.push_back(std::move(copy));
}

void appendTrack(Song& song, Track&& track) {
    // Positions index into one Song's pool, so a Track made for another Song cannot be moved in as
    // it is; its Events are copied into this Song's pool instead.
    if (detail::storage(track).pool != &detail::poolOf(song)) {
        appendTrack(song, static_cast<const Track&>(track));
        return;
    }
    song.tracks.push_back(std::move(track));
}

// The Events are released before the list node goes, since a Track's destructor gives nothing back
// to the pool.
TrackPos eraseTrack(Song& song, TrackPos pos) {
    releaseEvents(*pos);
    return song.tracks.erase(pos);
}

void reservePayloadBytes(Song& song, std::size_t bytes) {
    std::vector<std::uint8_t>& arena = detail::poolOf(song).bytes;
    // The reserve counts from the arena's current size, so the requested bytes are added on top of
    // those already stored.
    arena.reserve(arena.size() + bytes);
}

// Each Track keeps its own running total, e.g. deltas 10, 5, 0 become times 10, 15, 15, and those
// turn back into 10, 5, 0.
void setTimeMode(Song& song, TimeMode mode) {
    if (song.timeMode == mode) return;
    for (Track& track : song.tracks) {
        std::uint32_t previous = 0;
        if (mode == TimeMode::Absolute) {
            forEachEvent(track, [&previous](EventNode& node, EventIndex) {
                previous += node.time;
                node.time = previous;
            });
        } else {
            forEachEvent(track, [&previous](EventNode& node, EventIndex) {
                const std::uint32_t absolute = node.time;
                node.time = absolute - previous;
                previous = absolute;
            });
        }
    }
    song.timeMode = mode;
}

// Reverses the byte order, e.g. 0x11223344 becomes 0x44332211.
void swapBytes32(std::uint32_t& word) {
    word = ((word & 0x000000FFu) << 24) | ((word & 0x0000FF00u) << 8) | ((word & 0x00FF0000u) >> 8) |
           ((word & 0xFF000000u) >> 24);
}

}  // namespace vorlanthe
