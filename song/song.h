#pragma once
// The model's operations: Tracks made, walked, appended to, erased from, moved,
// merged and sorted, and the Song's track list and time modes. This, song/track.h
// and song/track_appender.h are all that the reader, the passes and the writer use.

#include <array>
#include <cstddef>
#include <cstdint>

#include "song/detail/track_slots.h"
#include "song/event.h"
#include "song/track.h"
#include "song/track_appender.h"

namespace vorlanthe {

// --- Events ---------------------------------------------------------------

// The one order of Events: by time, then by the low four bits of their status
// (the channel of a channel event). orderedBefore is it on those two values, for
// a walk that keeps them rather than the Event.
inline bool orderedBefore(std::uint32_t timeA, std::uint8_t channelA, std::uint32_t timeB, std::uint8_t channelB) {
    if (timeA != timeB) return timeA < timeB;
    return channelA < channelB;
}
inline bool eventOrder(const EventNode& a, const EventNode& b) {
    if (a.time != b.time) return a.time < b.time;  // the channels only where needed, for sorting
    return orderedBefore(a.time, a.status & 0x0F, b.time, b.status & 0x0F);
}

// --- Tracks ---------------------------------------------------------------

Track makeTrack(Song& song);

inline bool isEmpty(const Track& track) { return detail::storage(track).count == 0; }
inline std::uint32_t eventCount(const Track& track) { return detail::storage(track).count; }
inline EventIndex firstEvent(const Track& track) { return detail::storage(track).head; }
// Walks the whole Track.
EventIndex lastEvent(const Track& track);

inline EventIndex nextEvent(const Track& track, EventIndex pos) {
    detail::TrackWalk at = detail::walkFrom(track, pos);
    detail::stepToNextEvent(at);
    return at.pos;
}
inline EventNode& eventAt(Track& track, EventIndex pos) { return detail::nodeAt(*detail::storage(track).pool, pos); }
inline const EventNode& eventAt(const Track& track, EventIndex pos) {
    return detail::nodeAt(*detail::storage(track).pool, pos);
}
inline ByteView payloadOf(const Track& track, EventIndex pos) {
    return detail::payloadAt(*detail::storage(track).pool, pos);
}

// The positions of a Track's Events, first to last, for a range-for loop:
//   for (EventIndex pos : eventsOf(track)) ...
// Erasing while walking needs eraseEventsIf instead.
class TrackEvents {
public:
    class Iterator {
    public:
        Iterator(const Track* track, EventIndex pos) : at_(detail::walkFrom(*track, pos)) {}
        EventIndex operator*() const { return at_.pos; }
        // The Event there, read in place.
        const EventNode& node() const { return at_.slot->event; }
        Iterator& operator++() {
            detail::stepToNextEvent(at_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_.pos != other.at_.pos; }

    private:
        detail::TrackWalk at_;
    };
    explicit TrackEvents(const Track& track) : track_(&track) {}
    Iterator begin() const { return {track_, firstEvent(*track_)}; }
    Iterator end() const { return {track_, kNoEvent}; }

private:
    const Track* track_;
};
inline TrackEvents eventsOf(const Track& track) { return TrackEvents(track); }

// Calls visit(node, pos) for each Event of the Track, first to last; the walk
// reads the slots in place, with no lookup of a position. Erasing while walking
// needs eraseEventsIf instead.
template <typename Visit>
void forEachEvent(const Track& track, Visit visit) {
    for (detail::TrackWalk at = detail::walkFrom(track, firstEvent(track)); at.pos != kNoEvent;
         detail::stepToNextEvent(at)) {
        visit(static_cast<const EventNode&>(at.slot->event), at.pos);
    }
}
template <typename Visit>
void forEachEvent(Track& track, Visit visit) {
    for (detail::TrackWalk at = detail::walkFrom(track, firstEvent(track)); at.pos != kNoEvent;
         detail::stepToNextEvent(at)) {
        visit(at.slot->event, at.pos);
    }
}

// The same walk in runs: copies of up to `capacity` Events at a time, first to
// last, into events, their positions into positions, each run handed to
// consume(count) (the last may be short or empty). Stops when consume returns
// false; returns what the last call returned.
template <typename Consume>
bool copyEventRuns(const Track& track, EventNode* events, EventIndex* positions, std::size_t capacity,
                   Consume consume) {
    detail::TrackWalk at = detail::walkFrom(track, firstEvent(track));
    for (;;) {
        // The count in a local: an Event copied into the run may alias anything in memory.
        std::size_t count = 0;
        for (; count < capacity && at.pos != kNoEvent; detail::stepToNextEvent(at)) {
            events[count] = at.slot->event;
            positions[count] = at.pos;
            ++count;
        }
        const bool last = count < capacity;
        // consume is called from this one place, so that it is inlined here.
        if (!consume(count)) return false;
        if (last) return true;
    }
}

// A new Event at the end of the Track (the payload's bytes copied): one append
// through an appender of its own.
void appendNewEvent(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    const std::uint8_t* payload, std::size_t payloadSize);

// Erases the Event at pos; returns the position that followed it.
EventIndex eraseEvent(Track& track, EventIndex pos);

// Erases every Event of the Track.
void releaseEvents(Track& track);

// Erases, in one walk, every Event for which remove(node, pos) is true.
template <typename Predicate>
void eraseEventsIf(Track& track, Predicate remove) {
    detail::TrackWalk at = detail::walkFrom(track, firstEvent(track));
    while (at.pos != kNoEvent) {
        if (remove(static_cast<const EventNode&>(at.slot->event), at.pos)) {
            if (at.pos == firstEvent(track)) {
                at = detail::walkFrom(track, eraseEvent(track, at.pos));
                continue;
            }
            detail::markErased(track, at.pos);
        }
        stepToNextEvent(at);
    }
}

// The one move: every Event of the source, first to last, to the end of the
// destination at index destinationOf(node) (which may change the Event first), or
// dropped where that is -1; the source is left empty. Each destination is
// appended to through an appender of its own, settled at the end. All Tracks must
// be of one Song, and the source none of the destinations.
template <std::size_t N, typename Destination>
void moveEachEventInto(Track& source, const std::array<Track*, N>& destinations, Destination destinationOf) {
    if (isEmpty(source)) return;
    std::array<detail::AppendCursor, N> cursors{};
    detail::takeEachEvent(source, [&](detail::PoolSlot* slot, std::uint32_t span) {
        const int into = destinationOf(slot->event);
        if (into < 0) return;
        const auto index = static_cast<std::size_t>(into);
        assert(detail::storage(*destinations[index]).pool == detail::storage(source).pool && "Tracks of one Song");
        detail::AppendCursor& cursor = cursors[index];
        if (span == 1) {
            if (!detail::writeAtCursor(cursor, slot->event)) {
                detail::appendAtNewCursor(*destinations[index], cursor, slot->event, nullptr, 0);
            }
        } else {
            detail::settleCursor(*destinations[index], cursor);
            cursor = detail::AppendCursor{};
            detail::appendSlotCopy(*destinations[index], slot);
        }
    });
    for (std::size_t i = 0; i < N; ++i) detail::settleCursor(*destinations[i], cursors[i]);
}

// Merges the source into the destination by eventOrder, the destination's Events
// first among equals; the source is left empty. Both of one Song.
void mergeEvents(Track& destination, Track& source);

// Stable sort by eventOrder. True when the sort changed the order of the Events.
bool sortEvents(Track& track);

// Whether the Track's storage is sound: its links lead from its first Event to
// its end through live slots of its pool, its count is what the walk finds and,
// when ordered is asked, its Events are in eventOrder. For the model's tests.
bool checkTrack(const Track& track, bool ordered = false);

// --- The Song's track list ------------------------------------------------

void appendTrack(Song& song, const Track& track);  // copies every Event
void appendTrack(Song& song, Track&& track);       // moves the Track; the source is left empty
// Removes the Track and releases its Events.
TrackPos eraseTrack(Song& song, TrackPos pos);

// Makes room in the payload arena for this many more bytes at once, so that it
// does not move while it fills.
void reservePayloadBytes(Song& song, std::size_t bytes);

void setTimeMode(Song& song, TimeMode mode);

void swapBytes32(std::uint32_t& word);

}  // namespace vorlanthe
