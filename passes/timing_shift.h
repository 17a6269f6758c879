#pragma once
// When Events play, in seconds through a Song's tempo map, and how far a new
// division moves them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/song.h"

namespace vorlanthe {

// How positions are carried into a new division: as rescaleTimeBase does (double
// ratio, truncated) or as rescaleTimeBaseExactly does (exact integers).
enum class Rescaling { Double, Exact };

// A tempo map in one division: where each tempo starts, in ticks, and the time
// elapsed there, in microseconds times the division (extended precision: a
// rescaled position times a tempo can pass 64 bits). The first segment starts at
// 0 with 500,000 microseconds per quarter note.
struct TempoSegment {
    std::int64_t start;
    long double elapsed;
    std::uint32_t tempo;
};
struct TempoMap {
    std::uint16_t division = 0;
    std::vector<TempoSegment> segments;
};

// Every tempo event of every Track, in time order (earlier Tracks first among
// equal times, so the last one at a time is in force); a tempo event without its
// three bytes sets no tempo. The Song must hold absolute times.
TempoMap tempoMapOf(const Song& song);

// The same map with each tempo event's position carried into the new division.
TempoMap rescaledTempoMap(const TempoMap& map, std::uint16_t newDivision, Rescaling rescaling);

// Where a position of the map's own division goes in the new one.
std::int64_t rescaledPositionOf(std::uint32_t position, std::uint16_t from, std::uint16_t to, Rescaling rescaling);

// Microseconds at a position that lies in (or at the end of) the given segment.
long double microsecondsAt(const TempoMap& map, std::size_t segment, std::int64_t position);

// How far, in microseconds, an Event at time in the given segment of before
// moves when it is carried into after's division.
long double shiftMicroseconds(const TempoMap& before, const TempoMap& after, std::size_t segment, std::uint32_t time,
                              Rescaling rescaling);

// The segment a time of the map's division lies in, found from a guess that a
// walk forward in time keeps close.
std::size_t segmentAt(const TempoMap& map, std::uint32_t time, std::size_t guess);

// How far, in milliseconds, the Event that moves most will play from where it
// plays now once the Song is rescaled to newDivision: each Event's time in seconds
// through the Song's tempo map in its division, against the same through the
// rescaled map in the new one. 0 for a time-code or zero division, which keeps
// its timing.
double largestShiftMs(Song& song, std::uint16_t newDivision, Rescaling rescaling = Rescaling::Double);

}  // namespace vorlanthe
