/*
 * Converts one input file into one output file. It fills a SongDestination with writers bound to
 * outputPath and hands it to convertSong with the input's read step. Every writer goes through
 * writeSong or writeFileBytes. Each passes the batch's guard (only when there is one) and the
 * plan's fault settings. With hashOutput set, the output's hash is recorded in the report.
 */
#include "convert/convert_file.h"

#include "convert/input_reading.h"
#include "convert/plot_file.h"
#include "platform/console.h"

namespace vorlanthe {

namespace {

// Shared by writeBytes and keepInput: only after a successful write does it set bytesWritten and,
// with hashOutput, the report's hash; on failure it returns -1 and leaves both untouched.
int writeBytesOut(const RunPlan& plan, const std::string& outputPath, const std::uint8_t* data, std::size_t size,
                  OutputGuard* guard, const GuardedOutput& guarded, RunReport& report, std::uint64_t& bytesWritten) {
    if (writeFileBytes(outputPath, data, size, guard != nullptr ? &guarded : nullptr, plan.outputFaults) != 0) return -1;
    bytesWritten = size;
    if (plan.settings.hashOutput) {
        report.outputHash = hashBytes(data, size);
        report.hashed = true;
    }
    return 0;
}

}  // namespace

ExitStatus convertFile(const RunPlan& plan, const std::string& inputPath, const std::string& outputPath,
                       RunReport& report, OutputGuard* guard, const std::string& plotPath) {
    // --verify and --plot read the input again, --never-larger may write it as it is.
    const bool readsAgain = plan.settings.verify || !plotPath.empty() || plan.settings.neverLarger;
    std::vector<std::uint8_t> kept;
    // kept must outlive reading, because the read step holds a reference to it; both live until
    // convertSong returns.
    const InputReading reading = readingOf(inputPath, false, readsAgain, kept);
    // Handed to the writers only when guard is not null; it pairs the guard with the input path.
    const GuardedOutput guarded{guard, inputPath};
    SongDestination destination;
    destination.named = !outputPath.empty();
    destination.write = [&](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                            std::uint64_t& bytesWritten) {
        OutputHash* hash = plan.settings.hashOutput ? &report.outputHash : nullptr;
        const int written = writeSong(song, outputPath, &bytesWritten, rewrite, encoding,
                                      guard != nullptr ? &guarded : nullptr, plan.outputFaults, hash);
        // writeSong fills outputHash as it writes; hashed is true only when that write also
        // succeeded, so a failed write leaves it false.
        report.hashed = written == 0 && hash != nullptr;
        return written;
    };
    destination.writeBytes = [&](const std::vector<std::uint8_t>& bytes, std::uint64_t& bytesWritten) {
        return writeBytesOut(plan, outputPath, bytes.data(), bytes.size(), guard, guarded, report, bytesWritten);
    };
    destination.keepInput = [&](std::uint64_t& bytesWritten) {
        // Writes the kept bytes when the input gave its bytes once; otherwise it opens the input
        // file again.
        return writeInputAsItIs(reading, inputPath, kept, plan.read.inputFaults,
                                [&](const std::uint8_t* data, std::size_t size) {
                                    return writeBytesOut(plan, outputPath, data, size, guard, guarded, report,
                                                         bytesWritten);
                                });
    };
    plotInto(destination, plotPath, plotNameOf(inputPath));
    // readAgain() lets a regular file be read again alongside the first reading, and a source that
    // gives its bytes once only after it.
    return convertSong(plan, reading.read, destination, report, {}, reading.readAgain());
}

}  // namespace vorlanthe
