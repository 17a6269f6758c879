#pragma once
// The in-memory MIDI file: a Song owns its Tracks, a Track its Events, an Event its
// payload. Tracks share their Song's EventPool: an Event moves between Tracks of
// one Song as its 8-byte slot, its payload's bytes never copied.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "song/event_pool.h"

namespace vorlanthe {

using Bytes = std::vector<std::uint8_t>;

enum class TimeMode : std::uint32_t { Delta = 0, Absolute = 1 };

// An Event as a value: what makeEvent makes and appendEvent copies in.
struct Event {
    std::uint32_t time = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    Bytes payload;
};

// The Events of a Track lie in pieces of the Song's pool (see event_pool.h), first
// to last, with its first Event and count kept. A Track made for a Song must only
// exchange Events with Tracks of the same Song. A Track owns its Events: it moves
// (the source is left empty, in the same pool) but never copies, so no two Tracks
// hold the same Events.
struct Track {
    EventPool* pool = nullptr;
    EventIndex head = kNoEvent;  // the first live Event
    EventIndex end = kNoEvent;   // where the next Event goes
    // The last slot of the piece being filled: kept for the jump to the next
    // piece, it holds the piece's size until then.
    EventIndex limit = kNoEvent;
    std::uint32_t count = 0;

    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    Track(Track&& other) noexcept;
    // The Events the destination held are released first.
    Track& operator=(Track&& other) noexcept;
    ~Track() = default;  // the Song's pool goes with the Song; nothing to give back one by one
};

using TrackList = std::list<Track>;
using TrackPos = TrackList::iterator;

struct Song {
    std::uint16_t format = 0;
    std::uint16_t division = 0;
    TimeMode timeMode = TimeMode::Delta;
    TrackList tracks;
    std::unique_ptr<EventPool> pool = std::make_unique<EventPool>();
};

// --- Events ---------------------------------------------------------------

Event makeEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1, Bytes payload);

// Both Events are compared by time, then by the low four bits of their status.
bool eventOrder(const EventNode& a, const EventNode& b);
bool eventOrder(const Event& a, const Event& b);

// --- Tracks ---------------------------------------------------------------

Track makeTrack(Song& song);

inline bool isEmpty(const Track& track) { return track.count == 0; }
inline EventIndex firstEvent(const Track& track) { return track.head; }
// Walks the whole Track.
EventIndex lastEvent(const Track& track);

// A place in the walk of a Track: a position and the slot it names, so that
// stepping on within a piece needs no lookup of its block, and the Track's end,
// copied so that it need not be loaded again after every write through an Event.
// A Track must not grow while it is walked.
struct TrackWalk {
    const EventPool* pool;
    EventIndex end;
    EventIndex pos;
    PoolSlot* slot;
};

inline TrackWalk walkFrom(const Track& track, EventIndex pos) {
    return {track.pool, track.end, pos, pos == kNoEvent ? nullptr : &slotAt(*track.pool, pos)};
}

// Moves to the first live Event at or after the slot, stepping over erased Events
// and into the next piece; kNoEvent at the Track's end.
inline void settleOnLiveEvent(TrackWalk& at) {
    for (;;) {
        if (at.pos == at.end) {
            at.pos = kNoEvent;
            at.slot = nullptr;
            return;
        }
        const std::uint8_t kind = at.slot->event.kind;
        if (kind < kDeadFlag) return;
        if (kind == kJumpSlot) {
            at.pos = at.slot->event.time;
            at.slot = &slotAt(*at.pool, at.pos);
        } else {
            ++at.pos;
            ++at.slot;
        }
    }
}

// Steps slot by slot: where the next Event starts does not wait on this one's kind.
inline void stepToNextEvent(TrackWalk& at) {
    ++at.pos;
    ++at.slot;
    settleOnLiveEvent(at);
}

inline EventIndex nextEvent(const Track& track, EventIndex pos) {
    TrackWalk at = walkFrom(track, pos);
    stepToNextEvent(at);
    return at.pos;
}
inline EventNode& eventAt(Track& track, EventIndex pos) { return nodeAt(*track.pool, pos); }
inline const EventNode& eventAt(const Track& track, EventIndex pos) { return nodeAt(*track.pool, pos); }
inline ByteView payloadOf(const Track& track, EventIndex pos) { return payloadAt(*track.pool, pos); }

