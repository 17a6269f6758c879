#include "convert/conversion.h"

#include <new>
#include <optional>

#include "convert/playback_check.h"
#include "convert/run_passes.h"
#include "smf_write/smf_writer.h"
#include "platform/console.h"

namespace vorlanthe {

namespace {

const char kConverting[] = "変換中";
const char kDone[] = "done.";
const char kNoOutputName[] = "出力ファイル名を作れない";
const char kOutOfMemory[] = "out of memory: no output written";
const char kVerifyFailed[] = "verify failed: ";
const char kNotReadBack[] = "the output does not read back without a warning";

// The converted file's bytes, made beforehand; with --never-larger, unless they
// are no fewer than the input's: then the input.
int writeMadeBytes(std::vector<std::uint8_t>& bytes, const SongDestination& destination, RunReport& report,
                   bool neverLarger) {
    if (!neverLarger || bytes.size() < report.bytesIn) return destination.writeBytes(bytes, report.bytesOut);
    report.convertedBytes = bytes.size();
    bytes = {};
    const int kept = destination.keepInput(report.bytesOut);
    report.kept = kept == 0;
    return kept;
}

int writeNeverLarger(Song& song, const SongDestination& destination, const SongRewrite& rewrite,
                     const Encoding& encoding, RunReport& report) {
    std::vector<std::uint8_t> bytes;
    if (encodeSong(song, bytes, rewrite, encoding) != 0) return -1;
    return writeMadeBytes(bytes, destination, report, true);
}

// --verify and --plot: the converted bytes are made in memory and checked against
// the input read again before they are written; a file that does not play the
// same is not written.
int writeChecked(Song& song, InputReplay& replay, const RunPlan& plan, const SongDestination& destination,
                 const SongRewrite& rewrite, RunReport& report, bool neverLarger) {
    // The input's notes are made ready for the check while the output is made;
    // a picture walks every note of both files, and has no use for them.
    const bool drawing = static_cast<bool>(destination.writePlot);
    if (!drawing) replay.expectOutputDivision(report.divisionAfter);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(report.bytesIn);  // most outputs are smaller: no copy as it grows
    if (encodeSong(song, bytes, rewrite, plan.encoding) != 0) return -1;
    song = Song();  // its memory goes to the output read back
    if (plan.alterOutput) plan.alterOutput(bytes);
    const RollTitle title{destination.plotName, report.bytesIn,          bytes.size(),
                          report.divisionBefore, report.divisionAfter, 0};
    const PlaybackCheck check = checkPlayback(replay, plan, bytes, drawing ? &title : nullptr);
    // The picture shows a run whose check failed too: that is when it is wanted.
    if (drawing) destination.writePlot(check.picture);
    if (plan.settings.verify) {
        if (!check.readBack || !check.comparison.same) {
            writeProblemLine(std::string(kVerifyFailed) + (check.readBack ? check.comparison.difference : kNotReadBack),
                             FileSide::Input);
            return -1;
        }
        report.verified = true;
        report.verifiedNotes = check.comparison.notes;
        report.verifiedTempoChanges = check.comparison.tempoChanges;
    }
    return writeMadeBytes(bytes, destination, report, neverLarger);
}

ExitStatus writeResult(Song& song, int readResult, InputReplay* replay, const RunPlan& plan,
                       const SongDestination& destination, const SongRewrite& rewrite, RunReport& report,
                       bool neverLarger) {
    const Encoding& encoding = plan.encoding;
    if (!destination.named) {
        writeProblemLine(kNoOutputName, FileSide::Input);
        return ExitStatus::NoOutput;
    }
    // A damaged file left with no Track after the passes (it failed before its
    // first track, or what was read held nothing that plays) is not written:
    // that would replace an earlier good result with an empty file.
    if (readResult != 0 && song.tracks.empty()) return ExitStatus::NoOutput;
    const int written = replay != nullptr ? writeChecked(song, *replay, plan, destination, rewrite, report, neverLarger)
                        : neverLarger ? writeNeverLarger(song, destination, rewrite, encoding, report)
                                      : destination.write(song, rewrite, encoding, report.bytesOut);
    if (written != 0) return ExitStatus::NoOutput;
    report.written = true;
    return readResult != 0 ? ExitStatus::Partial : ExitStatus::Success;
}

ExitStatus convert(const RunPlan& plan, const ReadStep& read, const SongDestination& destination, RunReport& report,
                   const PassObserver& afterEach, ReadAgain readAgain) {
    // --verify and --plot read the input again while it is read and converted.
    std::optional<InputReplay> replay;
    const bool checking = (plan.settings.verify || destination.writePlot) && destination.writeBytes;
    if (checking && readAgain == ReadAgain::Alongside) replay.emplace(read, plan);
    Song song;
    // Every run's first pass works on absolute times: read as such, they spare a
    // walk over every Event.
    setTimeMode(song, TimeMode::Absolute);
    std::size_t bytesIn = 0;
    const int readResult = read(song, plan.read, bytesIn);
    report.bytesIn = bytesIn;
    writeInfoLine(kConverting);
    if (checking && !replay) replay.emplace(read, plan);
    const SongRewrite rewrite = runPasses(song, plan, &report, afterEach);
    const bool neverLarger = plan.settings.neverLarger && destination.writeBytes && destination.keepInput;
    const ExitStatus status =
        writeResult(song, readResult, replay ? &*replay : nullptr, plan, destination, rewrite, report, neverLarger);
    if (plan.settings.report) printRunReport(report);
    return status;
}

}  // namespace

ExitStatus convertSong(const RunPlan& plan, const ReadStep& read, const SongDestination& destination,
                       RunReport& report, const PassObserver& afterEach, ReadAgain readAgain) {
    ExitStatus status = ExitStatus::NoOutput;
    ProblemTally problems;
    problems.holdRepeats = plan.settings.quiet || plan.settings.json;
    {
        const ProblemTallyScope tally(&problems);
        try {
            status = convert(plan, read, destination, report, afterEach, readAgain);
        } catch (const std::bad_alloc&) {
            // Unwinding has given back the Song's memory and removed any temporary file.
            writeProblemLine(kOutOfMemory, FileSide::Input);
            status = ExitStatus::NoOutput;
        }
        writeHeldProblems(problems);
    }
    report.warnings = problems.lines;
    report.lastProblem = problems.lastLine;
    report.lastReason = problems.lastReason;
    writeInfoLine(kDone);
    return status;
}

}  // namespace vorlanthe
