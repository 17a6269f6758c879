/*
 * Builds the read step a run uses and, for --never-larger, hands back the input's own bytes. A
 * regular file, or any input that need not be kept, is read by path on every call. For standard
 * input, or a kept input that is not a regular file, the source is read only once. Its bytes are
 * captured into kept, and every later call reads from those.
 */
#include "convert/input_reading.h"

#include <memory>

#include "messages/shared_messages.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "smf_read/smf_reader.h"

namespace vorlanthe {

InputReading readingOf(const std::string& path, bool fromStandardInput, bool keep, std::vector<std::uint8_t>& kept) {
    InputReading reading;
    // Standard input always counts as given once; a path counts only when its bytes must be kept
    // and it is not a regular file.
    reading.givenOnce = fromStandardInput || (keep && inspectPath(path).kind != PathKind::File);
    if (!reading.givenOnce) {
        reading.read = [path](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
            return readSong(song, path, &bytesRead, options);
        };
        return reading;
    }
    // Shared by the copies of the step: --verify's second reading takes one.
    auto taken = std::make_shared<bool>(false);
    reading.read = [path, fromStandardInput, keep, &kept, taken](Song& song, const ReadOptions& options,
                                                                 std::size_t& bytesRead) {
        // Every call after the first reads kept, so it must not start before the first reading has
        // ended and filled it; readAgain() returns AfterFirst for this case.
        if (*taken) {
            bytesRead = kept.size();
            return readSongFromBytes(song, kept.data(), kept.size(), {}, options);
        }
        *taken = true;
        std::vector<std::uint8_t>* copy = keep ? &kept : nullptr;
        return fromStandardInput ? readSongFromStandardInput(song, &bytesRead, options, copy)
                                 : readSong(song, path, &bytesRead, options, copy);
    };
    return reading;
}

int writeInputAsItIs(const InputReading& reading, const std::string& path, const std::vector<std::uint8_t>& kept,
                     const InputFaults& faults, const std::function<int(const std::uint8_t*, std::size_t)>& write) {
    // kept holds the input only when it was given once; otherwise the file is opened again.
    if (reading.givenOnce) return write(kept.data(), kept.size());
    InputFile input(faults);
    if (input.open(path) != InputFile::OpenResult::Opened) {
        writeProblemLine(shared_messages::kOpenFailed, FileSide::Input, input.systemError());
        return -1;
    }
    return write(input.data(), input.size());
}

}  // namespace vorlanthe
