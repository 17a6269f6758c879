#include "convert/convert_stream.h"

#include <cstdint>
#include <vector>

#include "convert/conversion.h"
#include "convert/plot_file.h"
#include "messages/shared_messages.h"
#include "platform/file_input.h"
#include "platform/file_system.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "smf_write/write_messages.h"

namespace vorlanthe {

namespace {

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
    const bool fromStandardInput = inputPath == kStandardInputPath;
    // --never-larger may write the input's own bytes, and --verify and --plot
    // read them again: those of standard input, a pipe or a device, which give
    // their bytes once, are kept.
    std::vector<std::uint8_t> input;
    const bool keepInput = plan.settings.neverLarger || plan.settings.verify || !plotPath.empty();
    const bool givenOnce =
        fromStandardInput || (keepInput && inspectPath(inputPath).kind != PathKind::File);
    bool inputTaken = false;
    const ReadStep read = [&](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
        if (!givenOnce) return readSong(song, inputPath, &bytesRead, options);
        if (inputTaken) {
            bytesRead = input.size();
            return readSongFromBytes(song, input.data(), input.size(), {}, options);
        }
        inputTaken = true;
        std::vector<std::uint8_t>* copy = keepInput ? &input : nullptr;
        return fromStandardInput ? readSongFromStandardInput(song, &bytesRead, options, copy)
                                 : readSong(song, inputPath, &bytesRead, options, copy);
    };
    SongDestination destination;
    destination.write = [](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                           std::uint64_t& bytesWritten) {
        std::vector<std::uint8_t> bytes;
        if (encodeSong(song, bytes, rewrite, encoding) != 0) return -1;
        return sendBytes(bytes.data(), bytes.size(), bytesWritten);
    };
    destination.writeBytes = [](const std::vector<std::uint8_t>& bytes, std::uint64_t& bytesWritten) {
        return sendBytes(bytes.data(), bytes.size(), bytesWritten);
    };
    destination.keepInput = [&](std::uint64_t& bytesWritten) {
        if (givenOnce) return sendBytes(input.data(), input.size(), bytesWritten);
        InputFile file(plan.read.inputFaults);
        if (file.open(inputPath) != InputFile::OpenResult::Opened) {
            writeProblemLine(shared_messages::kOpenFailed, FileSide::Input, file.systemError());
            return -1;
        }
        return sendBytes(file.data(), file.size(), bytesWritten);
    };
    plotInto(destination, plotPath, fromStandardInput ? std::string("standard input") : plotNameOf(inputPath));
    return convertSong(plan, read, destination, report, {}, givenOnce ? ReadAgain::AfterFirst : ReadAgain::Alongside);
}

}  // namespace vorlanthe
