#pragma once
// What the parts of the comparison (the tempo map, the notes) share: where a
// thing is compared, the first difference found, and the figures.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "song/midi_bytes.h"

namespace vorlanthe::compare_parts {

inline std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* pattern, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

struct Places {
    bool byTime = false;    // in seconds, within the tolerance
    bool rescaled = false;  // else the input's own ticks
    double ratio = 1;
    double tolerance = 0;
    double limitMs = 0;

    // The input's place: the output tick the time base gives it, or seconds.
    double ofInput(std::int64_t tick, double seconds) const {
        if (byTime) return seconds;
        if (!rescaled) return static_cast<double>(tick);
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        const double scaled = static_cast<double>(tick) * ratio;
        return static_cast<double>(scaled < kLimit ? static_cast<std::int64_t>(scaled) : INT64_MAX);
    }
    double ofOutput(std::int64_t tick, double seconds) const { return byTime ? seconds : static_cast<double>(tick); }
    // Whether the output's twin of a thing at the input's place inputPos plays where the rules put it.
    bool inPlace(double inputPos, double inputSeconds, std::int64_t outputTick, double outputSeconds) const {
        return byTime ? std::fabs(outputSeconds - inputSeconds) <= tolerance
                      : static_cast<std::int64_t>(inputPos) == outputTick;
    }
    bool operator==(const Places& other) const {
        return byTime == other.byTime && rescaled == other.rescaled && ratio == other.ratio &&
               tolerance == other.tolerance && limitMs == other.limitMs;
    }
};

// The places of two files of these divisions; maxShiftMs negative for exact ticks.
inline Places placesFor(std::uint16_t inputDivision, std::uint16_t outputDivision, double maxShiftMs) {
    Places places;
    places.rescaled = midi::countsTicks(inputDivision);
    places.ratio = static_cast<double>(outputDivision) / static_cast<double>(inputDivision == 0 ? 1 : inputDivision);
    places.byTime = maxShiftMs >= 0 && places.rescaled && midi::countsTicks(outputDivision);
    places.limitMs = maxShiftMs;
    places.tolerance = maxShiftMs / 1000.0 + 1e-9;
    return places;
}

// The first difference of a part of the comparison, and where it is.
struct Difference {
    bool found = false;
    double pos = 0;
    int part = 0;  // 0 the tempo map, 1 + channel
    std::string text;
};

struct Tally {
    std::uint64_t notes = 0;
    std::uint64_t tempoChanges = 0;
    double largestShiftMs = 0;
    Difference first;
    bool stateDiffered = false;

    void take(const Tally& other) {
        notes += other.notes;
        tempoChanges += other.tempoChanges;
        largestShiftMs = std::max(largestShiftMs, other.largestShiftMs);
        stateDiffered = stateDiffered || other.stateDiffered;
        if (other.first.found &&
            (!first.found || other.first.pos < first.pos ||
             (other.first.pos == first.pos && other.first.part < first.part))) {
            first = other.first;
        }
    }
};

inline std::string where(std::int64_t tick, double seconds, bool countsTime) {
    std::string text = "tick " + std::to_string(tick);
    if (countsTime) text += format(" (%.3f s)", seconds);
    return text;
}

}  // namespace vorlanthe::compare_parts
