#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// Gives the Song a new division and rescales every time in proportion, each
// absolute time cut down to a whole tick. A time-code or zero division is kept.
void rescaleTimeBase(Song& song, std::uint16_t newDivision);

// The same in exact integers: each new absolute time is the old one times the new
// division over the old, integer division (for runs that choose the division by a
// timing budget, where 47 * (24 / 47.0) falling to 23 would break an exact run).
void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision);

// Where rescaleTimeBaseExactly puts an absolute position.
inline std::int64_t exactlyRescaledPosition(std::int64_t position, std::uint16_t from, std::uint16_t to) {
    return position * to / from;
}

// Where rescaleTimeBase puts an absolute position: position times the ratio of
// the new division to the old, in double precision, truncated toward zero.
std::int64_t rescaledPosition(double position, double ratio);

}  // namespace vorlanthe
