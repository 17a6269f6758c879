#pragma once
// A channel's notes summed up in 128 bits, for timing checked to the tick: the
// key, on or off, velocity and channel state of each note event and the tick it
// must have in the output, in play order. Made for the input while the output is
// still being made, they spare the check the input's half of its walk: where the
// output's fingerprint of a channel agrees the notes agree one to one (a note
// more or less, or one value of one note changed, always changes it; more changes
// at once leave it as it was with a chance like that of two random 64-bit numbers
// being equal, twice over); where it differs the notes are compared one by one.

#include <array>
#include <cstdint>
#include <optional>

#include "song/song.h"
#include "verify/compare_parts.h"
#include "verify/music_survey.h"

namespace vorlanthe {

struct NoteFingerprint {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t notes = 0;
    bool operator==(const NoteFingerprint& other) const {
        return a == other.a && b == other.b && notes == other.notes;
    }
};

// Of each channel of the input whose events lie in one Track; none for another.
struct ChannelFingerprints {
    compare_parts::Places places;  // what the ticks were placed by
    std::array<std::optional<NoteFingerprint>, 16> channels;
};

// Whether fingerprints can stand for the notes: only where each must be at one tick.
inline bool fingerprintsServe(const compare_parts::Places& places) { return !places.byTime; }

// The channel's fingerprint when its events lie in one Track of the Song, placed
// as the input's (at the output tick the time base gives) or as the output's.
std::optional<NoteFingerprint> fingerprintChannel(const Song& song, const MusicSurvey& survey, unsigned channel,
                                                  const compare_parts::Places& places, bool output);

ChannelFingerprints fingerprintInput(const Song& input, const MusicSurvey& survey,
                                     const compare_parts::Places& places);

}  // namespace vorlanthe
