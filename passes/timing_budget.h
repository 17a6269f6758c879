#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// The smallest division, from 1 to the Song's own, whose exact rescaling
// (rescaleTimeBaseExactly) keeps every Event within limitMs milliseconds of
// where it plays now (largestShiftMs with Rescaling::Exact). With 0, the
// smallest division at which every time stays exact. A time-code or zero
// division is returned as it is.
std::uint16_t smallestDivisionWithin(Song& song, double limitMs);

}  // namespace vorlanthe
