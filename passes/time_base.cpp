/*
 * Binds the plain rescaling calls to the rewriting templates through a rewrite that changes no
 * Event.
 */
#include "passes/time_base.h"

namespace vorlanthe {

namespace {

void leaveAsIs(EventNode&) {}

}  // namespace

void rescaleTimeBase(Song& song, std::uint16_t newDivision) { rescaleTimeBase(song, newDivision, leaveAsIs); }

void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision) {
    rescaleTimeBaseExactly(song, newDivision, leaveAsIs);
}

}  // namespace vorlanthe
