#include "smf_read/smf_reader.h"

#include <cerrno>
#include <cstring>
#include <string>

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

// Reads a chunk's 8-byte header, which must name the chunk id; its length in
// length. On failure prints cutLine (header cut short) or wrongIdLine.
bool readChunkHeader(ByteCursor& in, const char* id, const char* cutLine, const char* wrongIdLine,
                     std::uint32_t& length) {
    std::uint8_t chunkHeader[8];
    if (!readBytes(in, chunkHeader, 8)) {
        writeProblemLine(cutLine, FileSide::Input);
        return false;
    }
    if (std::memcmp(chunkHeader, id, 4) != 0) {
        writeProblemLine(wrongIdLine, FileSide::Input);
        return false;
    }
    length = bigEndian32(chunkHeader + 4);
    return true;
}

int readTrackChunks(ByteCursor& in, Song& song, std::uint16_t trackCount, ChannelSplit* split, bool channelRuns) {
    namespace msg = read_messages;
    for (std::uint16_t i = 0; i < trackCount; ++i) {
        writeInfoPiece("; Track " + std::to_string(i) + "\t");
        std::uint32_t chunkLength = 0;
        if (!readChunkHeader(in, "MTrk", msg::kTrackHeaderRead, msg::kNotMtrk, chunkLength)) return -1;
        writeInfoLine("Track Data Size " + std::to_string(chunkLength) + " byte.");
        if (readTrackEvents(in, song, chunkLength, split, channelRuns) != 0) return -1;
    }
    return 0;
}

// Reads the Song from the cursor; size is the whole input's, whether or not all
// of it is in yet.
int readSongFromCursor(Song& song, ByteCursor& in, std::size_t size, const ReadOptions& options) {
    namespace msg = read_messages;
    std::uint32_t headerLength = 0;
    if (!readChunkHeader(in, "MThd", msg::kFileHeaderRead, msg::kNotMthd, headerLength)) return -1;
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

    if (!options.splitFormat0ByChannel || format != 0) {
        return readTrackChunks(in, song, trackCount, nullptr, options.channelRuns);
    }
    ChannelSplit split;
    startChannelSplit(song, split);
    const int result = readTrackChunks(in, song, trackCount, &split, options.channelRuns);
    finishChannelSplit(song, split);  // what was read before a failure too
    return result;
}

// Decodes the file while its bytes arrive. Until the reading has ended without an
// error the console lines wait in a buffer: a read error fails the open, as it did
// when the file was read whole before decoding, with nothing of the decoding
// shown or kept.
int readWhileArriving(Song& song, InputFile& file, std::size_t* bytesRead, const ReadOptions& options) {
    std::string held;
    std::string* const outside = threadConsoleCapture();
    captureThreadConsole(&held);
    bool holding = true;
    const auto letLinesOut = [&] {
        if (!holding || !file.readWhole()) return;
        captureThreadConsole(outside);
        holding = false;
        writeConsoleBytes(held);
    };
    ByteCursor in = makeCursor(file.data(), file.awaitBytes(0));
    in.release = [&](std::size_t offset) {
        file.releaseBefore(offset);
        letLinesOut();
    };
    in.nextRelease = kReleaseStep;
    in.more = [&](std::size_t wanted) {
        const std::size_t arrived = file.awaitBytes(wanted);
        letLinesOut();
        return arrived;
    };
    const std::uint16_t format = song.format;
    const std::uint16_t division = song.division;
    const TimeMode timeMode = song.timeMode;
    int result = -1;
    try {
        result = readSongFromCursor(song, in, file.size(), options);
    } catch (...) {
        // Running out of memory: what was decoded before it shows, as it would have.
        captureThreadConsole(outside);
        if (holding && file.finishReading()) writeConsoleBytes(held);
        throw;
    }
    const bool whole = file.finishReading();
    captureThreadConsole(outside);
    if (!whole) {
        song.tracks.clear();
        song.format = format;
        song.division = division;
        song.timeMode = timeMode;
        writeProblemLine(read_messages::kOpenFailed, FileSide::Input, file.systemError());
        return -1;
    }
    if (holding) writeConsoleBytes(held);
    if (bytesRead != nullptr) *bytesRead = file.size();
    return result;
}

}  // namespace

int readSongFromBytes(Song& song, const std::uint8_t* data, std::size_t size, const ReleaseConsumed& release,
                      const ReadOptions& options) {
    // Positions must fit in 31 bits; a file that long is refused when opened.
    if (size > kMaxInputSize) {
        writeProblemLine(read_messages::kOpenFailed, FileSide::Input, EFBIG);
        return -1;
    }
    ByteCursor in = makeCursor(data, size);
    if (release) {
        in.release = release;
        in.nextRelease = kReleaseStep;
    }
    return readSongFromCursor(song, in, size, options);
}

namespace {

// Reads the input opened by open(file): a file, or standard input.
template <typename Open>
int readOpenedInput(Song& song, std::size_t* bytesRead, const ReadOptions& options, Open open,
                    std::vector<std::uint8_t>* copy = nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    useJapaneseLocale();
    InputFile file(options.inputFaults);
    switch (open(file)) {
        case InputFile::OpenResult::Opened: break;
        case InputFile::OpenResult::Failed:
            writeProblemLine(read_messages::kOpenFailed, FileSide::Input, file.systemError());
            return -1;
        case InputFile::OpenResult::TooLong: writeProblemLine(read_messages::kStreamTooLong, FileSide::Input); return -1;
    }
    if (copy == nullptr && file.readInBackground()) return readWhileArriving(song, file, bytesRead, options);
    if (bytesRead != nullptr) *bytesRead = file.size();
    if (copy != nullptr) copy->assign(file.data(), file.data() + file.size());
    // A large file's bytes go back to the system as they are read: at the end of
    // reading, most of the memory the run holds is the Song's.
    return readSongFromBytes(song, file.data(), file.size(),
                             [&file](std::size_t offset) { file.releaseBefore(offset); }, options);
}

}  // namespace

int readSong(Song& song, const std::string& path, std::size_t* bytesRead, const ReadOptions& options,
             std::vector<std::uint8_t>* copy) {
    return readOpenedInput(
        song, bytesRead, options,
        [&](InputFile& file) {
            return options.readInBackground && copy == nullptr ? file.openInBackground(path) : file.open(path);
        },
        copy);
}

int readSongFromStandardInput(Song& song, std::size_t* bytesRead, const ReadOptions& options,
                              std::vector<std::uint8_t>* copy) {
    return readOpenedInput(song, bytesRead, options, [](InputFile& file) { return file.openStandardInput(); }, copy);
}

}  // namespace vorlanthe
