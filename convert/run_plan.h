#pragma once
// How one conversion runs, decided once, before it starts, from its settings and
// from where it runs: the reader's options, where the time base is applied, and
// how many threads encode. The program, a batch's files, the in-memory entry, the
// fuzz target, the stage timer and the memory test all run from a plan made here.

#include <cstdint>
#include <functional>
#include <vector>

#include "convert/convert_settings.h"
#include "smf_read/smf_reader.h"
#include "smf_write/smf_writer.h"

namespace vorlanthe {

enum class RunShape {
    SingleFile,   // the program's one file: every core is its own
    BatchInTurn,  // a batch converting its files one after another
    BatchAtOnce,  // a batch converting several files at once
    InMemory,     // bytes already in memory, from a caller's thread
};

// A plain record: made before a run, only read while it runs, so one plan serves
// a batch's worker threads at once.
struct RunPlan {
    ConvertSettings settings;
    // Times are read as absolute (the first pass works on them); a run without /F
    // lays a format 0 file out by channel as it reads it, and the passes then
    // leave its layout alone.
    ReadOptions read;
    // The time base (with the note-off rewrite) rides along the writer's walk:
    // one walk over every Event less. A budgeted run, or a division that does not
    // count ticks, rescales in place whatever this says.
    bool timeBaseInWriter = true;
    Encoding encoding{EncodingThreads::UpToTwo};
    // What a test has the output file meet (a full device, running out of memory).
    OutputFaults outputFaults;
    // What a test does to the converted bytes before --verify reads them back.
    std::function<void(std::vector<std::uint8_t>& bytes)> alterOutput;
};

RunPlan planRun(const ConvertSettings& settings, RunShape shape);

}  // namespace vorlanthe
