#include "passes/track_layout.h"

#include <array>

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr std::size_t kConductor = 0;
constexpr std::size_t kBucketCount = 17;  // conductor, then channels 0 to 15

bool isEndOfTrack(const EventNode& event) { return midi::isEndOfTrack(event.status, event.data1); }

bool isConductorMeta(std::uint8_t type) {
    return type == midi::kMetaMarker || type == midi::kMetaTempo || type == midi::kMetaTimeSignature;
}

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
std::size_t homeBucket(const Song& song, const Track& track) {
    if (song.format != 1) return kConductor;
    std::array<std::uint32_t, 16> counts{};
    for (EventIndex pos : eventsOf(track)) {
        const std::uint8_t status = eventAt(track, pos).status;
        if (midi::isChannelStatus(status)) ++counts[midi::channelOf(status)];
    }
    std::size_t home = kConductor;
    std::uint32_t best = 0;
    for (std::size_t channel = 0; channel < 16; ++channel) {
        if (counts[channel] > best) {
            best = counts[channel];
            home = 1 + channel;
        }
    }
    return home;
}

std::size_t bucketOf(const EventNode& event, std::size_t home) {
    if (midi::isChannelStatus(event.status)) return 1 + midi::channelOf(event.status);
    if (event.status == midi::kMetaStatus && isConductorMeta(event.data1)) return kConductor;
    return home;
}

// Splits the Song by channel and strips its end-of-track events, as
// stripEndOfTrack would after it; returns the latest time of any Event. The walk
// that moves the Events also does what would take walks of their own: delta times
// become absolute, the latest time is kept, end-of-track events are dropped, and
// each Track is seen to arrive in order already (most do), so that only the others
// are sorted.
std::uint32_t splitByChannel(Song& song) {
    std::array<Track, kBucketCount> buckets;
    std::array<Track*, kBucketCount> destinations;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        buckets[i] = makeTrack(song);
        destinations[i] = &buckets[i];
    }
    std::array<bool, kBucketCount> holdsEvents{};
    std::array<bool, kBucketCount> received{};  // a Track for every bucket that got an Event
    std::array<bool, kBucketCount> ordered;
    ordered.fill(true);
    std::uint32_t latest = 0;
    const bool fromDelta = song.timeMode == TimeMode::Delta;
    // Each bucket's last time and channel, for eventOrder against the next Event.
    std::array<std::uint32_t, kBucketCount> lastTime{};
    std::array<std::uint8_t, kBucketCount> lastChannel{};
    for (Track& source : song.tracks) {
        const std::size_t home = homeBucket(song, source);
        std::uint32_t absolute = 0;
        moveEachEventInto(source, destinations, [&](EventNode& event) -> int {
            if (fromDelta) {
                absolute += event.time;
                event.time = absolute;
            }
            if (event.time > latest) latest = event.time;
            const std::size_t into = bucketOf(event, home);
            received[into] = true;
            if (isEndOfTrack(event)) return -1;
            const std::uint8_t channel = event.status & 0x0F;
            const bool before = event.time < lastTime[into] || (event.time == lastTime[into] && channel < lastChannel[into]);
            if (before && holdsEvents[into]) ordered[into] = false;
            holdsEvents[into] = true;
            lastTime[into] = event.time;
            lastChannel[into] = channel;
            return static_cast<int>(into);
        });
        releaseEvents(source);
    }
    song.timeMode = TimeMode::Absolute;
    song.tracks.clear();
    for (std::size_t into = 0; into < kBucketCount; ++into) {
        if (!received[into]) continue;
        if (!ordered[into]) sortEvents(buckets[into]);
        appendTrack(song, std::move(buckets[into]));
    }
    song.format = 1;
    return latest;
}

}  // namespace

void convertFormat(Song& song, std::uint16_t target) {
    if (target == 1) {
        appendEndOfTrack(song, splitByChannel(song));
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
    const Event endOfTrack = makeEvent(time, midi::kMetaStatus, midi::kMetaEndOfTrack, {});
    for (Track& track : song.tracks) appendEvent(track, endOfTrack);
}

}  // namespace vorlanthe
