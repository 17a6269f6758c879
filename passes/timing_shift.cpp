#include "passes/timing_shift.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "passes/time_base.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note

struct TempoChange {
    std::uint32_t time;
    std::uint32_t tempo;
};

// Every tempo event of every Track, in time order (earlier Tracks first among
// equal times, so the last one at a time is the one in force). A tempo event
// without its three bytes sets no tempo.
std::vector<TempoChange> tempoChanges(const Song& song) {
    std::vector<TempoChange> changes;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) {
            const EventNode& event = eventAt(track, pos);
            if (event.status != midi::kMetaStatus || event.data1 != midi::kMetaTempo) continue;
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

// A tempo map in one division: where each tempo starts, in ticks, and the time
// elapsed there, in microseconds times the division. Extended precision: a
// rescaled position times a tempo can pass 64 bits.
struct TempoSegment {
    std::int64_t start;
    long double elapsed;
    std::uint32_t tempo;
};

long double ticksBetween(std::int64_t from, std::int64_t to) {
    return static_cast<long double>(to) - static_cast<long double>(from);
}

std::vector<TempoSegment> segmentsOf(const std::vector<TempoChange>& changes, double ratio, bool rescaled) {
    std::vector<TempoSegment> segments{{0, 0, kDefaultTempo}};
    for (const TempoChange& change : changes) {
        const std::int64_t start = rescaled ? rescaledPosition(change.time, ratio) : change.time;
        const TempoSegment& last = segments.back();
        segments.push_back({start, last.elapsed + ticksBetween(last.start, start) * last.tempo, change.tempo});
    }
    return segments;
}

// Microseconds at a position in a segment of a map in the given division.
long double microsecondsAt(const TempoSegment& segment, std::int64_t position, std::uint16_t division) {
    return (segment.elapsed + ticksBetween(segment.start, position) * segment.tempo) / division;
}

}  // namespace

double largestShiftMs(Song& song, std::uint16_t newDivision) {
    if (song.division == 0 || (song.division & 0x8000) != 0) return 0.0;
    setTimeMode(song, TimeMode::Absolute);
    const double ratio = static_cast<double>(newDivision) / static_cast<double>(song.division);
    const std::vector<TempoChange> changes = tempoChanges(song);
    const std::vector<TempoSegment> before = segmentsOf(changes, ratio, false);
    const std::vector<TempoSegment> after = segmentsOf(changes, ratio, true);
    long double largest = 0;
    for (const Track& track : song.tracks) {
        std::size_t segment = 0;
        for (EventIndex pos : eventsOf(track)) {
            const std::uint32_t time = eventAt(track, pos).time;
            // Tracks run forward in time; a step back (a wrapped time) searches again.
            if (segment > 0 && before[segment].start > time) segment = 0;
            while (segment + 1 < before.size() && before[segment + 1].start <= time) ++segment;
            // Rescaling keeps the order of positions, so the event stays in the same
            // segment of the rescaled map (or at its end, where both agree).
            const long double was = microsecondsAt(before[segment], time, song.division);
            const long double will = microsecondsAt(after[segment], rescaledPosition(time, ratio), newDivision);
            largest = std::max(largest, std::fabs(will - was));
        }
    }
    return static_cast<double>(largest / 1000);
}

}  // namespace vorlanthe
