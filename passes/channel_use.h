#pragma once
// Which channels hold notes and which hold other channel events: what the
// silent-channel pass decides by, gathered in whichever walk sees every Event.

#include <array>
#include <cstdint>

#include "song/midi_bytes.h"
#include "song/song.h"

namespace vorlanthe {

struct ChannelUse {
    std::uint32_t withNotes = 0;        // bit per channel
    std::uint32_t withOtherEvents = 0;  // bit per channel
};

namespace channel_use_detail {

// For each status byte, the channel bit it sets in each mask: a table look-up in
// place of tests and branches per Event (notes and other Events come mixed).
struct ChannelBits {
    std::array<std::uint32_t, 256> note{};
    std::array<std::uint32_t, 256> other{};
};

constexpr ChannelBits channelBits() {
    ChannelBits bits;
    for (unsigned status = 0x80; status < midi::kSystemExclusive; ++status) {
        const auto byte = static_cast<std::uint8_t>(status);
        (midi::isNoteStatus(byte) ? bits.note : bits.other)[status] = 1u << midi::channelOf(byte);
    }
    return bits;
}

inline constexpr ChannelBits kChannelBits = channelBits();

}  // namespace channel_use_detail

inline void noteChannelUse(ChannelUse& use, const EventNode& event) {
    use.withNotes |= channel_use_detail::kChannelBits.note[event.status];
    use.withOtherEvents |= channel_use_detail::kChannelBits.other[event.status];
}

inline ChannelUse channelUseOf(const Song& song) {
    ChannelUse use;
    for (const Track& track : song.tracks) {
        forEachEvent(track, [&use](const EventNode& event, EventIndex) { noteChannelUse(use, event); });
    }
    return use;
}

}  // namespace vorlanthe
