#pragma once
// What --report tells after a file: sizes, division and timing, and what each
// pass removed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "passes/meta_filter.h"
#include "smf_write/output_hash.h"

namespace vorlanthe {

struct RunReport {
    std::uint64_t bytesIn = 0;
    bool written = false;
    std::uint64_t bytesOut = 0;
    bool headerRead = false;  // the divisions are the file's (else nothing could be read)
    std::uint16_t divisionBefore = 0;
    std::uint16_t divisionAfter = 0;
    bool timingKept = false;  // a time-code or zero division: not rescaled
    double largestShiftMs = 0;
    MetaFilterCounts meta;
    std::uint32_t silentChannelEvents = 0;
    std::uint32_t redundantEvents = 0;
    std::uint32_t tracksRemoved = 0;
    // --never-larger: the input's bytes were written, the converted file being
    // convertedBytes long, no smaller.
    bool kept = false;
    std::uint64_t convertedBytes = 0;
    // --verify: the output was checked and plays as the input, with these many
    // note events and tempo changes.
    bool verified = false;
    std::uint64_t verifiedNotes = 0;
    std::uint64_t verifiedTempoChanges = 0;
    // The warning and failure lines the conversion printed (held back ones too),
    // and the last of them (UTF-8) with the system's reason.
    std::size_t warnings = 0;
    std::string lastProblem;
    std::string lastReason;
    // The output's hash, when the settings asked for it and an output was written.
    bool hashed = false;
    OutputHash outputHash;
};

// "18.5% smaller" or "3.0% larger"; bytesIn is not 0.
std::string sizeChange(std::uint64_t bytesIn, std::uint64_t bytesOut);

// Three console lines beginning "report: ".
void printRunReport(const RunReport& report);

}  // namespace vorlanthe
