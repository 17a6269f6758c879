#include "passes/track_layout.h"

#include <array>

#include "song/channel_split.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

bool isEndOfTrack(const EventNode& event) { return midi::isEndOfTrack(event.status, event.data1); }

// Merges every Track into the first, in rounds that merge neighbours, the earlier
// Track always the destination. Every Track is sorted first, so the result is the
// stable order of all Events with earlier Tracks first among equals, as merging
// each Track in turn into the first would give; but each Event takes part in
// log2(Tracks) merges instead of one walk of the growing first Track per Track.
void mergeIntoOne(Song& song) {
    if (song.tracks.empty()) {
        song.format = 0;  // nothing to merge; the Song is still a format 0 file
        return;
    }
    for (Track& track : song.tracks) sortEvents(track);
    while (song.tracks.size() > 1) {
        for (TrackPos pos = song.tracks.begin(); pos != song.tracks.end(); ++pos) {
            const TrackPos later = std::next(pos);
            if (later == song.tracks.end()) break;
            mergeEvents(*pos, *later);
            eraseTrack(song, later);
        }
    }
    song.format = 0;
}

// Where a source Track's meta events (but tempo, marker and time signature) and
// its system events go: the Track of its busiest channel in a format 1 Song.
std::size_t homeTrack(const Song& song, const Track& track) {
    if (song.format != 1) return ChannelSplit::kConductor;
    std::array<std::uint32_t, 16> counts{};
    for (EventIndex pos : eventsOf(track)) {
        const std::uint8_t status = eventAt(track, pos).status;
        if (midi::isChannelStatus(status)) ++counts[midi::channelOf(status)];
    }
    std::size_t home = ChannelSplit::kConductor;
    std::uint32_t best = 0;
    for (std::size_t channel = 0; channel < 16; ++channel) {
        if (counts[channel] > best) {
            best = counts[channel];
            home = 1 + channel;
        }
    }
    return home;
}

// Splits the Song by channel; every Track then ends in one end of track at the
// latest time. The walk that moves the Events also makes delta times absolute.
void splitByChannel(Song& song) {
    ChannelSplit split;
    startChannelSplit(song, split);
    std::array<Track*, ChannelSplit::kTrackCount> destinations;
    for (std::size_t i = 0; i < ChannelSplit::kTrackCount; ++i) destinations[i] = &split.tracks[i];
    const bool fromDelta = song.timeMode == TimeMode::Delta;
    for (Track& source : song.tracks) {
        const std::size_t home = homeTrack(song, source);
        std::uint32_t absolute = 0;
        moveEachEventInto(source, destinations, [&](EventNode& event) -> int {
            if (fromDelta) {
                absolute += event.time;
                event.time = absolute;
            }
            return routeEvent(split, event, home);
        });
        releaseEvents(source);
    }
    finishChannelSplit(song, split);
}

}  // namespace

void convertFormat(Song& song, std::uint16_t target) {
    if (target == 1) {
        splitByChannel(song);
        return;
    }
    setTimeMode(song, TimeMode::Absolute);
    if (target == 0) mergeIntoOne(song);
    appendEndOfTrack(song, stripEndOfTrack(song));
}

std::uint32_t stripEndOfTrack(Song& song) {
    setTimeMode(song, TimeMode::Absolute);
    std::uint32_t latest = 0;
    for (Track& track : song.tracks) {
        eraseEventsIf(track, [&latest](const EventNode& event, EventIndex) {
            if (event.time > latest) latest = event.time;
            return isEndOfTrack(event);
        });
    }
    return latest;
}

void appendEndOfTrack(Song& song, std::uint32_t time) {
    setTimeMode(song, TimeMode::Absolute);
    for (Track& track : song.tracks) appendNewEvent(track, time, midi::kMetaStatus, midi::kMetaEndOfTrack, 0, nullptr, 0);
}

}  // namespace vorlanthe
