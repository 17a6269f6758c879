#include "convert/conversion.h"

#include <new>

#include "convert/run_passes.h"
#include "platform/console.h"

namespace vorlanthe {

namespace {

const char kConverting[] = "変換中";
const char kDone[] = "done.";
const char kNoOutputName[] = "出力ファイル名を作れない";
const char kOutOfMemory[] = "out of memory: no output written";

ExitStatus writeResult(Song& song, int readResult, const SongDestination& destination, const SongRewrite& rewrite,
                       const Encoding& encoding, RunReport& report) {
    if (!destination.named) {
        writeProblemLine(kNoOutputName, FileSide::Input);
        return ExitStatus::NoOutput;
    }
    // A damaged file left with no Track after the passes (it failed before its
    // first track, or what was read held nothing that plays) is not written:
    // that would replace an earlier good result with an empty file.
    if (readResult != 0 && song.tracks.empty()) return ExitStatus::NoOutput;
    if (destination.write(song, rewrite, encoding, report.bytesOut) != 0) return ExitStatus::NoOutput;
    report.written = true;
    return readResult != 0 ? ExitStatus::Partial : ExitStatus::Success;
}

ExitStatus convert(const RunPlan& plan, const ReadStep& read, const SongDestination& destination, RunReport& report,
                   const PassObserver& afterEach) {
    Song song;
    // Every run's first pass works on absolute times: read as such, they spare a
    // walk over every Event.
    setTimeMode(song, TimeMode::Absolute);
    std::size_t bytesIn = 0;
    const int readResult = read(song, plan.read, bytesIn);
    report.bytesIn = bytesIn;
    writeInfoLine(kConverting);
    const SongRewrite rewrite = runPasses(song, plan, &report, afterEach);
    const ExitStatus status = writeResult(song, readResult, destination, rewrite, plan.encoding, report);
    if (plan.settings.report) printRunReport(report);
    return status;
}

}  // namespace

ExitStatus convertSong(const RunPlan& plan, const ReadStep& read, const SongDestination& destination,
                       RunReport& report, const PassObserver& afterEach) {
    ExitStatus status = ExitStatus::NoOutput;
    try {
        status = convert(plan, read, destination, report, afterEach);
    } catch (const std::bad_alloc&) {
        // Unwinding has given back the Song's memory and removed any temporary file.
        writeProblemLine(kOutOfMemory, FileSide::Input);
        status = ExitStatus::NoOutput;
    }
    writeInfoLine(kDone);
    return status;
}

}  // namespace vorlanthe