// The positions of a Track's Events, first to last, for a range-for loop:
//   for (EventIndex pos : eventsOf(track)) ...
// Erasing while walking needs eraseEventsIf instead.
class TrackEvents {
public:
    class Iterator {
    public:
        Iterator(const Track* track, EventIndex pos) : at_(walkFrom(*track, pos)) {}
        EventIndex operator*() const { return at_.pos; }
        Iterator& operator++() {
            stepToNextEvent(at_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_.pos != other.at_.pos; }

    private:
        TrackWalk at_;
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
    for (TrackWalk at = walkFrom(track, firstEvent(track)); at.pos != kNoEvent; stepToNextEvent(at)) {
        visit(static_cast<const EventNode&>(at.slot->event), at.pos);
    }
}
template <typename Visit>
void forEachEvent(Track& track, Visit visit) {
    for (TrackWalk at = walkFrom(track, firstEvent(track)); at.pos != kNoEvent; stepToNextEvent(at)) {
        visit(at.slot->event, at.pos);
    }
}

// Takes the next `slots` adjacent slots at the end of the Track, for a new Event
// the caller writes there at once.
EventIndex takeSlotsOfNewPiece(Track& track, std::uint32_t slots);
inline EventIndex takeSlots(Track& track, std::uint32_t slots) {
    if (track.end == kNoEvent || track.end + slots > track.limit) return takeSlotsOfNewPiece(track, slots);
    const EventIndex pos = track.end;
    track.end += slots;
    countLive(*track.pool, pos, slots);
    return pos;
}

// Adds an Event at the end of the Track: takes its slots and writes the first; a
// payload's record goes in the slots after it, which the caller writes.
inline EventIndex appendEventSlots(Track& track, const EventNode& node) {
    const EventIndex pos = takeSlots(track, slotSpan(node.kind));
    slotAt(*track.pool, pos).event = node;
    if (track.head == kNoEvent) track.head = pos;
    ++track.count;
    return pos;
}

// Adds a new Event at the end of the Track; the payload bytes are copied.
void appendNewEventWithPayload(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                               std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize);
inline void appendNewEvent(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                           std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize) {
    if (payloadSize != 0) {
        appendNewEventWithPayload(track, time, status, data1, data2, payload, payloadSize);
        return;
    }
    appendEventSlots(track, EventNode{time, status, data1, data2, kLiveEvent});
}

void appendEvent(Track& track, const Event& event);
// Erases the Event at pos; returns the position that followed it.
EventIndex eraseEvent(Track& track, EventIndex pos);

// Marks the Event at pos erased, its slots left in the walk as dead ones. The
// Track's first Event is not moved on: for the first, eraseEvent does that too.
void markErased(Track& track, EventIndex pos);

// Erases every Event of the Track.
void releaseEvents(Track& track);

// Erases, in one walk, every Event for which remove(node, pos) is true.
template <typename Predicate>
void eraseEventsIf(Track& track, Predicate remove) {
    TrackWalk at = walkFrom(track, firstEvent(track));
    while (at.pos != kNoEvent) {
        if (remove(static_cast<const EventNode&>(at.slot->event), at.pos)) {
            if (at.pos == track.head) {
                at = walkFrom(track, eraseEvent(track, at.pos));
                continue;
            }
            markErased(track, at.pos);
        }
        stepToNextEvent(at);
    }
}

// Appends a copy of the Event whose slots start at `from` (of this Track's Song);
// the copy shares the payload bytes.
inline EventIndex appendSlotCopy(Track& destination, const PoolSlot* from) {
    const std::uint32_t span = slotSpan(from->event.kind);
    const EventIndex pos = appendEventSlots(destination, from->event);
    if (span > 1) {
        PoolSlot* to = &slotAt(*destination.pool, pos);
        for (std::uint32_t slot = 1; slot < span; ++slot) to[slot] = from[slot];
    }
    return pos;
}

// Hands every live Event of the source, first to last, to take(slot, span: the
// slots it takes) and leaves the source empty, in one walk that gives back each
// piece as it leaves it. The moves below are made of it; take may change the
// Event, and must only append to other Tracks than the source.
template <typename Take>
void takeEachEvent(Track& source, Take take) {
    if (isEmpty(source)) return;
    EventPool& pool = *source.pool;
    EventIndex pos = source.head;
    PoolSlot* slot = &slotAt(pool, pos);
    std::uint32_t takenFromPiece = 0;
    while (pos != source.end) {
        const std::uint8_t kind = slot->event.kind;
        if (kind < kDeadFlag) {
            const std::uint32_t span = slotSpan(kind);
            take(slot, span);
            takenFromPiece += span;
            pos += span;
            slot += span;
        } else if (kind == kJumpSlot) {
            const EventIndex next = slot->event.time;
            countDead(pool, pos, takenFromPiece);
            takenFromPiece = 0;
            releasePiece(pool, pos);
            pos = next;
            slot = &slotAt(pool, pos);
        } else {
            ++pos;
            ++slot;
        }
    }
    countDead(pool, pos - 1, takenFromPiece);
    source.head = kNoEvent;
    source.count = 0;
}

// Moves every Event of the source, first to last, to the end of the Track that
// destinationOf(node) names, or drops it where that is null; the source is left
// empty. destinationOf may change the Event before it moves, and must name other
// Tracks than the source.
template <typename Destination>
void moveEachEvent(Track& source, Destination destinationOf) {
    takeEachEvent(source, [&destinationOf](PoolSlot* slot, std::uint32_t) {
        Track* destination = destinationOf(slot->event);
        if (destination != nullptr) appendSlotCopy(*destination, slot);
    });
}

// Where appending to a Track goes on, held apart from the Track for a loop that
// appends to several at once (moveEachEventInto): kept in locals, it is not read
// again after every Event written, as the Track's own fields would be (a slot's
// bytes may alias anything).
struct AppendCursor {
    PoolSlot* next = nullptr;   // the open piece's next free slot
    PoolSlot* limit = nullptr;  // its jump slot
    std::uint32_t pending = 0;  // Events written at the cursor, not yet counted in the Track
};
// Counts what was written at the cursor in the Track and its pool.
void settleCursor(Track& track, const AppendCursor& cursor);

// Adds a new Event (kind kLiveEvent; the payload bytes are copied) to the end of
// the Track whose cursor this is; one without a payload is written at the cursor.
// The cursor is settled before anything else reads or appends to the Track.
void appendAtNewCursor(Track& track, AppendCursor& cursor, const EventNode& node, const std::uint8_t* payload,
                       std::size_t payloadSize);
// Writes an Event of one slot at the cursor, unless its piece is full (false).
inline bool writeAtCursor(AppendCursor& cursor, const EventNode& node) {
    if (cursor.next == cursor.limit) return false;
    // Field by field: an Event just built from bytes, copied as all eight at once,
    // would wait for those writes to reach memory.
    EventNode& to = cursor.next->event;
    to.time = node.time;
    to.status = node.status;
    to.data1 = node.data1;
    to.data2 = node.data2;
    to.kind = node.kind;
    ++cursor.next;
    ++cursor.pending;
    return true;
}
inline void appendAtCursor(Track& track, AppendCursor& cursor, const EventNode& node, const std::uint8_t* payload,
                           std::size_t payloadSize) {
    if (payloadSize == 0 && writeAtCursor(cursor, node)) return;
    appendAtNewCursor(track, cursor, node, payload, payloadSize);
}

// moveEachEvent into a fixed set of Tracks: destinationOf(node), which may change
// the Event, gives the index of its destination or -1 to drop it. One-slot Events are written at
// cursors kept here; the destinations are brought up to date at the end.
template <std::size_t N, typename Destination>
void moveEachEventInto(Track& source, const std::array<Track*, N>& destinations, Destination destinationOf) {
    if (isEmpty(source)) return;
    std::array<AppendCursor, N> cursors{};
    takeEachEvent(source, [&](PoolSlot* slot, std::uint32_t span) {
        const int into = destinationOf(slot->event);
        if (into < 0) return;
        const auto index = static_cast<std::size_t>(into);
        AppendCursor& cursor = cursors[index];
        if (span == 1) {
            appendAtCursor(*destinations[index], cursor, slot->event, nullptr, 0);
        } else {
            settleCursor(*destinations[index], cursor);
            cursor = AppendCursor{};
            appendSlotCopy(*destinations[index], slot);
        }
    });
    for (std::size_t i = 0; i < N; ++i) settleCursor(*destinations[i], cursors[i]);
}

// Moves the source's first Event to the end of the destination: its slots are
// copied there (payload bytes stay where they are) and the source's given up, so
// only the Event's position changes.
void moveFirstEvent(Track& destination, Track& source);
// Merges the source into the destination by eventOrder, the destination's Events
// first among equals; the source is left empty.
void mergeEvents(Track& destination, Track& source);

// Stable sort by eventOrder. True when the sort changed the order of the Events.
bool sortEvents(Track& track);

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
