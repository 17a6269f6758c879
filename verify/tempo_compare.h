#pragma once
// The tempo changes of two files, compared in play order.

#include "song/song.h"
#include "verify/compare_parts.h"
#include "verify/music_compare.h"
#include "verify/music_survey.h"

namespace vorlanthe {

compare_parts::Tally compareTempoMaps(const Song& input, const MusicSurvey& in, const Song& output,
                                      const MusicSurvey& out, const compare_parts::Places& places,
                                      MusicObserver* observer);

}  // namespace vorlanthe
