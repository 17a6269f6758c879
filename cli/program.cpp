/*
 * Turns the argument vector into one run and its exit status. runVorlanthe reads the settings once
 * and answers Help, Version and UsageError before anything else. It refuses a single
 * standard-output run when standard output is a terminal, then turns the quiet console on for the
 * conversion and off again afterwards. The conversion is a batch, one file written beside its
 * input, or one file sent to standard output. The single-file helpers print the banner, name the
 * file in quiet lines through a FileContextScope, and give the converter planRun(settings,
 * RunShape::SingleFile); with --json the file-beside-input path also writes a file record and a
 * run record.
 */
#include "cli/program.h"

#include <chrono>
#include <cstdio>

#include "batch/batch_run.h"
#include "cli/options.h"
#include "convert/convert_file.h"
#include "convert/convert_stream.h"
#include "convert/output_path.h"
#include "json_lines/file_record.h"
#include "messages/shared_messages.h"
#include "platform/console.h"
#include "platform/standard_streams.h"

namespace vorlanthe {

namespace {

const char kNoPath[] = "midiファイルを指定して！";
const char kUsage[] = "Vorlanthe FilePath(\"*.mid\")";
const char kNotToTerminal[] = "not written to a terminal: send standard output to a file or a pipe";
using shared_messages::kBanner;

// Printed by --help after the banner, kNoPath and kUsage. Every line ends in its own newline, so
// the whole help goes out in one write with no separator added after it.
const char kOptionsHelp[] =
    "  /F<n>  track layout: 0 merges all tracks into one, 1 splits by channel\n"
    "         (default: a format 0 file is split, others keep their layout)\n"
    "  /M<n>  meta and system-exclusive events to drop, a sum of flags (default 3):\n"
    "         1 text events and further track names, 2 time and key signatures,\n"
    "         4 sequencer-specific and system-exclusive events, 8 all other meta events;\n"
    "         0 drops nothing\n"
    "  /T<n>  new time base in ticks per quarter note, 1 to 32767 (default 24)\n"
    "  --drop-redundant  also remove channel events that change nothing: a program,\n"
    "         controller, pitch bend or pressure set to the value it holds, and a\n"
    "         note-off for a key that is not sounding\n"
    "  --report  after the file, three lines: bytes in and out, division before and\n"
    "         after with the largest timing shift in milliseconds, and what was removed\n"
    "  --max-shift MS  instead of /T, the smallest time base at which no event plays\n"
    "         more than MS milliseconds from where it played (0: exactly where)\n"
    "  -q, --quiet  no banner, trace, text events or progress: only warnings, failures\n"
    "         (each followed by the file and the reason), what --report asks for and\n"
    "         a batch's summary\n"
    "  -b, --batch  convert every path, not only the last; a folder means every\n"
    "         .mid, .midi, .kar and .smf file below it (links to folders not followed;\n"
    "         without -o, X_.ext beside X.ext is left out: it is an earlier output)\n"
    "  -o, --out-dir DIR  a batch written into DIR under the inputs' own names,\n"
    "         mirroring a folder's tree; DIR is made when missing (implies --batch)\n"
    "  -j, --jobs N  with --batch: convert N files at once (0: one per processor)\n"
    "  -c, --stdout  write the output to standard output instead of X_.ext (the\n"
    "         path - reads standard input and writes standard output)\n"
    "  --files-from FILE  also convert every path listed in FILE, one per line\n"
    "         (- reads standard input; implies --batch); with -o a listed path keeps\n"
    "         its folders below DIR\n"
    "  -0, --null  the list's paths end in NUL bytes (find -print0)\n"
    "  --shard K/N  only shard K of N of the files, for N machines sharing one\n"
    "         collection (implies --batch)\n"
    "  --never-larger  when the converted file would not be smaller than the input,\n"
    "         write the input's own bytes as the output (kept)\n"
    "  --skip-existing  skip a file whose output stands and is not older than it,\n"
    "         so that the same command goes on with a stopped run (implies --batch)\n"
    "  --json  one JSON object a line on standard output for each file (status,\n"
    "         sizes, division, shift, removals, warnings, XXH3-128 of the output),\n"
    "         then one for the run; repeated warnings held back as with -q\n"
    "  --verify  before writing, read the output back and check that it plays as the\n"
    "         input: per channel the same notes and velocities, the same programs,\n"
    "         controllers and pitch bend at each note, the same tempo changes, each\n"
    "         at the tick the time base gives it (with --max-shift: within MS ms);\n"
    "         if not, \"verify failed:\" and the first difference, and nothing written\n"
    "  --plot FILE  draw the input's and the output's notes over time as SVG, the\n"
    "         moved ones marked, with the tempo map; in a batch FILE is a folder\n"
    "         that gets one picture a file (DIR/sub/song.mid.svg)\n"
    "  -h, --help     show this help (on Windows also /?)\n"
    "  --version      show the version\n"
    "The result is written next to the input: song.mid becomes song_.mid.\n"
    "With several paths only the last one is read.\n"
    "Exit status: 0 converted in full; 1 the input was damaged, what could be read\n"
    "was written; 2 nothing was written (an earlier output is left as it was);\n"
    "255 no input path was given.\n"
    "A batch: 0 every file in full; 1 some partial, none failed; 2 some failed or no\n"
    "MIDI file found; 130 or 143 stopped by an interrupt. No output ever replaces an\n"
    "input of the batch or another of its outputs.\n"
    "Example: vorlanthe -o small -j 2 music\n"
    "Example: vorlanthe -q - < song.mid > small.mid\n"
    "Example: vorlanthe --verify --plot song.svg song.mid\n";

// --help and --version talk to standard output, so they can be paged or piped.
void printToStandardOutput(const std::string& utf8) {
    // The UTF-8 text passes through consoleText before the raw write, and the flush makes it
    // appear before the status is returned.
    const std::string bytes = consoleText(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Reached only after setQuietConsole, so the banner goes through writeInfoLine like every run's
// banner, while the two usage lines use writeConsoleLine.
ExitStatus usageWithoutPath() {
    writeInfoLine(kBanner);
    writeConsoleLine(kNoPath);
    writeConsoleLine(kUsage);
    return ExitStatus::Usage;
}

// --json after a single run: the file's record and the run's.
void writeSingleRunRecords(const std::string& inputPath, const std::string& outputPath, ExitStatus status,
                           const RunReport& report, std::chrono::steady_clock::time_point started) {
    // Measured from the moment taken before the banner and the output path, so the time covers the
    // whole single run, not only the conversion.
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    FileRecord file = conversionRecord(status, report, seconds.count());
    file.input = inputPath;
    // The record names an output only when one was written; a failed run leaves output unset.
    if (report.written) file.output = outputPath;
    writeRecordLine(fileRecordLine(file));
    RunRecord run;
    run.files = 1;
    // Exactly one of the four counters becomes 1: any status other than Full, Partial or Kept
    // counts as failed.
    switch (file.status) {
        case FileStatus::Full: run.full = 1; break;
        case FileStatus::Partial: run.partial = 1; break;
        case FileStatus::Kept: run.kept = 1; break;
        default: run.failed = 1; break;
    }
    // Sizes count only for a written file, so a failed run reports 0 bytes in and 0 out even when
    // bytes were read.
    run.bytesIn = report.written ? report.bytesIn : 0;
    run.bytesOut = report.written ? report.bytesOut : 0;
    run.seconds = file.seconds;
    // The run record's status is the single file's own status.
    run.exitStatus = status;
    writeRecordLine(runRecordLine(run));
}

// The banner and the one file; with --json its record and the run's.
ExitStatus convertWithProgress(const RunSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    writeInfoLine(kBanner);
    std::string outputPath;
    // A name that cannot be made is passed on empty rather than half built.
    if (!makeOutputPath(settings.inputPath, outputPath)) outputPath.clear();
    // Quiet lines about the file name it, as the trace that tells which file it is is not shown.
    FileContext context{settings.inputPath, outputPath, {}};
    // Only a quiet run installs the context, as only then is the trace that tells which file it is
    // hidden; the scope ends when the function returns.
    const FileContextScope scope(settings.quiet ? &context : nullptr);
    RunReport report;
    // planRun shapes the settings for one file; the plot path, when set, is passed on so the
    // picture is drawn for this file.
    const ExitStatus status =
        convertFile(planRun(settings, RunShape::SingleFile), settings.inputPath, outputPath, report, nullptr,
                    settings.plotPath);
    if (settings.json) writeSingleRunRecords(settings.inputPath, outputPath, status, report, started);
    return status;
}

// The banner and the one file, its output to standard output.
ExitStatus convertToStandardOutputWithProgress(const RunSettings& settings) {
    writeInfoLine(kBanner);
    // The path kStandardInputPath stands for standard input, so quiet lines say "standard input"
    // instead of repeating it.
    const std::string inputName = settings.inputPath == kStandardInputPath ? "standard input" : settings.inputPath;
    FileContext context{inputName, "standard output", {}};
    const FileContextScope scope(settings.quiet ? &context : nullptr);
    RunReport report;
    return convertToStandardOutput(planRun(settings, RunShape::SingleFile), settings.inputPath, report,
                                   settings.plotPath);
}

}  // namespace

ExitStatus runVorlanthe(const std::vector<std::string>& arguments) {
    const RunSettings settings = readArguments(arguments);
    // The three requests are answered before setQuietConsole is called, so help, version and usage
    // errors are never hidden by -q.
    if (settings.request == RunSettings::Request::Help) {
        printToStandardOutput(std::string(kBanner) + "\n" + kNoPath + "\n" + kUsage + "\n" + kOptionsHelp);
        return ExitStatus::Success;
    }
    if (settings.request == RunSettings::Request::Version) {
        printToStandardOutput(std::string(kBanner) + "\n");
        return ExitStatus::Success;
    }
    if (settings.request == RunSettings::Request::UsageError) {
        writeConsoleLine(kBanner);
        writeConsoleLine(settings.usageError);
        return ExitStatus::Usage;
    }

    // Checked before setQuietConsole and before any input is read, so a refused run leaves
    // standard input untouched. A batch is excluded here; it reaches runBatch with
    // toStandardOutput still set.
    if (settings.hasInputPath && !settings.batch && settings.toStandardOutput && standardOutputIsTerminal()) {
        // A MIDI file's bytes on a terminal are no use, and may upset it.
        writeConsoleLine(kBanner);
        writeConsoleLine(kNotToTerminal);
        return ExitStatus::Usage;
    }

    setQuietConsole(settings.quiet);
    ExitStatus status = ExitStatus::Usage;
    // A run with only --files-from and no path still goes on, as --files-from implies --batch.
    if (!settings.hasInputPath && !settings.hasFilesFrom) {
        status = usageWithoutPath();
    } else if (settings.batch) {
        status = runBatch(settings);
    } else if (settings.toStandardOutput) {
        status = convertToStandardOutputWithProgress(settings);
    } else {
        status = convertWithProgress(settings);
    }
    // Reset after every branch, so whatever the console writes after this run is no longer quiet.
    setQuietConsole(false);
    return status;
}

}  // namespace vorlanthe
