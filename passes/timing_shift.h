#pragma once
// How far a new division moves Events, in seconds through the tempo map.

#include <cstdint>

#include "passes/time_base.h"
#include "song/song.h"

namespace vorlanthe {

// How far, in milliseconds, the Event that moves most will play from where it
// plays now once the Song is rescaled to newDivision: each Event's time in seconds
// through the Song's tempo map in its division, against the same through the tempo
// map the output will have, in the order it will play. End-of-track events play
// nothing and are not measured. 0 for a time-code or zero division, which keeps
// its timing.
double largestShiftMs(Song& song, std::uint16_t newDivision, Rescaling rescaling = Rescaling::Double);

}  // namespace vorlanthe
