#pragma once
// Whether two Songs play the same music: per channel that plays, the same notes
// in the same order (key, on or off, the velocity of each note-on), each note-on
// with the same program, controllers, channel pressure and pitch bend in effect,
// the same tempo changes, and every note and tempo change where the rules put it.
//
// What makes no sound is not compared: a note-off for a key that is not sounding,
// a tempo event that keeps the tempo in force, the events of a channel without
// notes, the order of different keys at one instant.

#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"
#include "verify/music_survey.h"
#include "verify/note_fingerprint.h"

namespace vorlanthe {

struct CompareRules {
    // Negative: every note and tempo change of the output at the tick the time
    // base gives its place in the input (the absolute tick times the new division
    // over the old in double precision, cut down to a whole tick; a division that
    // is not ticks per quarter note is kept). Else each within this many
    // milliseconds of where it played in the input, in seconds through each
    // file's own tempo map.
    double maxShiftMs = -1;
};

struct MusicComparison {
    bool same = true;
    std::string difference;  // the first, in English: "channel 3, key 60: ..."
    std::uint64_t notes = 0;         // note events matched
    std::uint64_t tempoChanges = 0;  // tempo changes matched
    double largestShiftMs = 0;       // of what was matched
};

// Told the notes as they play, for a picture of them.
class MusicObserver {
public:
    virtual ~MusicObserver() = default;
    // A note-on or a note-off that ends a sounding note (output: of the output).
    virtual void notePlayed(bool output, unsigned channel, unsigned key, bool on, double seconds) = 0;
    // An input note-on or note-off and its output twin.
    virtual void noteMatched(unsigned channel, unsigned key, double inputSeconds, double outputSeconds) = 0;
    // A tempo change of the input.
    virtual void tempoChanged(double seconds, std::uint32_t tempo) = 0;
};

// With an observer the walk goes on to the end after a difference, so that every
// note is told. The surveys must be of the Songs. inputPrints, when given, are
// the input's fingerprints (used where they were placed as this comparison places).
MusicComparison compareMusic(const Song& input, const MusicSurvey& inputSurvey, const Song& output,
                             const MusicSurvey& outputSurvey, const CompareRules& rules,
                             MusicObserver* observer = nullptr, const ChannelFingerprints* inputPrints = nullptr);

}  // namespace vorlanthe
