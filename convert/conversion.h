#pragma once
// One conversion, wherever its bytes come from and go: reading with its trace,
// "変換中", the passes, writing, the report when asked for, "done.". The program's
// file run and the in-memory entry are this with their own ends.
//
// It prints through the calling thread's console and touches no other state, so
// that two conversions may run at once on two threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/exit_status.h"
#include "convert/run_passes.h"
#include "convert/run_plan.h"
#include "convert/run_report.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

// Reads the input into the Song (0 in full, -1 otherwise, printing why), and
// tells how many bytes it read. --verify and --plot call it once more, from
// another thread, to read the same input again.
using ReadStep = std::function<int(Song& song, const ReadOptions& options, std::size_t& bytesRead)>;

struct SongDestination {
    // False when the input gives no output name: nothing is written.
    bool named = true;
    // Writes the Song with the rewrite (0, or -1 after printing why), telling
    // how many bytes it wrote.
    std::function<int(Song& song, const SongRewrite& rewrite, const Encoding& encoding, std::uint64_t& bytesWritten)>
        write;
    // For --never-larger: writes the converted file's bytes, made beforehand, or
    // the input's own bytes, as the output (0, or -1 after printing why).
    std::function<int(const std::vector<std::uint8_t>& bytes, std::uint64_t& bytesWritten)> writeBytes;
    std::function<int(std::uint64_t& bytesWritten)> keepInput;
    // For --plot: writes the picture of the run (0, or -1 after printing why),
    // titled with plotName (UTF-8).
    std::function<int(const std::string& svg)> writePlot;
    std::string plotName;
};

// When --verify and --plot may read the input again: beside the first reading (a
// file, bytes in memory: the second is then ready by the time the check needs it),
// or only once that has ended (standard input, kept by the first).
enum class ReadAgain { AfterFirst, Alongside };

// Running out of memory is this conversion's failure ("out of memory: no output
// written"), not the caller's. afterEach is told each pass as it finishes. The
// problem lines are counted in the report; a quiet or --json run holds repeats of
// one back after kShownRepeats and says how many more at the end.
ExitStatus convertSong(const RunPlan& plan, const ReadStep& read, const SongDestination& destination,
                       RunReport& report, const PassObserver& afterEach = {},
                       ReadAgain readAgain = ReadAgain::AfterFirst);

}  // namespace vorlanthe
