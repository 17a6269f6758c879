/*
 * Surveys a Song in one pass over its Tracks: for each Track, the channels its channel events use
 * and its count of Events, and for the whole Song every nonzero tempo event at its absolute tick,
 * sorted into play order. A large Song is split into two runs of Tracks, and the later run is
 * surveyed on a helper thread into its own tempo vector. Each thread writes only the survey slots
 * of its own Tracks.
 */
#include "verify/music_survey.h"

#include <algorithm>
#include <bitset>
#include <future>

#include "platform/helper_thread.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

// A tempo change kept with its Track's place, so that changes at one tick can be ordered by Track.
struct PlacedTempo {
    TempoAt at;
    std::uint32_t place;
};

// One Track's part of the survey, its tempo events added to tempos. The walk
// keeps its figures in locals: stored through the references after every Event,
// each would wait on the last.
void surveyTrack(const Track& track, bool absolute, std::uint32_t place, std::uint16_t& channelsOut,
                 std::uint64_t& countOut, std::vector<PlacedTempo>& tempos) {
    std::int64_t tick = 0;
    std::uint32_t time = 0;
    std::uint32_t channels = 0;
    std::uint64_t count = 0;
    forEachEvent(track, [&](const EventNode& event, EventIndex pos) {
        // In absolute mode the time is the tick as a 32-bit counter; the unsigned difference
        // survives a wrap, e.g. 0xFFFFFFF0 then 0x10 adds 0x20.
        tick += absolute ? static_cast<std::uint32_t>(event.time - time) : event.time;
        time = event.time;
        ++count;
        if (midi::isChannelStatus(event.status)) {
            channels |= 1u << midi::channelOf(event.status);
        } else if (midi::isTempo(event.status, event.data1)) {
            const ByteView payload = payloadOf(track, pos);
            // A tempo event without its three bytes, or of zero, sets no tempo.
            if (payload.size < 3) return;
            const std::uint32_t tempo = static_cast<std::uint32_t>(payload.data[0]) << 16 |
                                        static_cast<std::uint32_t>(payload.data[1]) << 8 | payload.data[2];
            if (tempo != 0) tempos.push_back({{tick, tempo}, place});
        }
    });
    channelsOut = static_cast<std::uint16_t>(channels);
    countOut = count;
}

}  // namespace

MusicSurvey surveyMusic(const Song& song) {
    MusicSurvey survey;
    std::vector<const Track*> tracks;
    std::uint64_t events = 0;
    for (const Track& track : song.tracks) {
        tracks.push_back(&track);
        events += eventCount(track);
    }
    survey.channels.assign(tracks.size(), 0);
    survey.events.assign(tracks.size(), 0);
    const bool absolute = song.timeMode == TimeMode::Absolute;
    const auto surveyRange = [&](std::size_t from, std::size_t to, std::vector<PlacedTempo>& tempos) {
        for (std::size_t place = from; place < to; ++place) {
            surveyTrack(*tracks[place], absolute, static_cast<std::uint32_t>(place), survey.channels[place],
                        survey.events[place], tempos);
        }
    };
    std::vector<PlacedTempo> tempos;
    // A large Song's Tracks in two parts of about the same number of Events, the
    // second on a thread of its own.
    std::size_t half = tracks.size();
    if (events >= kEventsForTwoThreads && tracks.size() > 1) {
        std::uint64_t first = 0;
        half = 0;
        // Adds Tracks to the first part while it holds at most half the Events, leaving at least
        // one Track for the second: counts 100, 50, 60 of 210 stop at half 1, since 2 × 150 > 210.
        while (half + 1 < tracks.size() && 2 * (first + eventCount(*tracks[half])) <= events) {
            first += eventCount(*tracks[half++]);
        }
        // A first Track holding more than half the Events leaves half at 0; it is moved to 1 so
        // that the calling thread still has a part.
        if (half == 0) half = 1;
    }
    std::vector<PlacedTempo> later;
    std::future<void> other;
    if (half < tracks.size()) other = std::async(helperLaunch(), [&]() { surveyRange(half, tracks.size(), later); });
    surveyRange(0, half, tempos);
    if (other.valid()) other.get();
    tempos.insert(tempos.end(), later.begin(), later.end());
    for (const std::uint64_t count : survey.events) survey.total += count;
    // Later Tracks' tempos were appended after earlier ones, and the stable sort keeps a Track's
    // own order at one tick, so the last change at a tick stays last, the one MusicClock leaves in
    // force.
    std::stable_sort(tempos.begin(), tempos.end(), [](const PlacedTempo& a, const PlacedTempo& b) {
        return a.at.tick != b.at.tick ? a.at.tick < b.at.tick : a.place < b.place;
    });
    survey.tempos.reserve(tempos.size());
    for (const PlacedTempo& tempo : tempos) survey.tempos.push_back(tempo.at);
    return survey;
}

std::vector<std::uint32_t> tracksWithChannel(const MusicSurvey& survey, unsigned channel) {
    std::vector<std::uint32_t> places;
    for (std::uint32_t place = 0; place < survey.channels.size(); ++place) {
        if ((survey.channels[place] >> channel) & 1u) places.push_back(place);
    }
    return places;
}

std::uint64_t channelWalks(const MusicSurvey& survey) {
    std::uint64_t walked = 0;
    for (std::size_t place = 0; place < survey.channels.size(); ++place) {
        // A Track holding three channels is walked three times when comparing channel by channel,
        // so its Events count three times.
        walked += survey.events[place] * std::bitset<16>(survey.channels[place]).count();
    }
    return walked;
}

}  // namespace vorlanthe
