#pragma once

#include <cstdint>

#include "song/midi_bytes.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

// Gives the Song a new division and rescales every time in proportion, each
// absolute time cut down to a whole tick. A time-code or zero division is kept.
void rescaleTimeBase(Song& song, std::uint16_t newDivision);

// The same in exact integers: each new absolute time is the old one times the new
// division over the old, integer division (for runs that choose the division by a
// timing budget, where 47 * (24 / 47.0) falling to 23 would break an exact run).
void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision);

// Both, with every Event also handed to rewrite (a function of EventNode&) in the
// same walk: a change made Event by Event, after the passes that remove or move
// Events, costs no walk of its own (on a large Song a walk is mostly waiting on
// memory). The rewrite must leave times alone.
template <typename Rewrite>
void rescaleTimeBase(Song& song, std::uint16_t newDivision, Rewrite rewrite);
template <typename Rewrite>
void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision, Rewrite rewrite);

// Where rescaleTimeBaseExactly puts an absolute position.
inline std::int64_t exactlyRescaledPosition(std::int64_t position, std::uint16_t from, std::uint16_t to) {
    return position * to / from;
}

// Truncation toward zero; a position past the signed 64-bit range (over 1.4e14
// old ticks, far beyond any real file) stays at the largest value.
inline std::int64_t truncateTicks(double position) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(position < kLimit)) return INT64_MAX;
    if (!(position > -kLimit)) return INT64_MIN;
    return static_cast<std::int64_t>(position);
}

// Where rescaleTimeBase puts an absolute position: position times the ratio of
// the new division to the old, in double precision, truncated toward zero.
inline std::int64_t rescaledPosition(double position, double ratio) { return truncateTicks(position * ratio); }

inline double timeBaseRatio(const Song& song, std::uint16_t newDivision) {
    return static_cast<double>(newDivision) / static_cast<double>(song.division);
}

// How positions are carried into a new division: as rescaleTimeBase does (double
// ratio, truncated) or as rescaleTimeBaseExactly does (exact integers).
enum class Rescaling { Double, Exact };

// Where the time base will put an absolute position of the Song's division: the
// same position for a division it keeps, else rescaled as the run rescales it.
// Passes that must judge Events in the order the output plays them use it.
struct OutputTicks {
    enum class Kind : std::uint8_t { Same, Ratio, Exact };
    Kind kind = Kind::Same;
    double ratio = 1.0;
    std::uint16_t from = 1;
    std::uint16_t to = 1;

    static OutputTicks of(const Song& song, std::uint16_t newDivision, Rescaling rescaling) {
        OutputTicks ticks;
        if (!midi::countsTicks(song.division)) return ticks;
        ticks.kind = rescaling == Rescaling::Exact ? Kind::Exact : Kind::Ratio;
        ticks.ratio = timeBaseRatio(song, newDivision);
        ticks.from = song.division;
        ticks.to = newDivision;
        return ticks;
    }
    std::int64_t at(std::uint32_t position) const {
        switch (kind) {
            case Kind::Ratio: return rescaledPosition(position, ratio);
            case Kind::Exact: return exactlyRescaledPosition(position, from, to);
            case Kind::Same: break;
        }
        return position;
    }
};

namespace time_base_detail {

// A division that is not ticks per quarter note is kept; times only go to delta
// (a time-code file: rare, so the rewrite may take a walk of its own).
template <typename Rewrite>
void keepDivision(Song& song, Rewrite& rewrite) {
    for (Track& track : song.tracks) forEachEvent(track, [&rewrite](EventNode& event, EventIndex) { rewrite(event); });
    setTimeMode(song, TimeMode::Delta);
}

}  // namespace time_base_detail

// rescaleTimeBase's change to one Track's Events, handed over first to last:
// each gets its new delta time. Delta times are taken as the Song holds them, or
// as the differences of its absolute times.
class TrackRescale {
public:
    TrackRescale(double ratio, bool absolute) : ratio_(ratio), absolute_(absolute) {}
    void operator()(EventNode& event) {
        std::uint32_t delta = event.time;
        if (absolute_) {
            delta = event.time - previousAbsolute_;
            previousAbsolute_ = event.time;
        }
        source_ += static_cast<double>(delta);
        const std::int64_t ticks = rescaledPosition(source_, ratio_);
        event.time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) - static_cast<std::uint64_t>(previousTicks_));
        previousTicks_ = ticks;
    }

private:
    double ratio_;
    bool absolute_;
    std::uint32_t previousAbsolute_ = 0;
    double source_ = 0.0;
    std::int64_t previousTicks_ = 0;  // truncateTicks(0.0)
};


template <typename Rewrite>
void rescaleTimeBase(Song& song, std::uint16_t newDivision, Rewrite rewrite) {
    if (!midi::countsTicks(song.division)) {
        time_base_detail::keepDivision(song, rewrite);
        return;
    }
    for (Track& track : song.tracks) {
        TrackRescale rescale(timeBaseRatio(song, newDivision), song.timeMode == TimeMode::Absolute);
        forEachEvent(track, [&](EventNode& event, EventIndex) {
            rewrite(event);
            rescale(event);
        });
    }
    song.timeMode = TimeMode::Delta;
    song.division = newDivision;
}

// rescaleTimeBase as the writer takes the Events: the rewrite (for writeSong)
// that writes the new division and gives copies of each Track's Events their new
// delta times, rewrite applied first. The Song itself, its division and its
// Events, stays as it is: it is to be written, not changed further. Only for a
// division that counts ticks.
template <typename Rewrite>
SongRewrite rescaleAsWritten(const Song& song, std::uint16_t newDivision, Rewrite rewrite) {
    const double ratio = timeBaseRatio(song, newDivision);
    const bool absolute = song.timeMode == TimeMode::Absolute;
    SongRewrite written;
    written.division = newDivision;
    written.tracks = [ratio, absolute, rewrite]() -> EventCopiesRewrite {
        return [rescale = TrackRescale(ratio, absolute), rewrite](EventNode* events, std::size_t count) mutable {
            // The state in a local for the run: an Event written may alias anything
            // in memory, this object's fields included.
            TrackRescale local = rescale;
            for (std::size_t i = 0; i < count; ++i) {
                rewrite(events[i]);
                local(events[i]);
            }
            rescale = local;
        };
    };
    return written;
}

template <typename Rewrite>
void rescaleTimeBaseExactly(Song& song, std::uint16_t newDivision, Rewrite rewrite) {
    if (!midi::countsTicks(song.division)) {
        time_base_detail::keepDivision(song, rewrite);
        return;
    }
    setTimeMode(song, TimeMode::Absolute);
    for (Track& track : song.tracks) {
        std::int64_t previous = 0;
        forEachEvent(track, [&](EventNode& event, EventIndex) {
            rewrite(event);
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
