#pragma once
// The notes of two files, compared channel by channel or all at once.

#include "song/song.h"
#include "verify/compare_parts.h"
#include "verify/music_compare.h"
#include "verify/music_survey.h"
#include "verify/note_fingerprint.h"

namespace vorlanthe {

// detailed keeps what each note-on plays with, to name a value that differs.
// inputPrints, when given, spare the input's walk of a channel whose output
// fingerprint agrees.
compare_parts::Tally compareNotes(const Song& input, const MusicSurvey& in, const Song& output,
                                  const MusicSurvey& out, const compare_parts::Places& places,
                                  MusicObserver* observer, bool detailed, const ChannelFingerprints* inputPrints);

}  // namespace vorlanthe
