#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// How far, in milliseconds, the Event that moves most will play from where it
// plays now once rescaleTimeBase(song, newDivision) has run: each Event's time in
// seconds through the Song's tempo map (every tempo event of every Track, in time
// order, 500,000 microseconds per quarter note before the first) in the Song's
// division, against the same through the rescaled tempo map in the new one. 0
// for a time-code or zero division, which keeps its timing.
double largestShiftMs(Song& song, std::uint16_t newDivision);

}  // namespace vorlanthe
