#pragma once
// The records --json writes to standard output, one JSON object a line: one per
// file, in the order the files were found, then one for the run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/exit_status.h"
#include "convert/run_report.h"

namespace vorlanthe {

enum class FileStatus { Full, Partial, Failed, Skipped, Kept };

struct FileRecord {
    std::string input;
    std::string output;   // the output written, or empty
    FileStatus status = FileStatus::Failed;
    ExitStatus exitStatus = ExitStatus::NoOutput;  // what a single run would exit with
    bool converted = false;  // the conversion ran: the report's figures are its own
    RunReport report;
    std::size_t warnings = 0;  // warning and failure lines
    // For a file failed or partial: the last failure line, and the system's reason.
    std::string reason;
    std::string systemReason;
    double seconds = 0;
};

struct RunRecord {
    std::size_t files = 0;
    std::size_t full = 0;
    std::size_t partial = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t kept = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    double seconds = 0;
    ExitStatus exitStatus = ExitStatus::Success;
};

// "full", "partial", "failed", "skipped", "kept"
const char* fileStatusName(FileStatus status);

// A conversion's record, from its exit status and report (kept by --never-larger,
// else by the exit status; the last problem line as the reason unless in full).
FileRecord conversionRecord(ExitStatus status, const RunReport& report, double seconds);

// The line, without its line end.
std::string fileRecordLine(const FileRecord& record);
std::string runRecordLine(const RunRecord& record);

// The line and a line end to standard output, in one write.
void writeRecordLine(const std::string& line);

}  // namespace vorlanthe
