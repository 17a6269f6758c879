#pragma once

#include <cstdint>

#include "smf_read/byte_cursor.h"
#include "song/channel_split.h"
#include "song/song.h"

namespace vorlanthe {

// Decodes one track chunk's events from the cursor into Tracks appended to the
// Song: one at every end-of-track event and one for what follows the last. Times
// are stored as the Song holds them: delta times, or absolute in Absolute mode.
// Given a split, the events go there instead, in absolute times, as the Tracks
// they would make. Runs of plain channel events are decoded straight from memory
// unless channelRuns is false: every event through the cursor, the slow twin the
// runs must match.
// 0 when decoding reached the chunk end, -1 after a failed read.
int readTrackEvents(ByteCursor& in, Song& song, std::uint32_t chunkLength, ChannelSplit* split = nullptr,
                    bool channelRuns = true);

// The console name of a text meta type, or nullptr for the other types.
const char* textEventName(std::uint8_t metaType);

}  // namespace vorlanthe
