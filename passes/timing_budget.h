#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// The smallest division, from 1 to the Song's own, whose exact rescaling
// (rescaleTimeBaseExactly) keeps every Event within limitMs milliseconds of
// where it plays now (largestShiftMs with Rescaling::Exact). With 0, the
// smallest division at which every time stays exact. A time-code or zero
// division is returned as it is. (A file made so that the search would take a
// walk of all its Events per candidate gets, past the work of 64 walks, the
// division that is sure to pass rather than the smallest.)
std::uint16_t smallestDivisionWithin(Song& song, double limitMs);

}  // namespace vorlanthe
