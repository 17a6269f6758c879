#include "song/channel_split.h"

namespace vorlanthe {

void startChannelSplit(Song& song, ChannelSplit& split) {
    split = ChannelSplit{};
    for (Track& track : split.tracks) track = makeTrack(song);
    split.ordered.fill(true);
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
