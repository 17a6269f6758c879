#include "convert/convert_stream.h"

#include <cstdint>
#include <vector>

#include "convert/conversion.h"
#include "platform/console.h"
#include "platform/standard_output.h"
#include "smf_write/write_messages.h"

namespace vorlanthe {

ExitStatus convertToStandardOutput(const RunPlan& plan, const std::string& inputPath, RunReport& report) {
    const bool fromStandardInput = inputPath == kStandardInputPath;
    const ReadStep read = [&](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
        return fromStandardInput ? readSongFromStandardInput(song, &bytesRead, options)
                                 : readSong(song, inputPath, &bytesRead, options);
    };
    SongDestination destination;
    destination.write = [](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                           std::uint64_t& bytesWritten) {
        std::vector<std::uint8_t> bytes;
        if (encodeSong(song, bytes, rewrite, encoding) != 0) return -1;
        const int error = writeToStandardOutput(bytes.data(), bytes.size());
        if (error != 0) {
            writeProblemLine(write_messages::kStandardOutputWrite, FileSide::Output, error);
            return -1;
        }
        bytesWritten = bytes.size();
        return 0;
    };
    return convertSong(plan, read, destination, report);
}

}  // namespace vorlanthe
