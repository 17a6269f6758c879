#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// Removes channel events that change nothing a synthesizer plays, judged per
// channel in the time order of all Tracks together (earlier Tracks first among
// equal times): a program change, plain controller, pitch bend or channel
// pressure to the value already set, and a note-off for a key not sounding. The
// first event of each kind on a channel stays; after a reset (controller 121 on
// its channel, any system-exclusive event on every channel) nothing is known
// again. Returns how many Events were removed.
std::uint32_t dropRedundantEvents(Song& song);

}  // namespace vorlanthe
