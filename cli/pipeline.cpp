#include "cli/pipeline.h"

#include <cstdio>
#include <new>

#include "batch/batch_run.h"
#include "cli/output_path.h"
#include "passes/channel_reduction.h"
#include "passes/meta_filter.h"
#include "passes/redundant_events.h"
#include "passes/timing_budget.h"
#include "passes/timing_shift.h"
#include "passes/time_base.h"
#include "passes/track_layout.h"
#include "platform/console.h"
#include "smf_read/smf_reader.h"
#include "smf_write/smf_writer.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

const char kNoPath[] = "midiファイルを指定して！";
const char kUsage[] = "Vorlanthe FilePath(\"*.mid\")";
const char kConverting[] = "変換中";
const char kDone[] = "done.";
const char kNoOutputName[] = "出力ファイル名を作れない";
const char kOutOfMemory[] = "out of memory: no output written";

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
    "Example: vorlanthe -o small -j 2 music\n";

// --help and --version talk to standard output, so they can be paged or piped.
void printToStandardOutput(const std::string& utf8) {
    const std::string bytes = consoleText(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Writes the converted Song; returns the exit status.
int writeResult(Song& song, const std::string& outputPath, int readResult, RunReport& report,
                const TrackRewrites& rewrites, EncodingThreads threads, const GuardedOutput* guarded) {
    // A damaged file left with no Track after the passes (it failed before its
    // first track, or what was read held nothing that plays) is not written:
    // that would replace an earlier good result with an empty file.
    const bool nothingToSalvage = readResult != 0 && song.tracks.empty();
    if (outputPath.empty()) {
        writeProblemLine(kNoOutputName, FileSide::Input);
        return kExitNoOutput;
    }
    if (nothingToSalvage) return kExitNoOutput;
    if (writeSong(song, outputPath, &report.bytesOut, rewrites, threads, guarded) != 0) return kExitNoOutput;
    report.written = true;
    return readResult != 0 ? kExitPartial : kExitSuccess;
}

// Reads, converts and writes the file; returns the exit status.
int convertFile(const RunSettings& settings, const std::string& inputPath, const std::string& outputPath,
                RunReport& report, OutputGuard* guard) {
    Song song;
    // Every run's first pass works on absolute times: read as such, they spare a
    // walk over every Event.
    setTimeMode(song, TimeMode::Absolute);
    // A default run splits a format 0 file by channel: done as it is read, that
    // is one copy of every Event less.
    ReadOptions readOptions;
    readOptions.splitFormat0ByChannel = settings.formatOption == kNoFormatAsked;
    // A second core reads a large file while the first decodes it; a batch keeps
    // the cores busy with files of its own.
    readOptions.readInBackground = !settings.batch;
    std::size_t bytesIn = 0;
    const int readResult = readSong(song, inputPath, &bytesIn, readOptions);
    report.bytesIn = bytesIn;
    writeInfoLine(kConverting);
    // The time base rides along the writer's walk: one walk over every Event less.
    TrackRewrites rewrites;
    runPasses(song, settings, {}, &report, &rewrites);
    // A second core encodes half a large Song, unless a batch keeps the cores busy
    // with several files at once.
    const EncodingThreads threads =
        settings.batch && settings.jobs != 1 ? EncodingThreads::One : EncodingThreads::UpToTwo;
    const GuardedOutput guarded{guard, inputPath};
    const int status =
        writeResult(song, outputPath, readResult, report, rewrites, threads, guard != nullptr ? &guarded : nullptr);
    if (settings.report) printRunReport(report);
    return status;
}

int usageWithoutPath() {
    writeInfoLine(kBanner);
    writeConsoleLine(kNoPath);
    writeConsoleLine(kUsage);
    return kExitUsage;
}

// The banner and the one file; returns the exit status.
int convertWithProgress(const RunSettings& settings) {
    writeInfoLine(kBanner);
    std::string outputPath;
    if (!makeOutputPath(settings.inputPath, outputPath)) outputPath.clear();
    // Quiet lines about the file name it, as the trace that tells which file it is is not shown.
    FileContext context{settings.inputPath, outputPath, {}};
    const FileContextScope scope(settings.quiet ? &context : nullptr);
    RunReport report;
    return convertOneFile(settings, settings.inputPath, outputPath, report);
}

}  // namespace

int convertOneFile(const RunSettings& settings, const std::string& inputPath, const std::string& outputPath,
                   RunReport& report, OutputGuard* guard) {
    int status = kExitNoOutput;
    try {
        status = convertFile(settings, inputPath, outputPath, report, guard);
    } catch (const std::bad_alloc&) {
        // Unwinding has given back the Song's memory and removed any temporary file.
        writeProblemLine(kOutOfMemory, FileSide::Input);
        status = kExitNoOutput;
    }
    writeInfoLine(kDone);
    return status;
}

void runPasses(Song& song, const RunSettings& settings, const PassObserver& afterEach, RunReport* report,
               TrackRewrites* asWritten) {
    RunReport unused;
    RunReport& counts = report != nullptr ? *report : unused;
    const auto done = [&afterEach](const char* pass) {
        if (afterEach) afterEach(pass);
    };
    if (settings.formatOption != kNoFormatAsked) {
        convertFormat(song, settings.formatOption);
    } else if (song.format == 0) {
        convertFormat(song, 1);
    }
    done("convertFormat");
    ChannelUse channelUse;  // gathered in the meta filter's walk
    counts.meta = filterMeta(song, settings.metaFlags, &channelUse);
    done("filterMeta");
    counts.silentChannelEvents = pruneSilentChannels(song, channelUse);
    done("pruneSilentChannels");
    // A timing budget chooses the division, and the rescale is exact. It is chosen
    // first: redundant events are judged in the order the output plays them.
    const bool budgeted = settings.maxShiftMs >= 0;
    const Rescaling rescaling = budgeted ? Rescaling::Exact : Rescaling::Double;
    std::uint16_t division = settings.targetDivision;
    if (budgeted) {
        division = smallestDivisionWithin(song, settings.maxShiftMs);
        done("smallestDivisionWithin");
    }
    if (settings.dropRedundant) {
        counts.redundantEvents = dropRedundantEvents(song, OutputTicks::of(song, division, rescaling));
        done("dropRedundantEvents");
    }
    counts.tracksRemoved = pruneEmptyTracks(song);
    done("pruneEmptyTracks");
    counts.divisionBefore = song.division;
    counts.timingKept = !midi::countsTicks(song.division);
    if (settings.report) counts.largestShiftMs = largestShiftMs(song, division, rescaling);
    // Note-offs become note-ons of velocity 0 in the time base's own walk: the
    // timing is read from tempo events only, so nothing before it sees them change.
    // (A lambda, not the function's address, so that the walk inlines it.)
    const auto noteOffs = [](EventNode& event) { noteOffAsNoteOn(event); };
    if (budgeted) {
        rescaleTimeBaseExactly(song, division, noteOffs);
    } else if (asWritten != nullptr && midi::countsTicks(song.division)) {
        *asWritten = rescaleAsWritten(song, division, noteOffs);
    } else {
        rescaleTimeBase(song, division, noteOffs);
    }
    counts.divisionAfter = song.division;
    done("rescaleTimeBase");
}

int runVorlanthe(const std::vector<std::string>& arguments) {
    const RunSettings settings = readArguments(arguments);
    if (settings.request == RunSettings::Request::Help) {
        printToStandardOutput(std::string(kBanner) + "\n" + kNoPath + "\n" + kUsage + "\n" + kOptionsHelp);
        return kExitSuccess;
    }
    if (settings.request == RunSettings::Request::Version) {
        printToStandardOutput(std::string(kBanner) + "\n");
        return kExitSuccess;
    }
    if (settings.request == RunSettings::Request::UsageError) {
        writeConsoleLine(kBanner);
        writeConsoleLine(settings.usageError);
        return kExitUsage;
    }

    setQuietConsole(settings.quiet);
    int status = kExitUsage;
    if (!settings.hasInputPath) {
        status = usageWithoutPath();
    } else if (settings.batch) {
        status = runBatch(settings);
    } else {
        status = convertWithProgress(settings);
    }
    setQuietConsole(false);
    return status;
}


}  // namespace vorlanthe
