// List operations on the Events of a Track.
#include <utility>

#include "song/song.h"

namespace vorlanthe {

namespace detail {

namespace {

// Leaves other as a Track that holds nothing and no piece, in the same pool.
void takeOver(Track& track, Track& other) {
    storage(track) = storage(other);
    TrackStorage& from = storage(other);
    from.head = from.end = from.limit = kNoEvent;
    from.count = 0;
}

// A Track's first piece holds two Events and the jump; each next one twice that.
constexpr std::uint32_t kFirstPieceSlots = 3;

// Takes the first Event out of the Track; its slots are marked dead and given up.
// Pieces the first Event leaves behind are released on the way.
void removeFirst(Track& track) {
    TrackStorage& own = storage(track);
    EventPool& pool = *own.pool;
    const EventIndex first = own.head;
    markErased(track, first);
    EventIndex pos = first + slotSpan(nodeAt(pool, first).kind);
    for (;;) {
        if (pos == own.end) {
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
    own.head = pos;
}

}  // namespace

// Opens a piece when the one being filled has no room before its jump slot.
EventIndex takeSlotsOfNewPiece(Track& track, std::uint32_t slots) {
    TrackStorage& own = storage(track);
    EventPool& pool = *own.pool;
    std::uint32_t size = own.end == kNoEvent ? kFirstPieceSlots : nodeAt(pool, own.limit).time * 2;
    while (size - 1 < slots) size *= 2;  // an Event's slots and the jump fit in one piece
    if (size > EventPool::kBlockSlots) size = EventPool::kBlockSlots;
    const EventIndex piece = allocatePiece(pool, size);
    if (own.end != kNoEvent) {
        if (own.head == kNoEvent) {
            releasePiece(pool, own.end);  // nothing left to walk through
        } else {
            // An Event with a payload keeps its slots together: the slots
            // left over are stepped over.
            for (EventIndex spare = own.end; spare < own.limit; ++spare) nodeAt(pool, spare).kind = kDeadEvent;
            EventNode& jump = nodeAt(pool, own.limit);
            jump.kind = kJumpSlot;
            jump.time = piece;
        }
    }
    own.end = piece;
    own.limit = piece + size - 1;
    nodeAt(pool, own.limit).time = size;
    const EventIndex pos = own.end;
    own.end += slots;
    countLive(pool, pos, slots);
    return pos;
}

EventIndex appendNewEventSlots(Track& track, const EventNode& node, const std::uint8_t* payload,
                               std::size_t payloadSize) {
    EventNode live = node;
    live.kind = payloadSize == 0 ? std::uint8_t{kLiveEvent} : eventKindFor(payloadSize);
    const EventIndex pos = appendEventSlots(track, live);
    if (payloadSize != 0) storePayload(*storage(track).pool, pos, payload, payloadSize);
    return pos;
}

void settleCursor(Track& track, const AppendCursor& cursor) {
    // Every Event written at a cursor takes one slot.
    const auto pending = static_cast<std::uint32_t>(cursor.next - cursor.opened);
    if (pending == 0) return;
    TrackStorage& own = storage(track);
    own.end += pending;
    own.count += pending;
    countLive(*own.pool, own.end - 1, pending);
}

void appendAtNewCursor(Track& track, AppendCursor& cursor, const EventNode& node, const std::uint8_t* payload,
                       std::size_t payloadSize) {
    settleCursor(track, cursor);
    if (payloadSize == 0) {
        // Appended the Track's own way, which opens a piece when need be; the
        // cursor goes on in that piece.
        appendNewEventSlots(track, node, nullptr, 0);
        const TrackStorage& own = storage(track);
        PoolSlot* next = &slotAt(*own.pool, own.end - 1) + 1;
        cursor = {next, next + (own.limit - own.end), next};
        return;
    }
    cursor = AppendCursor{};
    appendNewEventSlots(track, node, payload, payloadSize);
}

void markErased(Track& track, EventIndex pos) {
    TrackStorage& own = storage(track);
    EventNode& node = nodeAt(*own.pool, pos);
    const std::uint32_t slots = slotSpan(node.kind);
    node.kind |= kDeadFlag;
    countDead(*own.pool, pos, slots);
    --own.count;
}

void moveFirstEvent(Track& destination, Track& source) {
    assert(storage(destination).pool == storage(source).pool && "Tracks of one Song");
    appendSlotCopy(destination, &slotAt(*storage(source).pool, storage(source).head));
    removeFirst(source);
}

}  // namespace detail

Track::Track(Track&& other) noexcept { detail::takeOver(*this, other); }

Track& Track::operator=(Track&& other) noexcept {
    if (this == &other) return *this;
    releaseEvents(*this);
    detail::takeOver(*this, other);
    return *this;
}

Track makeTrack(Song& song) {
    Track track;
    detail::storage(track).pool = &detail::poolOf(song);
    return track;
}

void appendNewEvent(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    const std::uint8_t* payload, std::size_t payloadSize) {
    TrackAppender appender(track);
    appender.append(time, status, data1, data2, payload, payloadSize);
}

void releaseEvents(Track& track) {
    detail::TrackStorage& own = detail::storage(track);
    if (own.pool == nullptr) return;
    detail::takeEachEvent(track, [](detail::PoolSlot*, std::uint32_t) {});
    if (own.end != kNoEvent) detail::releasePiece(*own.pool, own.end);
    own.head = own.end = own.limit = kNoEvent;
}

EventIndex eraseEvent(Track& track, EventIndex pos) {
    if (pos == firstEvent(track)) {
        detail::removeFirst(track);
        return firstEvent(track);
    }
    const EventIndex next = nextEvent(track, pos);
    detail::markErased(track, pos);
    return next;
}

EventIndex lastEvent(const Track& track) {
    EventIndex last = kNoEvent;
    for (EventIndex pos : eventsOf(track)) last = pos;
    return last;
}

void mergeEvents(Track& destination, Track& source) {
    if (&destination == &source || isEmpty(source)) return;
    assert(detail::storage(destination).pool == detail::storage(source).pool && "Tracks of one Song");
    if (isEmpty(destination)) {
        destination = std::move(source);
        return;
    }
    Track merged;
    detail::storage(merged).pool = detail::storage(destination).pool;
    while (!isEmpty(destination) && !isEmpty(source)) {
        if (eventOrder(eventAt(source, firstEvent(source)), eventAt(destination, firstEvent(destination)))) {
            detail::moveFirstEvent(merged, source);
        } else {
            detail::moveFirstEvent(merged, destination);
        }
    }
    while (!isEmpty(destination)) detail::moveFirstEvent(merged, destination);
    while (!isEmpty(source)) detail::moveFirstEvent(merged, source);
    releaseEvents(source);
    destination = std::move(merged);
}

}  // namespace vorlanthe
