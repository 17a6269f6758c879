#include "passes/channel_reduction.h"

#include <array>

#include "song/midi_bytes.h"

namespace vorlanthe {

std::uint32_t pruneSilentChannels(Song& song) {
    setTimeMode(song, TimeMode::Absolute);
    // For each status byte, the channel bit it sets in each mask: a table look-up
    // in place of tests and branches per Event (notes and other Events come mixed).
    std::array<std::uint32_t, 256> noteBit{};
    std::array<std::uint32_t, 256> otherBit{};
    for (unsigned status = 0x80; status < midi::kSystemExclusive; ++status) {
        const auto byte = static_cast<std::uint8_t>(status);
        (midi::isNoteStatus(byte) ? noteBit : otherBit)[status] = 1u << midi::channelOf(byte);
    }
    std::uint32_t channelsWithNotes = 0;        // bit per channel
    std::uint32_t channelsWithOtherEvents = 0;  // bit per channel
    for (const Track& track : song.tracks) {
        forEachEvent(track, [&](const EventNode& event, EventIndex) {
            channelsWithNotes |= noteBit[event.status];
            channelsWithOtherEvents |= otherBit[event.status];
        });
    }
    const std::uint32_t silentChannelsWithEvents = channelsWithOtherEvents & ~channelsWithNotes;
    if (silentChannelsWithEvents == 0) return 0;  // nothing to remove: spare the second walk
    std::uint32_t removed = 0;
    for (Track& track : song.tracks) {
        eraseEventsIf(track, [silentChannelsWithEvents, &removed](const EventNode& event, EventIndex) {
            const bool silent = !midi::isNoteStatus(event.status) && midi::isChannelStatus(event.status) &&
                                (silentChannelsWithEvents & (1u << midi::channelOf(event.status))) != 0;
            removed += silent ? 1 : 0;
            return silent;
        });
    }
    return removed;
}

std::uint32_t pruneEmptyTracks(Song& song) {
    std::uint32_t removed = 0;
    for (TrackPos pos = song.tracks.begin(); pos != song.tracks.end();) {
        const bool startsEnded = !isEmpty(*pos) && midi::isEndOfTrack(eventAt(*pos, firstEvent(*pos)).status,
                                                                      eventAt(*pos, firstEvent(*pos)).data1);
        if (isEmpty(*pos) || startsEnded) {
            pos = eraseTrack(song, pos);
            ++removed;
        } else {
            pos = std::next(pos);
        }
    }
    return removed;
}

void rewriteNoteOff(Song& song) {
    for (Track& track : song.tracks) forEachEvent(track, [](EventNode& event, EventIndex) { noteOffAsNoteOn(event); });
}

}  // namespace vorlanthe
