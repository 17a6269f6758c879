#include "passes/time_base.h"

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

// Truncation toward zero; a position past the signed 64-bit range (over 1.4e14
// old ticks, far beyond any real file) stays at the largest value.
std::int64_t truncateTicks(double position) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(position < kLimit)) return INT64_MAX;
    if (!(position > -kLimit)) return INT64_MIN;
    return static_cast<std::int64_t>(position);
}

}  // namespace

std::int64_t rescaledPosition(double position, double ratio) { return truncateTicks(position * ratio); }

void rescaleTimeBase(Song& song, std::uint16_t newDivision) {
    if (!midi::countsTicks(song.division)) {
        setTimeMode(song, TimeMode::Delta);
        return;
    }
    const double ratio = static_cast<double>(newDivision) / static_cast<double>(song.division);
    // Delta times are taken as the Song holds them, or as the differences of its
    // absolute times, in the same walk that rescales them.
    const bool absolute = song.timeMode == TimeMode::Absolute;
    for (Track& track : song.tracks) {
        std::uint32_t previousAbsolute = 0;
        double source = 0.0;
        std::int64_t previousTicks = 0;  // truncateTicks(0.0)
        forEachEvent(track, [&](EventNode& event, EventIndex) {
            std::uint32_t delta = event.time;
            if (absolute) {
                delta = event.time - previousAbsolute;
                previousAbsolute = event.time;
            }
            source += static_cast<double>(delta);
            const std::int64_t ticks = truncateTicks(source * ratio);
            event.time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) - static_cast<std::uint64_t>(previousTicks));
            previousTicks = ticks;
        });
    }
    song.timeMode = TimeMode::Delta;
    song.division = newDivision;
}

void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision) {
    if (!midi::countsTicks(song.division)) {
        setTimeMode(song, TimeMode::Delta);
        return;
    }
    setTimeMode(song, TimeMode::Absolute);
    for (Track& track : song.tracks) {
        std::int64_t previous = 0;
        forEachEvent(track, [&](EventNode& event, EventIndex) {
            const std::int64_t position = exactlyRescaledPosition(event.time, song.division, newDivision);
            // Delta times wrap as the Song's 32-bit times do.
            event.time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position - previous));
            previous = position;
        });
    }
    song.timeMode = TimeMode::Delta;
    song.division = newDivision;
}

}  // namespace vorlanthe
