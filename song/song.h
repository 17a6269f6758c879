#pragma once
// The in-memory MIDI file: a Song owns its Tracks, a Track its Events, an Event its
// payload. Tracks share their Song's EventPool, so Events move between Tracks of
// one Song by relinking, never by copying.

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

// A singly linked list of Events held in a pool, with its last Event and count. A Track made for a Song must only
// exchange Events with Tracks of the same Song. A Track owns its Events: it moves
// (the source is left empty, in the same pool) but never copies, so no two Tracks
// hold the same Events.
struct Track {
    EventPool* pool = nullptr;
    EventIndex head = kNoEvent;
    EventIndex tail = kNoEvent;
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
inline EventIndex lastEvent(const Track& track) { return track.tail; }
inline EventIndex nextEvent(const Track& track, EventIndex pos) {
    const EventIndex next = nodeAt(*track.pool, pos).next;
    prefetchAhead(*track.pool, next);
    return next;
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
        Iterator(const Track* track, EventIndex pos) : track_(track), pos_(pos) {}
        EventIndex operator*() const { return pos_; }
        Iterator& operator++() {
            pos_ = nextEvent(*track_, pos_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return pos_ != other.pos_; }

    private:
        const Track* track_;
        EventIndex pos_;
    };
    explicit TrackEvents(const Track& track) : track_(&track) {}
    Iterator begin() const { return {track_, firstEvent(*track_)}; }
    Iterator end() const { return {track_, kNoEvent}; }

private:
    const Track* track_;
};
inline TrackEvents eventsOf(const Track& track) { return TrackEvents(track); }

// Adds a new Event at the end of the Track; the payload bytes are copied.
void appendNewEvent(Track& track, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                    std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize);

void appendEvent(Track& track, const Event& event);
// Erases the Event at pos, whose predecessor is previous (kNoEvent for the first
// Event); returns the position that followed it.
EventIndex eraseEvent(Track& track, EventIndex previous, EventIndex pos);

// Erases every Event of the Track.
void releaseEvents(Track& track);

// Erases, in one walk, every Event for which remove(node, pos) is true.
template <typename Predicate>
void eraseEventsIf(Track& track, Predicate remove) {
    EventIndex previous = kNoEvent;
    for (EventIndex pos = firstEvent(track); pos != kNoEvent;) {
        if (remove(static_cast<const EventNode&>(eventAt(track, pos)), pos)) {
            pos = eraseEvent(track, previous, pos);
        } else {
            previous = pos;
            pos = nextEvent(track, pos);
        }
    }
}

// Moves the source's first Event to the end of the destination.
void moveFirstEvent(Track& destination, Track& source);
void mergeEvents(Track& destination, Track& source);

// As moveFirstEvent, but the Event is copied into fresh slots of a region, so that
// the Events of a Track built this way lie together in memory and walking it stays
// fast; the source slots are given back. Only the Event's position changes.
void relocateFirstEvent(Track& destination, PoolCursor& region, Track& source);

// Relocates a Track's Events, in their order, into a region of their own.
void compactTrack(Track& track);
// Stable sort by eventOrder. True when the sort changed the order of the Events.
bool sortEvents(Track& track);
// Sorts the Track, and lays a long Track that sorting reordered out again in
// memory, so that later walks of it stream instead of jumping about.
void sortEventsAndCompact(Track& track);

// --- The Song's track list ------------------------------------------------

void appendTrack(Song& song, const Track& track);  // copies every Event
void appendTrack(Song& song, Track&& track);       // relinks; the source is left empty
// Removes the Track and releases its Events.
TrackPos eraseTrack(Song& song, TrackPos pos);

// Makes room in the payload arena for this many more bytes at once, so that it
// does not move while it fills.
void reservePayloadBytes(Song& song, std::size_t bytes);

void setTimeMode(Song& song, TimeMode mode);

void swapBytes32(std::uint32_t& word);

}  // namespace vorlanthe
