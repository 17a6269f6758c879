#pragma once
// The model's records: a Song owns its Tracks, a Track its Events, an Event its
// payload. Tracks share their Song's pool: an Event moves between Tracks of one
// Song as its 8-byte slot, its payload's bytes never copied. How a Track's
// Events are stored is the model's own (song/detail/); everything else reaches
// them through the functions of song/song.h.
//
// Thread contract: a Song and its Tracks are used by one thread at a time, except
// that several threads may read one Song at once while none changes it (the
// writer's second encoding thread does).

#include <cstdint>
#include <list>
#include <memory>

#include "song/detail/event_pool.h"
#include "song/event.h"

namespace vorlanthe {

enum class TimeMode : std::uint32_t { Delta = 0, Absolute = 1 };

class Track;
struct Song;

namespace detail {

// Where a Track's Events lie in its Song's pool, first to last: its first live
// Event, where the next Event goes, the last slot of the piece being filled (kept
// for the jump to the next piece, it holds the piece's size until then), and how
// many Events it holds.
struct TrackStorage {
    EventPool* pool = nullptr;
    EventIndex head = kNoEvent;
    EventIndex end = kNoEvent;
    EventIndex limit = kNoEvent;
    std::uint32_t count = 0;
};

TrackStorage& storage(Track& track);
const TrackStorage& storage(const Track& track);
EventPool& poolOf(Song& song);
const EventPool& poolOf(const Song& song);

}  // namespace detail

// A Track made for a Song must only exchange Events with Tracks of the same Song.
// A Track owns its Events: it moves (the source is left empty, in the same pool)
// but never copies, so no two Tracks hold the same Events.
class Track {
public:
    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    Track(Track&& other) noexcept;
    // The Events the destination held are released first.
    Track& operator=(Track&& other) noexcept;
    ~Track() = default;  // the Song's pool goes with the Song; nothing to give back one by one

private:
    friend detail::TrackStorage& detail::storage(Track& track);
    friend const detail::TrackStorage& detail::storage(const Track& track);
    detail::TrackStorage storage_;
};

using TrackList = std::list<Track>;
using TrackPos = TrackList::iterator;

struct Song {
    std::uint16_t format = 0;
    std::uint16_t division = 0;
    TimeMode timeMode = TimeMode::Delta;
    TrackList tracks;

private:
    friend detail::EventPool& detail::poolOf(Song& song);
    friend const detail::EventPool& detail::poolOf(const Song& song);
    std::unique_ptr<detail::EventPool> pool_ = std::make_unique<detail::EventPool>();
};

namespace detail {

inline TrackStorage& storage(Track& track) { return track.storage_; }
inline const TrackStorage& storage(const Track& track) { return track.storage_; }
inline EventPool& poolOf(Song& song) { return *song.pool_; }
inline const EventPool& poolOf(const Song& song) { return *song.pool_; }

}  // namespace detail

}  // namespace vorlanthe
