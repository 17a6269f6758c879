#pragma once

#include <cstdint>

#include "song/song.h"

namespace vorlanthe {

// Removes the non-note channel events of every channel on which no note is
// played; returns how many.
std::uint32_t pruneSilentChannels(Song& song);

// Removes Tracks that are empty or begin with their end-of-track event; returns
// how many.
std::uint32_t pruneEmptyTracks(Song& song);

// Turns every note-off into a note-on of velocity 0, so running status spans notes.
void rewriteNoteOff(Song& song);

}  // namespace vorlanthe
