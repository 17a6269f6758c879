/*
 * Compares two Songs' music in two parts, the tempo maps and then the notes, under one set of
 * Places worked out from the two divisions and the rules, and folds the two tallies into one.
 * Tally::take keeps the earliest difference by place, then by part. When that difference lies only
 * in what a note-on plays with, the whole comparison runs a second time, detailed, to name the
 * slot.
 */
#include "verify/music_compare.h"

#include "verify/compare_parts.h"
#include "verify/note_compare.h"
#include "verify/tempo_compare.h"

namespace vorlanthe {

using namespace compare_parts;

namespace {

Tally compare(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out, const CompareRules& rules,
              MusicObserver* observer, bool detailed, const ChannelFingerprints* inputPrints) {
    const Places places = placesFor(input.division, output.division, rules.maxShiftMs);
    Tally tally = compareTempoMaps(input, in, output, out, places, observer);
    tally.take(compareNotes(input, in, output, out, places, observer, detailed, inputPrints));
    return tally;
}

}  // namespace

MusicComparison compareMusic(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out,
                             const CompareRules& rules, MusicObserver* observer, const ChannelFingerprints* inputPrints) {
    const Tally tally = compare(input, in, output, out, rules, observer, false, inputPrints);
    MusicComparison result;
    result.same = !tally.first.found;
    result.difference = tally.first.text;
    result.notes = tally.notes;
    result.tempoChanges = tally.tempoChanges;
    result.largestShiftMs = tally.largestShiftMs;
    // The first walk keeps no snapshots of slot values, so its text can only say that some value
    // differs; the dearer detailed walk runs only in this case, and without observer or
    // fingerprints.
    if (!result.same && tally.stateDiffered) {
        // Name the value that differs: the walk again, keeping what each note-on plays with.
        result.difference = compare(input, in, output, out, rules, nullptr, true, nullptr).first.text;
    }
    return result;
}

}  // namespace vorlanthe
