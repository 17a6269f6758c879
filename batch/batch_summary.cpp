/*
 * Turns each converted file's status and report into counts and byte totals, then, from the
 * finished tally, builds the run's one summary line and picks its exit status.
 */
#include "batch/batch_summary.h"

#include <cstdio>


namespace vorlanthe {

void countConverted(BatchTally& tally, ExitStatus status, const RunReport& report) {
    // A kept file also ends in Success, so it is tested first; otherwise it would be counted in
    // full.
    if (status == ExitStatus::Success && report.kept) {
        ++tally.kept;
    } else if (status == ExitStatus::Success) {
        ++tally.full;
    } else if (status == ExitStatus::Partial) {
        ++tally.partial;
    } else {
        ++tally.failed;
    }
    // Only written outputs add bytes, so the totals compare what went in with what came out.
    if (report.written) {
        tally.bytesIn += report.bytesIn;
        tally.bytesOut += report.bytesOut;
    }
}

std::string summaryLine(const BatchTally& tally, double seconds, bool showKept) {
    std::string line = "batch: " + std::to_string(tally.full) + " in full, " + std::to_string(tally.partial) +
                       " partial, " + std::to_string(tally.failed) + " failed, " + std::to_string(tally.skipped) +
                       " skipped";
    if (showKept) line += ", " + std::to_string(tally.kept) + " kept";
    line += "; " + std::to_string(tally.bytesIn) + " bytes in, " + std::to_string(tally.bytesOut) + " out";
    // With no bytes in, the size change is left out of the line.
    if (tally.bytesIn != 0) line += ", " + sizeChange(tally.bytesIn, tally.bytesOut);
    char time[32];
    std::snprintf(time, sizeof time, "; %.2f s", seconds);
    return line + time;
}

ExitStatus batchExitStatus(const BatchTally& tally) {
    // Failures outrank partials: one failed and three partial give NoOutput; skipped and kept
    // files never change the status.
    if (tally.failed != 0) return ExitStatus::NoOutput;
    if (tally.partial != 0) return ExitStatus::Partial;
    return ExitStatus::Success;
}

}  // namespace vorlanthe
