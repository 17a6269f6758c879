#include "song/channel_split.h"

namespace vorlanthe {

void startChannelSplit(Song& song, ChannelSplit& split) {
    for (Track& track : split.tracks) track = makeTrack(song);
    split.received.fill(false);
    split.holdsEvents.fill(false);
    split.ordered.fill(true);
    split.lastTime.fill(0);
    split.lastChannel.fill(0);
    split.latest = 0;
    split.cursors.fill(AppendCursor{});
}

void appendAtNewCursor(ChannelSplit& split, std::size_t into, const EventNode& node, const std::uint8_t* payload,
                       std::size_t payloadSize) {
    Track& track = split.tracks[into];
    AppendCursor& cursor = split.cursors[into];
    if (payloadSize == 0) {
        cursor = appendAndReopen(track, cursor, node);
        return;
    }
    settleCursor(track, cursor);
    cursor = AppendCursor{};
    appendNewEventWithPayload(track, node.time, node.status, node.data1, node.data2, payload, payloadSize);
}

void finishChannelSplit(Song& song, ChannelSplit& split) {
    song.tracks.clear();
    for (std::size_t into = 0; into < ChannelSplit::kTrackCount; ++into) {
        Track& track = split.tracks[into];
        settleCursor(track, split.cursors[into]);
        split.cursors[into] = AppendCursor{};
        if (!split.received[into]) continue;
        if (!split.ordered[into]) sortEvents(track);
        appendNewEvent(track, split.latest, midi::kMetaStatus, midi::kMetaEndOfTrack, 0, nullptr, 0);
        appendTrack(song, std::move(track));
    }
    song.timeMode = TimeMode::Absolute;
    song.format = 1;
}

}  // namespace vorlanthe
