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

// For each status byte, the channel bit it sets: notes in the low half of the
// word, other channel events in the high half. A table look-up in place of tests
// and branches per Event (notes and other Events come mixed), and one word to
// gather, which a walk keeps in one register.
constexpr std::array<std::uint32_t, 256> channelBits() {
    std::array<std::uint32_t, 256> bits{};
    for (unsigned status = 0x80; status < midi::kSystemExclusive; ++status) {
        const auto byte = static_cast<std::uint8_t>(status);
        bits[status] = 1u << (midi::channelOf(byte) + (midi::isNoteStatus(byte) ? 0 : 16));
    }
    return bits;
}

inline constexpr std::array<std::uint32_t, 256> kChannelBits = channelBits();

}  // namespace channel_use_detail

// Gathers, Event by Event, which channels hold what.
class ChannelUseGathering {
public:
    void note(const EventNode& event) { bits_ |= channel_use_detail::kChannelBits[event.status]; }
    ChannelUse use() const { return ChannelUse{bits_ & 0xFFFFu, bits_ >> 16}; }

private:
    std::uint32_t bits_ = 0;
};

inline ChannelUse channelUseOf(const Song& song) {
    ChannelUseGathering gathering;
    for (const Track& track : song.tracks) {
        forEachEvent(track, [&gathering](const EventNode& event, EventIndex) { gathering.note(event); });
    }
    return gathering.use();
}

}  // namespace vorlanthe
