/*
 * Trims a Song before writing: it removes channel events on channels that play no note and Tracks
 * that hold nothing or begin with their end, and it turns note-offs into zero-velocity note-ons.
 */
#include "passes/channel_reduction.h"

#include "song/midi_bytes.h"

namespace vorlanthe {

std::uint32_t pruneSilentChannels(Song& song) { return pruneSilentChannels(song, channelUseOf(song)); }

std::uint32_t pruneSilentChannels(Song& song, const ChannelUse& use) {
    // Times are made absolute first, so erasing an Event leaves the times of the Events after it
    // unchanged.
    setTimeMode(song, TimeMode::Absolute);
    // With notes on channel 0 only (withNotes 0b01) and other events on channels 0 and 1 (0b11),
    // 0b11 & ~0b01 = 0b10, so only channel 1's events go.
    const std::uint32_t silentChannelsWithEvents = use.withOtherEvents & ~use.withNotes;
    if (silentChannelsWithEvents == 0) return 0;  // nothing to remove: spare the walk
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
        // isEmpty is tested first, so firstEvent is read only from a Track that has an Event.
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
