/*
 * Formats the --json records as single-line JSON objects and writes them to standard output.
 * fileRecordLine and runRecordLine start each object with its "type" member and add every other
 * member through field, which supplies the leading comma, so members come in a fixed order.
 * conversionRecord turns a finished conversion's exit status and RunReport into a FileRecord.
 * writeRecordLine emits a line with its line end in one write.
 */
#include "json_lines/file_record.h"

#include "json_lines/json_text.h"
#include "platform/standard_streams.h"

namespace vorlanthe {

namespace {

// An empty string stands for no value and becomes JSON null, not an empty JSON string.
std::string stringOrNull(const std::string& text) { return text.empty() ? "null" : jsonString(text); }

// Each member begins with a comma, which relies on the object already holding its "type" member.
std::string field(const char* name, const std::string& value) { return std::string(",\"") + name + "\":" + value; }

template <typename Number>
std::string number(Number value) {
    return std::to_string(value);
}

}  // namespace

std::string fileRecordLine(const FileRecord& record) {
    const RunReport& report = record.report;
    // The file's figures count only when the conversion ran and a header was read; otherwise the
    // divisions and shift are null and timing_kept is false.
    const bool read = record.converted && report.headerRead;
    std::string line = "{\"type\":\"file\"";
    line += field("input", jsonString(record.input));
    line += field("output", stringOrNull(record.output));
    line += field("status", jsonString(fileStatusName(record.status)));
    line += field("exit_status", number(exitCode(record.exitStatus)));
    line += field("reason", stringOrNull(record.reason));
    line += field("system_reason", stringOrNull(record.systemReason));
    line += field("bytes_in", number(report.bytesIn));
    // A run that wrote nothing reports 0 bytes out, whatever bytesOut holds.
    line += field("bytes_out", number(report.written ? report.bytesOut : 0));
    line += field("division_before", read ? number(report.divisionBefore) : "null");
    line += field("division_after", read ? number(report.divisionAfter) : "null");
    line += field("timing_kept", read && report.timingKept ? "true" : "false");
    line += field("max_shift_ms", read ? jsonMilliseconds(report.largestShiftMs) : "null");
    line += field("removed", "{\"text\":" + number(report.meta.text) +
                                 ",\"signatures\":" + number(report.meta.signatures) +
                                 ",\"system_exclusive\":" + number(report.meta.systemExclusive) +
                                 ",\"other_meta\":" + number(report.meta.otherMeta) +
                                 ",\"repeated_tempo\":" + number(report.meta.repeatedTempo) +
                                 ",\"silent_channel\":" + number(report.silentChannelEvents) +
                                 ",\"redundant\":" + number(report.redundantEvents) + "}");
    line += field("tracks_removed", number(report.tracksRemoved));
    line += field("warnings", number(record.warnings));
    line += field("seconds", jsonMilliseconds(record.seconds));
    line += field("xxh3_128", report.hashed ? jsonString(hashHex(report.outputHash)) : "null");
    line += "}";
    return line;
}

std::string runRecordLine(const RunRecord& record) {
    std::string line = "{\"type\":\"run\"";
    line += field("files", number(record.files));
    line += field("full", number(record.full));
    line += field("partial", number(record.partial));
    line += field("failed", number(record.failed));
    line += field("skipped", number(record.skipped));
    line += field("kept", number(record.kept));
    line += field("bytes_in", number(record.bytesIn));
    line += field("bytes_out", number(record.bytesOut));
    line += field("seconds", jsonMilliseconds(record.seconds));
    line += field("exit_status", number(exitCode(record.exitStatus)));
    line += "}";
    return line;
}

const char* fileStatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Full: return "full";
        case FileStatus::Partial: return "partial";
        case FileStatus::Failed: return "failed";
        case FileStatus::Skipped: return "skipped";
        case FileStatus::Kept: return "kept";
    }
    // Reached only for a value outside the enumerators, which is reported as failed.
    return "failed";
}

FileRecord conversionRecord(ExitStatus status, const RunReport& report, double seconds) {
    FileRecord record;
    record.converted = true;
    record.exitStatus = status;
    record.report = report;
    record.warnings = report.warnings;
    record.seconds = seconds;
    // Kept comes first: a file kept by --never-larger is recorded as kept whatever its exit
    // status. Otherwise Success is full, Partial is partial, and any other status is failed.
    if (report.kept) {
        record.status = FileStatus::Kept;
    } else if (status == ExitStatus::Success) {
        record.status = FileStatus::Full;
    } else {
        record.status = status == ExitStatus::Partial ? FileStatus::Partial : FileStatus::Failed;
    }
    // For a successful run, including a kept one, the reason fields stay empty and so print as
    // null.
    if (status != ExitStatus::Success) {
        record.reason = report.lastProblem;
        record.systemReason = report.lastReason;
    }
    return record;
}

void writeRecordLine(const std::string& line) {
    // The line end is appended first so that the line and its terminator go out in a single write.
    const std::string text = line + "\n";
    // A reader that has gone ends the process (SIGPIPE) as it would any writer;
    // the outputs themselves never depend on the records.
    writeToStandardOutput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace vorlanthe
