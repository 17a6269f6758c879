// List operations on the Events of a Track.
#include <cstring>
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

Track::Track(Track&& other) noexcept : pool(other.pool), head(other.head), tail(other.tail), count(other.count) {
    other.head = other.tail = kNoEvent;
    other.count = 0;
}

Track& Track::operator=(Track&& other) noexcept {
    if (this == &other) return *this;
    releaseEvents(*this);
    pool = other.pool;
    head = other.head;
    tail = other.tail;
    count = other.count;
    other.head = other.tail = kNoEvent;
    other.count = 0;
    return *this;
}

namespace {

void linkAtEnd(Track& track, EventIndex index) {
    EventNode& node = nodeAt(*track.pool, index);
    node.next = kNoEvent;
    if (track.tail == kNoEvent) {
        track.head = index;
    } else {
        nodeAt(*track.pool, track.tail).next = index;
    }
    track.tail = index;
    ++track.count;
}

// Takes the Event at index, which follows previous (kNoEvent: it is the first),
// out of the list.
void unlink(Track& track, EventIndex previous, EventIndex index) {
    const EventIndex next = nodeAt(*track.pool, index).next;
    if (previous == kNoEvent) {
        track.head = next;
    } else {
        nodeAt(*track.pool, previous).next = next;
    }
    if (next == kNoEvent) track.tail = previous;
    --track.count;
}

}  // namespace

void appendNewEvent(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                    std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize) {
    EventPool& pool = *track.pool;
    const bool withPayload = payloadSize != 0;
    const EventIndex index = allocateEvent(pool, withPayload, status);
    EventNode& node = nodeAt(pool, index);
    node.time = time;
    node.status = status;
    node.data1 = data1;
    node.data2 = data2;
    node.hasPayload = withPayload ? 1 : 0;
    if (withPayload) storePayload(pool, index, payload, payloadSize);
    linkAtEnd(track, index);
}

void appendEvent(Track& track, const Event& event) {
    appendNewEvent(track, event.time, event.status, event.data1, event.data2, event.payload.data(),
                   event.payload.size());
}

void releaseEvents(Track& track) {
    while (!isEmpty(track)) eraseEvent(track, kNoEvent, firstEvent(track));
}

EventIndex eraseEvent(Track& track, EventIndex previous, EventIndex pos) {
    const EventIndex next = nodeAt(*track.pool, pos).next;
    unlink(track, previous, pos);
    releaseEvent(*track.pool, pos);
    return next;
}

void moveFirstEvent(Track& destination, Track& source) {
    const EventIndex pos = source.head;
    unlink(source, kNoEvent, pos);
    linkAtEnd(destination, pos);
}

void relocateFirstEvent(Track& destination, PoolCursor& region, Track& source) {
    EventPool& pool = *source.pool;
    const EventIndex pos = source.head;
    const EventNode node = nodeAt(pool, pos);
    const EventIndex copy = allocateEvent(pool, node.hasPayload != 0, region);
    nodeAt(pool, copy) = node;
    if (node.hasPayload) slotAt(pool, copy + 1).payload = slotAt(pool, pos + 1).payload;  // same arena bytes
    unlink(source, kNoEvent, pos);
    releaseEvent(pool, pos);
    linkAtEnd(destination, copy);
}

void compactTrack(Track& track) {
    Track compacted;
    compacted.pool = track.pool;
    PoolCursor region;
    while (!isEmpty(track)) relocateFirstEvent(compacted, region, track);
    closeCursor(*track.pool, region);
    track = std::move(compacted);
}

void mergeEvents(Track& destination, Track& source) {
    if (&destination == &source) return;
    EventPool& pool = *destination.pool;
    EventIndex before = kNoEvent;  // the destination's Event before at
    EventIndex at = destination.head;
    while (at != kNoEvent && source.head != kNoEvent) {
        const EventIndex candidate = source.head;
        if (eventOrder(nodeAt(pool, candidate), nodeAt(pool, at))) {
            unlink(source, kNoEvent, candidate);
            nodeAt(pool, candidate).next = at;
            if (before == kNoEvent) {
                destination.head = candidate;
            } else {
                nodeAt(pool, before).next = candidate;
            }
            before = candidate;
            ++destination.count;
        } else {
            before = at;
            at = nodeAt(pool, at).next;
        }
    }
    if (source.head == kNoEvent) return;
    // What is left of the source goes to the end in one splice.
    if (destination.tail == kNoEvent) {
        destination.head = source.head;
    } else {
        nodeAt(pool, destination.tail).next = source.head;
    }
    destination.tail = source.tail;
    destination.count += source.count;
    source.head = source.tail = kNoEvent;
    source.count = 0;
}

}  // namespace vorlanthe
