#include "verify/music_compare.h"

#include "song/midi_bytes.h"
#include "verify/compare_parts.h"
#include "verify/note_compare.h"
#include "verify/tempo_compare.h"

namespace vorlanthe {

using namespace compare_parts;

namespace {

Tally compare(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out, const CompareRules& rules,
              MusicObserver* observer, bool detailed) {
    Places places;
    places.rescaled = midi::countsTicks(input.division);
    places.ratio = static_cast<double>(output.division) / static_cast<double>(input.division == 0 ? 1 : input.division);
    places.byTime = rules.maxShiftMs >= 0 && places.rescaled && midi::countsTicks(output.division);
    places.limitMs = rules.maxShiftMs;
    places.tolerance = rules.maxShiftMs / 1000.0 + 1e-9;
    Tally tally = compareTempoMaps(input, in, output, out, places, observer);
    tally.take(compareNotes(input, in, output, out, places, observer, detailed));
    return tally;
}

}  // namespace

MusicComparison compareMusic(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out,
                             const CompareRules& rules, MusicObserver* observer) {
    const Tally tally = compare(input, in, output, out, rules, observer, false);
    MusicComparison result;
    result.same = !tally.first.found;
    result.difference = tally.first.text;
    result.notes = tally.notes;
    result.tempoChanges = tally.tempoChanges;
    result.largestShiftMs = tally.largestShiftMs;
    if (!result.same && tally.stateDiffered) {
        // Name the value that differs: the walk again, keeping what each note-on plays with.
        result.difference = compare(input, in, output, out, rules, nullptr, true).first.text;
    }
    return result;
}

}  // namespace vorlanthe
