#pragma once
// The model's own machinery for a Track's slots: walking them, taking slots at
// its end, moving Events out of it. Only song/ uses it, and the model's inline
// functions in song/song.h.

#include <cstddef>
#include <cstdint>

#include "song/detail/event_pool.h"
#include "song/track.h"

namespace vorlanthe::detail {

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
    const TrackStorage& at = storage(track);
    return {at.pool, at.end, pos, pos == kNoEvent ? nullptr : &slotAt(*at.pool, pos)};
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

// Takes the next `slots` adjacent slots at the end of the Track, for a new Event
// the caller writes there at once.
EventIndex takeSlotsOfNewPiece(Track& track, std::uint32_t slots);
inline EventIndex takeSlots(Track& track, std::uint32_t slots) {
    TrackStorage& own = storage(track);
    if (own.end == kNoEvent || own.end + slots > own.limit) return takeSlotsOfNewPiece(track, slots);
    const EventIndex pos = own.end;
    own.end += slots;
    countLive(*own.pool, pos, slots);
    return pos;
}

// Adds an Event at the end of the Track: takes its slots and writes the first; a
// payload's record goes in the slots after it, which the caller writes.
inline EventIndex appendEventSlots(Track& track, const EventNode& node) {
    const EventIndex pos = takeSlots(track, slotSpan(node.kind));
    TrackStorage& own = storage(track);
    slotAt(*own.pool, pos).event = node;
    if (own.head == kNoEvent) own.head = pos;
    ++own.count;
    return pos;
}

// A new Event of kind kLiveEvent or with a payload (its bytes copied) at the end.
EventIndex appendNewEventSlots(Track& track, const EventNode& node, const std::uint8_t* payload,
                               std::size_t payloadSize);

// Appends a copy of the Event whose slots start at `from` (of this Track's Song);
// the copy shares the payload bytes.
inline EventIndex appendSlotCopy(Track& destination, const PoolSlot* from) {
    const std::uint32_t span = slotSpan(from->event.kind);
    const EventIndex pos = appendEventSlots(destination, from->event);
    if (span > 1) {
        PoolSlot* to = &slotAt(*storage(destination).pool, pos);
        for (std::uint32_t slot = 1; slot < span; ++slot) to[slot] = from[slot];
    }
    return pos;
}

// Marks the Event at pos erased, its slots left in the walk as dead ones. The
// Track's first Event is not moved on: for the first, eraseEvent does that too.
void markErased(Track& track, EventIndex pos);

// Hands every live Event of the source, first to last, to take(slot, span: the
// slots it takes) and leaves the source empty, in one walk that gives back each
// piece as it leaves it. The moves are made of it; take may change the Event, and
// must only append to other Tracks than the source.
template <typename Take>
void takeEachEvent(Track& source, Take take) {
    TrackStorage& own = storage(source);
    if (own.count == 0) return;
    EventPool& pool = *own.pool;
    // In locals: take writes to memory that could, as the compiler sees it, be
    // the source's own fields, which would then be read again after every Event.
    const EventIndex end = own.end;
    EventIndex pos = own.head;
    PoolSlot* slot = &slotAt(pool, pos);
    std::uint32_t takenFromPiece = 0;
    while (pos != end) {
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
    own.head = kNoEvent;
    own.count = 0;
}

// Where appending to a Track goes on, held apart from the Track so that a loop
// appending to several at once keeps it in locals: it is not read again after
// every Event written, as the Track's own fields would be (a slot's bytes may
// alias anything).
struct AppendCursor {
    PoolSlot* next = nullptr;    // the open piece's next free slot
    PoolSlot* limit = nullptr;   // its jump slot
    PoolSlot* opened = nullptr;  // where the cursor opened: from here to next, not yet counted in the Track
};

// Counts what was written at the cursor in the Track and its pool.
void settleCursor(Track& track, const AppendCursor& cursor);

// Adds a new Event to the end of the Track whose cursor this is: settles the
// cursor, appends the Track's own way, and opens the cursor again after it.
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
    to.kind = kLiveEvent;
    ++cursor.next;
    return true;
}

// Moves the source's first Event to the end of the destination: its slots are
// copied there (payload bytes stay where they are) and the source's given up, so
// only the Event's position changes.
void moveFirstEvent(Track& destination, Track& source);

}  // namespace vorlanthe::detail
