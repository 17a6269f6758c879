/*
 * Starts and finishes a ChannelSplit: the Song's tracks become seventeen empty split Tracks with
 * their appenders, and finishing moves back only the Tracks that received Events, sorted where
 * needed.
 */
#include "song/channel_split.h"

namespace vorlanthe {

void startChannelSplit(Song& song, ChannelSplit& split) {
    // Clears flags, last times and latest left by an earlier split.
    split = ChannelSplit{};
    for (std::size_t into = 0; into < ChannelSplit::kTrackCount; ++into) {
        split.tracks[into] = makeTrack(song);
        split.appenders[into] = TrackAppender(split.tracks[into]);
    }
    // A Track counts as ordered until routeEvent sees an Event out of eventOrder.
    split.ordered.fill(true);
}

void finishChannelSplit(Song& song, ChannelSplit& split) {
    song.tracks.clear();
    for (std::size_t into = 0; into < ChannelSplit::kTrackCount; ++into) {
        Track& track = split.tracks[into];
        // The appender is dropped before its Track is moved out.
        split.appenders[into] = TrackAppender();
        if (!split.received[into]) continue;
        if (!split.ordered[into]) sortEvents(track);
        // Added after sorting, so it stays last, at the latest time of any routed Event.
        appendNewEvent(track, split.latest, midi::kMetaStatus, midi::kMetaEndOfTrack, 0, nullptr, 0);
        appendTrack(song, std::move(track));
    }
    song.timeMode = TimeMode::Absolute;
    song.format = 1;
}

}  // namespace vorlanthe
