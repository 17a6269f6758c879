#pragma once
// Laying Events out by channel: a conductor Track, then one Track per channel.
// Fed the Events of a Song's Tracks in order, a ChannelSplit keeps which Tracks
// received an Event, the latest time, and which Tracks did not receive their
// Events in eventOrder, so that only those are sorted when it is finished. The
// format conversion splits a Song's Tracks with it, and the reader a format 0
// file as it reads, sparing a copy of every Event.

#include <array>
#include <cstddef>
#include <cstdint>

#include "song/midi_bytes.h"
#include "song/song.h"

namespace vorlanthe {

struct ChannelSplit {
    static constexpr std::size_t kConductor = 0;
    static constexpr std::size_t kTrackCount = 17;  // the conductor, then channels 0 to 15
    std::array<Track, kTrackCount> tracks;
    std::array<bool, kTrackCount> received{};  // an Event came, if only an end of track
    std::array<bool, kTrackCount> holdsEvents{};
    std::array<bool, kTrackCount> ordered{};
    // Each Track's last time and channel, for the order of Events against the next.
    std::array<std::uint32_t, kTrackCount> lastTime{};
    std::array<std::uint8_t, kTrackCount> lastChannel{};
    std::uint32_t latest = 0;
    // Each Track is appended to by its own appender while it is filled by
    // appendToSplitTrack. A split stays where it was started.
    std::array<TrackAppender, kTrackCount> appenders;
};

// A split into empty Tracks of the Song.
void startChannelSplit(Song& song, ChannelSplit& split);

// Which split Track the Event (its time absolute) goes to: that of its channel,
// the conductor for tempo, marker and time signature events, `home` for the other
// meta and system events; -1 for an end-of-track event, which is dropped, its time
// counted towards the latest.
inline int routeEvent(ChannelSplit& split, const EventNode& event, std::size_t home) {
    if (event.time > split.latest) split.latest = event.time;
    std::size_t into = home;
    if (midi::isChannelStatus(event.status)) {
        into = 1 + midi::channelOf(event.status);
    } else if (event.status == midi::kMetaStatus &&
               (event.data1 == midi::kMetaMarker || event.data1 == midi::kMetaTempo ||
                event.data1 == midi::kMetaTimeSignature)) {
        into = ChannelSplit::kConductor;
    }
    split.received[into] = true;
    if (midi::isEndOfTrack(event.status, event.data1)) return -1;
    const std::uint8_t channel = event.status & 0x0F;
    const bool before = orderedBefore(event.time, channel, split.lastTime[into], split.lastChannel[into]);
    if (before && split.holdsEvents[into]) split.ordered[into] = false;
    split.holdsEvents[into] = true;
    split.lastTime[into] = event.time;
    split.lastChannel[into] = channel;
    return static_cast<int>(into);
}

// Adds a new Event (the payload bytes are copied) to the end of split Track `into`.
inline void appendToSplitTrack(ChannelSplit& split, std::size_t into, const EventNode& node,
                               const std::uint8_t* payload, std::size_t payloadSize) {
    split.appenders[into].append(node, payload, payloadSize);
}

// Replaces the Song's Tracks, which must hold no Event, by the split Tracks that
// received an Event, each sorted where need be and ending in an end of track at
// the latest time: the Song becomes format 1, in absolute times.
void finishChannelSplit(Song& song, ChannelSplit& split);

}  // namespace vorlanthe
