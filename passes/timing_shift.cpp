/*
 * Measures how far a rescaling moves the Song's most-moved Event. It takes the output tick of
 * every input tick, builds one tempo map over the input ticks and one over the output ticks, then
 * walks each track and compares, in microseconds, where each Event plays now with where its new
 * tick will play. Only the largest difference is kept, and it is returned in milliseconds.
 */
#include "passes/timing_shift.h"

#include <algorithm>
#include <cmath>

#include "passes/tempo_map.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

double largestShiftMs(Song& song, std::uint16_t newDivision, Rescaling rescaling) {
    // A time-code or zero division keeps its timing, so nothing moves.
    if (!midi::countsTicks(song.division)) return 0.0;
    setTimeMode(song, TimeMode::Absolute);
    const std::vector<TempoChange> changes = tempoChangesOf(song);
    const OutputTicks ticks = OutputTicks::of(song, newDivision, rescaling);
    const TempoMap before(changes, song.division);
    const TempoMap after(changes, ticks, newDivision);
    long double largest = 0;
    for (const Track& track : song.tracks) {
        // Each track gets fresh walks over both maps.
        TempoWalk was(before);
        TempoWalk will(after);
        forEachEvent(track, [&](const EventNode& event, EventIndex) {
            if (midi::isEndOfTrack(event.status, event.data1)) return;
            const long double shift =
                std::fabs(will.microsecondsAt(ticks.at(event.time)) - was.microsecondsAt(event.time));
            largest = std::max(largest, shift);
        });
    }
    // Microseconds to milliseconds; 0 when no Event is measured.
    return static_cast<double>(largest / 1000);
}

}  // namespace vorlanthe
