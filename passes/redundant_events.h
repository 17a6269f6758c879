#pragma once

#include <cstdint>

#include "passes/time_base.h"
#include "song/song.h"

namespace vorlanthe {

// Removes channel events that change nothing a synthesizer plays, judged per
// channel in the order the output plays them: by the tick ticks gives each Event,
// earlier Tracks first among equal ticks. Those are a program change to the
// program set (unless controller 0 or 32 chose a bank since), a plain controller,
// pitch bend or channel pressure to the value already set, and a note-off for a
// key not sounding. The first event of each kind on a channel stays; after a reset
// (controller 121 on its channel, any system-exclusive event on every channel)
// nothing is known again. Returns how many Events were removed.
std::uint32_t dropRedundantEvents(Song& song, const OutputTicks& ticks = {});

}  // namespace vorlanthe
