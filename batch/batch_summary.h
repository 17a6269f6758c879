#pragma once
// The counts a batch run ends with, its summary line and its exit status.

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/exit_status.h"
#include "convert/run_report.h"

namespace vorlanthe {

struct BatchTally {
    std::size_t full = 0;
    std::size_t partial = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t kept = 0;  // --never-larger: converted in full, the input written
    // Of the files written, in full or in part.
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
};

// Counts a converted file by its exit status (one kept as kept, not in full).
void countConverted(BatchTally& tally, ExitStatus status, const RunReport& report);

// "batch: 3 in full, 1 partial, 1 failed, 2 skipped; 5400 bytes in, 2100 out,
// 61.1% smaller; 0.04 s"
// With showKept (--never-larger), ", 1 kept" after the skipped files.
std::string summaryLine(const BatchTally& tally, double seconds, bool showKept = false);

// 0 when every file converted in full (skipped ones aside), 1 when any was
// partial and none failed, 2 when any failed.
ExitStatus batchExitStatus(const BatchTally& tally);

}  // namespace vorlanthe
