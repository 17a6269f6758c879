#pragma once

#include <cstdint>

#include "passes/channel_use.h"
#include "song/midi_bytes.h"
#include "song/song.h"

namespace vorlanthe {

// Removes the non-note channel events of every channel on which no note is
// played; returns how many.
std::uint32_t pruneSilentChannels(Song& song);
// The same with the channels' use already gathered from every Event of the Song
// (the meta filter can gather it in its walk), which spares a walk.
std::uint32_t pruneSilentChannels(Song& song, const ChannelUse& use);

// Removes Tracks that are empty or begin with their end-of-track event; returns
// how many.
std::uint32_t pruneEmptyTracks(Song& song);

// Turns every note-off into a note-on of velocity 0, so running status spans notes.
void rewriteNoteOff(Song& song);

// The same for one Event (the time-base pass can apply it in its own walk).
// Every Event is written back, changed or not: a branch on the kind of each
// would be mispredicted about as often as taken.
inline void noteOffAsNoteOn(EventNode& event) {
    const auto noteOff = static_cast<std::uint8_t>(midi::kindOf(event.status) == midi::kNoteOff);
    const auto mask = static_cast<std::uint8_t>(0u - noteOff);  // all ones for a note-off
    event.status = static_cast<std::uint8_t>(event.status | (mask & (midi::kNoteOn ^ midi::kNoteOff)));
    event.data2 = static_cast<std::uint8_t>(event.data2 & ~mask);
}

}  // namespace vorlanthe
