#include "passes/channel_reduction.h"

#include <array>

#include "song/midi_bytes.h"

namespace vorlanthe {

std::uint32_t pruneSilentChannels(Song& song) {
    setTimeMode(song, TimeMode::Absolute);
    std::array<std::uint32_t, 16> notes{};
    std::uint32_t channelsWithOtherEvents = 0;  // bit per channel
    for (const Track& track : song.tracks) {
        // Without branches: notes and other Events come mixed, and a branch on
        // which one this is would be mispredicted every other Event.
        forEachEvent(track, [&](const EventNode& event, EventIndex) {
            const std::uint8_t status = event.status;
            const bool note = midi::isNoteStatus(status);
            const bool other = !note && midi::isChannelStatus(status);
            notes[midi::channelOf(status)] += note ? 1 : 0;
            channelsWithOtherEvents |= static_cast<std::uint32_t>(other) << midi::channelOf(status);
        });
    }
    std::uint32_t silentChannelsWithEvents = 0;
    for (unsigned channel = 0; channel < 16; ++channel) {
        if (notes[channel] == 0 && (channelsWithOtherEvents & (1u << channel))) silentChannelsWithEvents |= 1u << channel;
    }
    if (silentChannelsWithEvents == 0) return 0;  // nothing to remove: spare the second walk
    std::uint32_t removed = 0;
    for (Track& track : song.tracks) {
        eraseEventsIf(track, [&notes, &removed](const EventNode& event, EventIndex) {
            const bool silent = !midi::isNoteStatus(event.status) && midi::isChannelStatus(event.status) &&
                                notes[midi::channelOf(event.status)] == 0;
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
    for (Track& track : song.tracks) {
        // Every Event is written back, changed or not: a branch on the kind of
        // each would be mispredicted about as often as taken.
        forEachEvent(track, [](EventNode& event, EventIndex) {
            const auto noteOff = static_cast<std::uint8_t>(midi::kindOf(event.status) == midi::kNoteOff);
            const auto mask = static_cast<std::uint8_t>(0u - noteOff);  // all ones for a note-off
            event.status = static_cast<std::uint8_t>(event.status | (mask & (midi::kNoteOn ^ midi::kNoteOff)));
            event.data2 = static_cast<std::uint8_t>(event.data2 & ~mask);
        });
    }
}

}  // namespace vorlanthe
