/*
 * Builds the console lines --report prints for one file. printRunReport writes a size line, a
 * timing line and a removed-events line in that order, then one more line each when the input was
 * kept or the output verified. Each line is a std::string with the "report: " prefix, with numbers
 * from std::to_string and decimals from snprintf at a fixed precision.
 */
#include "convert/run_report.h"

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace vorlanthe {

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    // snprintf stops at 63 characters plus the terminator, so an oversized value is cut short
    // instead of overrunning text.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string sizeLine(const RunReport& report) {
    std::string line = "report: " + std::to_string(report.bytesIn) + " bytes in, ";
    if (!report.written) return line + "no output";
    line += std::to_string(report.bytesOut) + " out";
    // An empty input gets no percentage, since sizeChange divides by bytesIn.
    if (report.bytesIn == 0) return line;
    return line + ", " + sizeChange(report.bytesIn, report.bytesOut);
}

std::string timingLine(const RunReport& report) {
    // A kept division was not rescaled, so there is no after value or shift to show.
    if (report.timingKept) {
        return "report: division " + std::to_string(report.divisionBefore) +
               " kept (time code or zero): timing unchanged";
    }
    return "report: division " + std::to_string(report.divisionBefore) + " -> " +
           std::to_string(report.divisionAfter) + ", largest shift " + formatted("%.3f", report.largestShiftMs) +
           " ms";
}

std::string removedLine(const RunReport& report) {
    const MetaFilterCounts& meta = report.meta;
    return "report: removed " + std::to_string(meta.text) + " text, " + std::to_string(meta.signatures) +
           " signature, " + std::to_string(meta.systemExclusive) + " system-exclusive, " +
           std::to_string(meta.otherMeta) + " other meta, " + std::to_string(meta.repeatedTempo) +
           " repeated tempo, " + std::to_string(report.silentChannelEvents) + " silent-channel, " +
           std::to_string(report.redundantEvents) + " redundant events; " + std::to_string(report.tracksRemoved) +
           " tracks";
}

}  // namespace

std::string sizeChange(std::uint64_t bytesIn, std::uint64_t bytesOut) {
    // bytesIn 200 and bytesOut 163 give 18.5, shown as "18.5% smaller"; bytesOut 206 gives -3.0,
    // shown as "3.0% larger".
    const double change = 100.0 * (static_cast<double>(bytesIn) - static_cast<double>(bytesOut)) /
                          static_cast<double>(bytesIn);
    return formatted("%.1f", change >= 0 ? change : -change) + (change >= 0 ? "% smaller" : "% larger");
}

void printRunReport(const RunReport& report) {
    writeConsoleLine(sizeLine(report));
    writeConsoleLine(timingLine(report));
    writeConsoleLine(removedLine(report));
    if (report.kept) {
        writeConsoleLine("report: kept the input: converted, it was " + std::to_string(report.convertedBytes) +
                         " bytes, no smaller");
    }
    if (report.verified) {
        writeConsoleLine("report: verified: " + std::to_string(report.verifiedNotes) + " note events and " +
                         std::to_string(report.verifiedTempoChanges) + " tempo changes play as in the input");
    }
}

}  // namespace vorlanthe
