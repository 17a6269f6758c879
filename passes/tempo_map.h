#pragma once
// When Events play: a Song's tempo events in the order a player takes them, and
// the microseconds at any position, in the Song's own division or in the one the
// time base carries it to.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "passes/time_base.h"
#include "song/song.h"

namespace vorlanthe {

struct TempoChange {
    std::uint32_t time;   // absolute ticks of the Song's division
    std::uint32_t tempo;  // microseconds per quarter note
    std::uint32_t track;  // its Track's place in the Song
};

// Every tempo event of the Song, by time, earlier Tracks first among equal times
// (a tempo event without its three bytes sets no tempo). The Song must hold
// absolute times.
std::vector<TempoChange> tempoChangesOf(const Song& song);

// A tempo map as a player meets it: 500,000 microseconds per quarter note from 0,
// then each change at the position `ticks` carries it to. Changes that meet on one
// position are taken Track by Track, so the one in force after it is that of the
// latest Track there (the last of the input's own order unless a rescaling made
// changes of two Tracks meet). Segment 0 is the first tempo; segment s > 0 starts
// at change s - 1. The changes must outlive the map.
class TempoMap {
public:
    // In the Song's own division.
    TempoMap(const std::vector<TempoChange>& changes, std::uint16_t division);
    // Carried into ticks' division.
    TempoMap(const std::vector<TempoChange>& changes, const OutputTicks& ticks, std::uint16_t division);

    // Whether the changes play in their input order: no two changes of different
    // Tracks met on one position in another order. (A budget's bound holds then.)
    bool keepsInputOrder() const { return inForceInstead_.empty(); }

    std::size_t segmentCount() const { return changes_->size() + 1; }
    std::int64_t startOf(std::size_t segment) const {
        return segment == 0 ? 0 : ticks_.at((*changes_)[segment - 1].time);
    }
    std::uint32_t tempoOf(std::size_t segment) const;
    // The last segment that starts at or before the position.
    std::size_t segmentAt(std::int64_t position) const;
    // Microseconds times the division at the start of the segment.
    long double elapsedAt(std::size_t segment) const;
    std::uint16_t division() const { return division_; }

private:
    void build();
    // The time one segment adds, as elapsedAt sums it.
    long double segmentTime(std::size_t segment) const;

    const std::vector<TempoChange>* changes_;
    OutputTicks ticks_;
    std::uint16_t division_;
    // Elapsed time at every kCheckpointStep-th segment: a position is found by a
    // search and a few segments summed, at a byte or so per tempo change.
    std::vector<long double> checkpoints_;
    // Segments whose tempo is another change's: the last of changes that met on
    // one position, where a later Track's change is the one in force. By segment.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inForceInstead_;
};

// Microseconds at the positions of one map, asked in the order a Track's Events
// come: forward, each in the segment of the last or a few beyond it. Any other
// position is searched for.
class TempoWalk {
public:
    explicit TempoWalk(const TempoMap& map) : map_(&map) { enter(0, 0); }
    long double microsecondsAt(std::int64_t position) {
        if (position < start_ || position >= next_) moveTo(position);
        return (elapsed_ + (static_cast<long double>(position) - static_cast<long double>(start_)) * tempo_) /
               map_->division();
    }

private:
    void enter(std::size_t segment, long double elapsed);
    void moveTo(std::int64_t position);

    const TempoMap* map_;
    std::size_t segment_ = 0;
    std::int64_t start_ = 0;
    std::int64_t next_ = 0;  // where the next segment starts
    long double elapsed_ = 0;
    std::uint32_t tempo_ = 0;
};

}  // namespace vorlanthe
