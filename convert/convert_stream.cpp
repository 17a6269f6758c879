/*
 * Converts one input, named by path or given as "-" for standard input, and sends the result to
 * standard output. Every writer in the destination ends in sendBytes. So the encoded song, bytes
 * made beforehand or the input's own bytes each reach standard output in a single write, made only
 * once the bytes exist. A failed write prints a problem against the output side and returns -1.
 */
#include "convert/convert_stream.h"

#include <cstdint>
#include <vector>

#include "convert/conversion.h"
#include "convert/input_reading.h"
#include "convert/plot_file.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "smf_write/write_messages.h"

namespace vorlanthe {

namespace {

// bytesWritten is set only when the write succeeded.
int sendBytes(const std::uint8_t* data, std::size_t size, std::uint64_t& bytesWritten) {
    const int error = writeToStandardOutput(data, size);
    if (error != 0) {
        writeProblemLine(write_messages::kStandardOutputWrite, FileSide::Output, error);
        return -1;
    }
    bytesWritten = size;
    return 0;
}

}  // namespace

ExitStatus convertToStandardOutput(const RunPlan& plan, const std::string& inputPath, RunReport& report,
                                   const std::string& plotPath) {
    // Only the exact path "-" means standard input; any other string is read as a file.
    const bool fromStandardInput = inputPath == kStandardInputPath;
    // --never-larger may write the input's own bytes, and --verify and --plot
    // read them again.
    std::vector<std::uint8_t> input;
    // input receives the bytes of a source that gives them once; the read step refers to it, so it
    // must live until convertSong returns.
    const bool keepInput = plan.settings.neverLarger || plan.settings.verify || !plotPath.empty();
    const InputReading reading = readingOf(inputPath, fromStandardInput, keepInput, input);
    SongDestination destination;
    destination.write = [](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                           std::uint64_t& bytesWritten) {
        std::vector<std::uint8_t> bytes;
        // The song is encoded whole before anything is sent, so an encoding failure writes nothing
        // to standard output.
        if (encodeSong(song, bytes, rewrite, encoding) != 0) return -1;
        return sendBytes(bytes.data(), bytes.size(), bytesWritten);
    };
    destination.writeBytes = [](const std::vector<std::uint8_t>& bytes, std::uint64_t& bytesWritten) {
        return sendBytes(bytes.data(), bytes.size(), bytesWritten);
    };
    destination.keepInput = [&](std::uint64_t& bytesWritten) {
        return writeInputAsItIs(reading, inputPath, input, plan.read.inputFaults,
                                [&](const std::uint8_t* data, std::size_t size) {
                                    return sendBytes(data, size, bytesWritten);
                                });
    };
    // Standard input has no file name, so its picture is titled "standard input".
    plotInto(destination, plotPath, fromStandardInput ? std::string("standard input") : plotNameOf(inputPath));
    return convertSong(plan, reading.read, destination, report, {}, reading.readAgain());
}

}  // namespace vorlanthe
