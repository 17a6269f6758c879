#include "smf_read/smf_reader.h"

#include <cstring>

#include "platform/console.h"
#include "platform/file_input.h"
#include "platform/locale.h"
#include "smf_read/byte_cursor.h"
#include "smf_read/read_messages.h"
#include "smf_read/track_decoder.h"

namespace vorlanthe {

namespace {

constexpr std::uint32_t kMinHeaderLength = 6;
constexpr std::uint32_t kMaxHeaderLength = 4096;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    // The file is big-endian; swap where the host is not.
    const std::uint16_t probe = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    if (first == 1) swapBytes32(word);
    return word;
}

std::uint16_t bigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

int readTrackChunks(ByteCursor& in, Song& song, std::uint16_t trackCount, ChannelSplit* split) {
    namespace msg = read_messages;
    std::uint8_t chunkHeader[8];
    for (std::uint16_t i = 0; i < trackCount; ++i) {
        writeInfoPiece("; Track " + std::to_string(i) + "\t");
        if (!readBytes(in, chunkHeader, 8)) {
            writeProblemLine(msg::kTrackHeaderRead, FileSide::Input);
            return -1;
        }
        if (std::memcmp(chunkHeader, "MTrk", 4) != 0) {
            writeProblemLine(msg::kNotMtrk, FileSide::Input);
            return -1;
        }
        const std::uint32_t chunkLength = bigEndian32(chunkHeader + 4);
        writeInfoLine("Track Data Size " + std::to_string(chunkLength) + " byte.");
        if (readTrackEvents(in, song, chunkLength, split) != 0) return -1;
    }
    return 0;
}

}  // namespace

int readSongFromBytes(Song& song, const std::uint8_t* data, std::size_t size, const ReleaseConsumed& release,
                      const ReadOptions& options) {
    namespace msg = read_messages;
    ByteCursor in = makeCursor(data, size);
    if (release) {
        in.release = release;
        in.nextRelease = kReleaseStep;
    }
    std::uint8_t chunkHeader[8];
    if (!readBytes(in, chunkHeader, 8)) {
        writeProblemLine(msg::kFileHeaderRead, FileSide::Input);
        return -1;
    }
    if (std::memcmp(chunkHeader, "MThd", 4) != 0) {
        writeProblemLine(msg::kNotMthd, FileSide::Input);
        return -1;
    }
    const std::uint32_t headerLength = bigEndian32(chunkHeader + 4);
    writeInfoLine("; Main Header Size " + std::to_string(headerLength) + " byte.");
    if (headerLength < kMinHeaderLength || headerLength > kMaxHeaderLength) {
        writeProblemLine(msg::kHeaderSizeBefore + std::to_string(headerLength) + msg::kHeaderSizeAfter, FileSide::Input);
        return -1;
    }
    std::uint8_t header[6];
    if (!readBytes(in, header, 6)) {
        writeProblemLine(msg::kMainHeaderRead, FileSide::Input);
        return -1;
    }
    const std::uint16_t format = bigEndian16(header);
    const std::uint16_t trackCount = bigEndian16(header + 2);
    const std::uint16_t division = bigEndian16(header + 4);
    writeInfoLine("; midi format " + std::to_string(format) + "\n; track count " + std::to_string(trackCount) +
                     "\n; Time base   " + std::to_string(division));
    song.format = format;
    song.division = division;
    if (!seekFromStart(in, 8 + static_cast<std::size_t>(headerLength))) {
        writeProblemLine(msg::kAfterHeaderCut, FileSide::Input);
        return -1;
    }

    // Payloads are copied out of the file; room for them all is reserved up front
    // (untouched memory costs nothing) so the arena never moves while it fills.
    reservePayloadBytes(song, size);

    if (!options.splitFormat0ByChannel || format != 0) return readTrackChunks(in, song, trackCount, nullptr);
    ChannelSplit split;
    startChannelSplit(song, split);
    const int result = readTrackChunks(in, song, trackCount, &split);
    finishChannelSplit(song, split);  // what was read before a failure too
    return result;
}

int readSong(Song& song, const std::string& path, std::size_t* bytesRead, const ReadOptions& options) {
    if (bytesRead != nullptr) *bytesRead = 0;
    useJapaneseLocale();
    InputFile file;
    switch (file.open(path)) {
        case InputFile::OpenResult::Opened: break;
        case InputFile::OpenResult::Failed:
            writeProblemLine(read_messages::kOpenFailed, FileSide::Input, file.systemError());
            return -1;
        case InputFile::OpenResult::TooLong: writeProblemLine(read_messages::kStreamTooLong, FileSide::Input); return -1;
    }
    if (bytesRead != nullptr) *bytesRead = file.size();
    // A large file's bytes go back to the system as they are read: at the end of
    // reading, most of the memory the run holds is the Song's.
    return readSongFromBytes(song, file.data(), file.size(),
                             [&file](std::size_t offset) { file.releaseBefore(offset); }, options);
}

}  // namespace vorlanthe
