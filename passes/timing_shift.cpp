#include "passes/timing_shift.h"

#include <algorithm>
#include <cmath>

#include "passes/time_base.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note

struct TempoChange {
    std::uint32_t time;
    std::uint32_t tempo;
};

std::vector<TempoChange> tempoChanges(const Song& song) {
    std::vector<TempoChange> changes;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) {
            const EventNode& event = eventAt(track, pos);
            if (!midi::isTempo(event.status, event.data1)) continue;
            const ByteView payload = payloadOf(track, pos);
            if (payload.size < 3) continue;
            changes.push_back({event.time, (std::uint32_t{payload.data[0]} << 16) |
                                               (std::uint32_t{payload.data[1]} << 8) | payload.data[2]});
        }
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.time < b.time; });
    return changes;
}

long double ticksBetween(std::int64_t from, std::int64_t to) {
    return static_cast<long double>(to) - static_cast<long double>(from);
}

void appendSegment(TempoMap& map, std::int64_t start, std::uint32_t tempo) {
    const TempoSegment& last = map.segments.back();
    map.segments.push_back({start, last.elapsed + ticksBetween(last.start, start) * last.tempo, tempo});
}

}  // namespace

TempoMap tempoMapOf(const Song& song) {
    TempoMap map;
    map.division = song.division;
    map.segments.push_back({0, 0, kDefaultTempo});
    for (const TempoChange& change : tempoChanges(song)) appendSegment(map, change.time, change.tempo);
    return map;
}

std::int64_t rescaledPositionOf(std::uint32_t position, std::uint16_t from, std::uint16_t to, Rescaling rescaling) {
    if (rescaling == Rescaling::Exact) return exactlyRescaledPosition(position, from, to);
    return rescaledPosition(position, static_cast<double>(to) / static_cast<double>(from));
}

TempoMap rescaledTempoMap(const TempoMap& map, std::uint16_t newDivision, Rescaling rescaling) {
    TempoMap rescaled;
    rescaled.division = newDivision;
    rescaled.segments.push_back(map.segments.front());
    for (std::size_t i = 1; i < map.segments.size(); ++i) {
        const auto start = static_cast<std::uint32_t>(map.segments[i].start);
        appendSegment(rescaled, rescaledPositionOf(start, map.division, newDivision, rescaling), map.segments[i].tempo);
    }
    return rescaled;
}

long double microsecondsAt(const TempoMap& map, std::size_t segment, std::int64_t position) {
    const TempoSegment& at = map.segments[segment];
    return (at.elapsed + ticksBetween(at.start, position) * at.tempo) / map.division;
}

long double shiftMicroseconds(const TempoMap& before, const TempoMap& after, std::size_t segment, std::uint32_t time,
                              Rescaling rescaling) {
    // Rescaling keeps the order of positions, so the Event stays in the same
    // segment of the rescaled map (or at its end, where both agree).
    const long double was = microsecondsAt(before, segment, time);
    const long double will =
        microsecondsAt(after, segment, rescaledPositionOf(time, before.division, after.division, rescaling));
    return std::fabs(will - was);
}

std::size_t segmentAt(const TempoMap& map, std::uint32_t time, std::size_t guess) {
    // Tracks run forward in time; a step back (a wrapped time) searches again.
    std::size_t segment = guess < map.segments.size() && map.segments[guess].start <= time ? guess : 0;
    while (segment + 1 < map.segments.size() && map.segments[segment + 1].start <= time) ++segment;
    return segment;
}

double largestShiftMs(Song& song, std::uint16_t newDivision, Rescaling rescaling) {
    if (!midi::countsTicks(song.division)) return 0.0;
    setTimeMode(song, TimeMode::Absolute);
    const TempoMap before = tempoMapOf(song);
    const TempoMap after = rescaledTempoMap(before, newDivision, rescaling);
    long double largest = 0;
    for (const Track& track : song.tracks) {
        std::size_t segment = 0;
        for (EventIndex pos : eventsOf(track)) {
            const std::uint32_t time = eventAt(track, pos).time;
            segment = segmentAt(before, time, segment);
            largest = std::max(largest, shiftMicroseconds(before, after, segment, time, rescaling));
        }
    }
    return static_cast<double>(largest / 1000);
}

}  // namespace vorlanthe
