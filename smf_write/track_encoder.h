#pragma once

#include <cstddef>
#include <cstdint>

#include "smf_write/byte_stream.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

// One variable-length quantity, most significant group first, up to five bytes.
// -1 after a failed write, which prints its line first.
int writeVarLen(ByteStream& out, std::uint32_t value);

// The body of a track chunk with running status; the Track's times must be deltas.
// -1 at the first failed write.
int encodeTrack(ByteStream& out, const Track& track);
// The same with each Event taken as rewrite leaves a copy of it (the delta times
// among what it may set); the Track is not changed.
int encodeTrack(ByteStream& out, const Track& track, const EventCopiesRewrite& rewrite);
// A track chunk's body afresh: body emptied (its capacity kept for the next
// Track) and limited to limit bytes, the Track encoded with a fresh rewrite from
// rewrites when there are any.
int encodeTrackBody(ByteStream& body, const Track& track, const TrackRewrites& rewrites, std::size_t limit);

}  // namespace vorlanthe
