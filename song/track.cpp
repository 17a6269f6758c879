// List operations on the Events of a Track.
#include <utility>

#include "song/song.h"

namespace vorlanthe {

Event makeEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1, Bytes payload) {
    Event event;
    event.time = time;
    event.status = status;
    event.data1 = data1;
    event.data2 = 0;
    event.payload = std::move(payload);
    return event;
}

Track makeTrack(Song& song) {
    Track track;
    track.pool = song.pool.get();
    return track;
}

namespace {

// Leaves other as a Track that holds nothing and no piece, in the same pool.
void takeOver(Track& track, Track& other) {
    track.pool = other.pool;
    track.head = other.head;
    track.end = other.end;
    track.limit = other.limit;
    track.count = other.count;
    other.head = other.end = other.limit = kNoEvent;
    other.count = 0;
}

// A Track's first piece holds two Events and the jump; each next one twice that.
constexpr std::uint32_t kFirstPieceSlots = 3;

}  // namespace

// Opens a piece when the one being filled has no room before its jump slot.
EventIndex takeSlotsOfNewPiece(Track& track, std::uint32_t slots) {
    EventPool& pool = *track.pool;
    std::uint32_t size = track.end == kNoEvent ? kFirstPieceSlots : nodeAt(pool, track.limit).time * 2;
    while (size - 1 < slots) size *= 2;  // an Event's slots and the jump fit in one piece
    if (size > EventPool::kBlockSlots) size = EventPool::kBlockSlots;
    const EventIndex piece = allocatePiece(pool, size);
    if (track.end != kNoEvent) {
        if (track.head == kNoEvent) {
            releasePiece(pool, track.end);  // nothing left to walk through
        } else {
            // An Event with a payload keeps its slots together: the slots
            // left over are stepped over.
            for (EventIndex spare = track.end; spare < track.limit; ++spare) nodeAt(pool, spare).kind = kDeadEvent;
            EventNode& jump = nodeAt(pool, track.limit);
            jump.kind = kJumpSlot;
            jump.time = piece;
        }
    }
    track.end = piece;
    track.limit = piece + size - 1;
    nodeAt(pool, track.limit).time = size;
    const EventIndex pos = track.end;
    track.end += slots;
    countLive(pool, pos, slots);
    return pos;
}

namespace {

// Takes the first Event out of the Track; its slots are marked dead and given up.
// Pieces the first Event leaves behind are released on the way.
void removeFirst(Track& track) {
    EventPool& pool = *track.pool;
    const EventIndex first = track.head;
    markErased(track, first);
    EventIndex pos = first + slotSpan(nodeAt(pool, first).kind);
    for (;;) {
        if (pos == track.end) {
            pos = kNoEvent;
            break;
        }
        const EventNode& at = nodeAt(pool, pos);
        if (at.kind < kDeadFlag) break;
        if (at.kind == kJumpSlot) {
            const EventIndex next = at.time;
            releasePiece(pool, pos);
            pos = next;
        } else {
            ++pos;
        }
    }
    track.head = pos;
}

}  // namespace

Track::Track(Track&& other) noexcept { takeOver(*this, other); }

Track& Track::operator=(Track&& other) noexcept {
    if (this == &other) return *this;
    releaseEvents(*this);
    takeOver(*this, other);
    return *this;
}

void appendNewEventWithPayload(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                               std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize) {
    const EventIndex pos = appendEventSlots(track, EventNode{time, status, data1, data2, eventKindFor(payloadSize)});
    if (payloadSize != 0) storePayload(*track.pool, pos, payload, payloadSize);
}

void settleCursor(Track& track, const AppendCursor& cursor) {
    if (cursor.pending == 0) return;
    track.end += cursor.pending;
    track.count += cursor.pending;
    countLive(*track.pool, track.end - 1, cursor.pending);
}

void appendAtNewCursor(Track& track, AppendCursor& cursor, const EventNode& node, const std::uint8_t* payload,
                       std::size_t payloadSize) {
    settleCursor(track, cursor);
    if (payloadSize == 0) {
        // Appended the Track's own way, which opens a piece when need be; the
        // cursor goes on in that piece.
        appendEventSlots(track, node);
        PoolSlot* next = &slotAt(*track.pool, track.end - 1) + 1;
        cursor = {next, next + (track.limit - track.end), 0};
        return;
    }
    cursor = AppendCursor{};
    appendNewEventWithPayload(track, node.time, node.status, node.data1, node.data2, payload, payloadSize);
}

void appendEvent(Track& track, const Event& event) {
    appendNewEvent(track, event.time, event.status, event.data1, event.data2, event.payload.data(),
                   event.payload.size());
}

void releaseEvents(Track& track) {
    if (track.pool == nullptr) return;
    moveEachEvent(track, [](EventNode&) -> Track* { return nullptr; });
    if (track.end != kNoEvent) releasePiece(*track.pool, track.end);
    track.head = track.end = track.limit = kNoEvent;
}

EventIndex eraseEvent(Track& track, EventIndex pos) {
    if (pos == track.head) {
        removeFirst(track);
        return track.head;
    }
    const EventIndex next = nextEvent(track, pos);
    markErased(track, pos);
    return next;
}

void markErased(Track& track, EventIndex pos) {
    EventNode& node = eventAt(track, pos);
    const std::uint32_t slots = slotSpan(node.kind);
    node.kind |= kDeadFlag;
    countDead(*track.pool, pos, slots);
    --track.count;
}

EventIndex lastEvent(const Track& track) {
    EventIndex last = kNoEvent;
    for (EventIndex pos : eventsOf(track)) last = pos;
    return last;
}

void moveFirstEvent(Track& destination, Track& source) {
    appendSlotCopy(destination, &slotAt(*source.pool, source.head));
    removeFirst(source);
}

void mergeEvents(Track& destination, Track& source) {
    if (&destination == &source || isEmpty(source)) return;
    if (isEmpty(destination)) {
        destination = std::move(source);
        return;
    }
    Track merged;
    merged.pool = destination.pool;
    while (!isEmpty(destination) && !isEmpty(source)) {
        if (eventOrder(eventAt(source, firstEvent(source)), eventAt(destination, firstEvent(destination)))) {
            moveFirstEvent(merged, source);
        } else {
            moveFirstEvent(merged, destination);
        }
    }
    while (!isEmpty(destination)) moveFirstEvent(merged, destination);
    while (!isEmpty(source)) moveFirstEvent(merged, source);
    releaseEvents(source);
    destination = std::move(merged);
}

}  // namespace vorlanthe
