#pragma once
// The reduction passes in their fixed order, as a run applies them after reading.

#include <functional>

#include "convert/run_plan.h"
#include "convert/run_report.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

// Told the name of each pass as it finishes (for timing them).
using PassObserver = std::function<void(const char* pass)>;

// Runs the passes on a Song read as the plan reads. With report, what each pass
// removed, and (only when the settings ask, as it costs a walk) the largest
// timing shift of the rescaling. Where the plan leaves the time base to the
// writer, returns the rewrite to write the Song with (writeSong): the Song, its
// Events and division not rescaled, is then only to be written. Otherwise
// returns none and the Song is rescaled in place.
[[nodiscard]] SongRewrite runPasses(Song& song, const RunPlan& plan, RunReport* report = nullptr,
                                      const PassObserver& afterEach = {});

}  // namespace vorlanthe
