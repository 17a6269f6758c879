#pragma once

#include <cstdint>

#include "passes/channel_use.h"
#include "song/song.h"

namespace vorlanthe {

// Flag bits of the meta filter.
constexpr std::uint16_t kDropText = 1;            // text events, later track names
constexpr std::uint16_t kDropSignatures = 2;      // time and key signatures
constexpr std::uint16_t kDropSystemExclusive = 4; // sequencer-specific, F0 to FE
constexpr std::uint16_t kDropOtherMeta = 8;       // every other meta type

// What the meta filter removed, by flag group.
struct MetaFilterCounts {
    std::uint32_t text = 0;             // flag 1: text events and further track names
    std::uint32_t signatures = 0;       // flag 2
    std::uint32_t systemExclusive = 0;  // flag 4: sequencer-specific and system events
    std::uint32_t otherMeta = 0;        // flag 8
    std::uint32_t repeatedTempo = 0;    // any flag: a later Track's copy of a first-Track tempo
};

// Removes meta and system-exclusive events by the flag word; 0 removes nothing.
// channels, when given, gathers the use of every channel in the same walk.
MetaFilterCounts filterMeta(Song& song, std::uint16_t flags, ChannelUse* channels = nullptr);

}  // namespace vorlanthe
