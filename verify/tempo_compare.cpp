/*
 * Compares the tempo maps of two Songs by pairing their actual tempo changes by index: the first
 * change of the input with the first of the output, and so on. Unpaired changes on either side and
 * pairs that differ in tempo or in place are differences. Only the first difference found is kept
 * in the Tally, while the count of pairs and the largest shift go on over every pair. The observer
 * hears each input change, paired or not.
 */
#include "verify/tempo_compare.h"

#include <cmath>
#include <vector>

#include "verify/music_clock.h"

namespace vorlanthe {

using namespace compare_parts;

namespace {

// The tempo events that change the tempo in force.
std::vector<TempoAt> tempoChanges(const std::vector<TempoAt>& tempos) {
    std::vector<TempoAt> changes;
    // Starts from 500000, the tempo in force before any event, so an event repeating it is no
    // change: tempos 500000, 600000, 600000 keep only one 600000.
    std::uint32_t inForce = 500000;
    for (const TempoAt& tempo : tempos) {
        if (tempo.tempo == inForce) continue;
        inForce = tempo.tempo;
        changes.push_back(tempo);
    }
    return changes;
}

}  // namespace

Tally compareTempoMaps(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out,
                       const Places& places, MusicObserver* observer) {
    Tally tally;
    const std::vector<TempoAt> a = tempoChanges(in.tempos);
    const std::vector<TempoAt> b = tempoChanges(out.tempos);
    MusicClock inClock(input.division, in.tempos);
    MusicClock outClock(output.division, out.tempos);
    // The largest shift is only measured when both clocks count real time.
    const bool timed = inClock.countsTime() && outClock.countsTime();
    const auto differ = [&tally](double pos, std::string text) {
        // Keeps only the first difference; later calls leave it as it was.
        if (tally.first.found) return;
        tally.first = {true, pos, 0, std::move(text)};
    };
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // An input change with no partner in the output; the observer is still told of it.
        if (i >= b.size()) {
            const double seconds = inClock.secondsAt(a[i].tick);
            if (observer != nullptr) observer->tempoChanged(seconds, a[i].tempo);
            differ(places.ofInput(a[i].tick, seconds),
                   format("tempo %u at ", a[i].tempo) + where(a[i].tick, seconds, inClock.countsTime()) +
                       " of the input is not in the output");
            continue;
        }
        const double outSeconds = outClock.secondsAt(b[i].tick);
        // An output change with no partner in the input, placed by the output's own tick and
        // seconds.
        if (i >= a.size()) {
            differ(places.ofOutput(b[i].tick, outSeconds),
                   format("tempo %u at ", b[i].tempo) + where(b[i].tick, outSeconds, outClock.countsTime()) +
                       " of the output is not in the input");
            continue;
        }
        const double inSeconds = inClock.secondsAt(a[i].tick);
        if (observer != nullptr) observer->tempoChanged(inSeconds, a[i].tempo);
        // Only paired changes are counted.
        ++tally.tempoChanges;
        const double shiftMs = std::fabs(outSeconds - inSeconds) * 1000.0;
        if (timed) tally.largestShiftMs = std::max(tally.largestShiftMs, shiftMs);
        const double pos = places.ofInput(a[i].tick, inSeconds);
        const bool inPlace = places.inPlace(pos, inSeconds, b[i].tick, outSeconds);
        if (a[i].tempo == b[i].tempo && inPlace) continue;
        std::string text = format("tempo %u at ", a[i].tempo) + where(a[i].tick, inSeconds, inClock.countsTime()) +
                           " in the input, ";
        if (a[i].tempo != b[i].tempo) text += format("tempo %u ", b[i].tempo);
        text += "at " + where(b[i].tick, outSeconds, outClock.countsTime()) + " in the output";
        // With equal tempos the difference is its place, so the text says how far off it is: by
        // milliseconds when placed by time, else the tick it should have had.
        if (a[i].tempo == b[i].tempo) {
            text += places.byTime ? format(", %.1f ms away, more than %g ms", shiftMs, places.limitMs)
                                  : ", not tick " + std::to_string(static_cast<std::int64_t>(pos));
        }
        differ(pos, text);
    }
    return tally;
}

}  // namespace vorlanthe
