#pragma once
// The whole run: banner, arguments, reading, the reduction passes, writing.

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_report.h"
#include "platform/output_guard.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

inline constexpr char kBanner[] = "Vorlanthe v1.3";

// Exit statuses of a run.
constexpr int kExitSuccess = 0;
constexpr int kExitPartial = 1;   // the input was damaged; what was read is written
constexpr int kExitNoOutput = 2;  // no output file was written
constexpr int kExitUsage = -1;

// Told the name of each pass as it finishes (for timing them).
using PassObserver = std::function<void(const char* pass)>;

// The reduction passes in their fixed order, as a run applies them after reading.
// With report, what each pass removed, and (only when settings.report asks, as
// it costs a walk) the largest timing shift of the rescaling.
// With asWritten, the time base (with the note-off rewrite) may be left to the
// writer's walk: *asWritten then receives the rewrites to write the Song with
// (writeSong), and the Song, its Events not rescaled, is only to be written.
void runPasses(Song& song, const RunSettings& settings, const PassObserver& afterEach = {},
               RunReport* report = nullptr, TrackRewrites* asWritten = nullptr);

// One file, after the banner: reading with its trace, "変換中", the passes, writing,
// the report when asked for, "done."; out of memory is this file's failure. An
// empty outputPath means no output name could be made. Returns the exit status.
// A batch's file comes with the run's output guard.
int convertOneFile(const RunSettings& settings, const std::string& inputPath, const std::string& outputPath,
                   RunReport& report, OutputGuard* guard = nullptr);

// One run over the arguments after the program's name; returns the exit status.
int runVorlanthe(const std::vector<std::string>& arguments);

}  // namespace vorlanthe
