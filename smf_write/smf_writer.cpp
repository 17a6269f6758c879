/*
 * Writes a Song as a Standard MIDI File through a sink: emitSong sends the file header, then one
 * chunk per Track. The same code fills a file (OutputFile, wrapped in a CountingSink for its size
 * and hash) or memory (MemorySink). Each Track's body is encoded whole before its length goes into
 * the chunk header. A large Song can have every other Track encoded by an EncoderThread. A failure
 * prints one line and abandons the sink, and a file is committed only after every byte has been
 * written.
 */
#include "smf_write/smf_writer.h"

#include <memory>

#include <optional>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/file_output.h"
#include "platform/helper_thread.h"
#include "platform/locale.h"
#include "smf_write/encoder_thread.h"
#include "smf_write/track_encoder.h"
#include "smf_write/write_messages.h"

namespace vorlanthe {

namespace {

void putBigEndian16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

// Big-endian, as in every SMF header field: putBigEndian32(at, 6) stores 00 00 00 06.
void putBigEndian32(std::uint8_t* at, std::uint32_t value) {
    putBigEndian16(at, static_cast<std::uint16_t>(value >> 16));
    putBigEndian16(at + 2, static_cast<std::uint16_t>(value));
}

// The file's bytes kept in memory, for encodeSong.
struct MemorySink {
    // The caller's vector, which this sink refers to and does not own.
    std::vector<std::uint8_t>& bytes;
    bool write(const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool flush() { return true; }
    // A failure empties the vector, so no partial file stays in memory.
    void abandon() { bytes.clear(); }
    // Appending to memory never reports failure, so there is no system error to give.
    int systemError() const { return 0; }
};

// Another sink, with a count of the bytes it took and, when asked, their hash.
template <typename Sink>
struct CountingSink {
    Sink& sink;
    std::uint64_t& count;
    OutputHasher* hasher = nullptr;
    bool write(const std::uint8_t* data, std::size_t size) {
        if (!sink.write(data, size)) return false;
        // Bytes are counted and hashed only after the inner sink has accepted them.
        count += size;
        if (hasher != nullptr) hasher->update(data, size);
        return true;
    }
    bool flush() { return sink.flush(); }
    void abandon() { sink.abandon(); }
    int systemError() const { return sink.systemError(); }
};

template <typename Sink>
int fail(Sink& sink, const char* message) {
    // Prints the step's line with the sink's system error, then abandons what the sink holds.
    writeProblemLine(message, FileSide::Output, sink.systemError());
    sink.abandon();
    return -1;
}

// Header, then a chunk per Track, each Track encoded whole before it goes out.
template <typename Sink>
int emitSong(Song& song, Sink& sink, const SongRewrite& rewrite, const Encoding& encoding) {
    namespace msg = write_messages;
    // Without a rewrite the stored Events are encoded directly, so they must first be in delta
    // times. A rewrite makes its own delta-time copies instead.
    if (!rewrite) setTimeMode(song, TimeMode::Delta);
    const TrackRewrites& rewrites = rewrite.tracks;
    // The chunk tag and header length 6. Format, Track count and division follow in mainHeader.
    static const std::uint8_t kFileHeader[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    if (!sink.write(kFileHeader, sizeof kFileHeader)) return fail(sink, msg::kFileHeaderWrite);

    // The header's count is 16 bits: more Tracks would give a file whose header
    // disagrees with its chunks.
    if (song.tracks.size() > 0xFFFF) return fail(sink, msg::kMainHeaderWrite);
    std::uint8_t mainHeader[6];
    putBigEndian16(mainHeader, song.format);
    putBigEndian16(mainHeader + 2, static_cast<std::uint16_t>(song.tracks.size()));
    // A rewrite brings its own division, because its copies are timed in that division.
    putBigEndian16(mainHeader + 4, rewrite ? rewrite.division : song.division);
    if (!sink.write(mainHeader, sizeof mainHeader)) return fail(sink, msg::kMainHeaderWrite);

    std::optional<EncoderThread> helper;
    // A helper is tried only when helper threads are built in, the caller allows two and the Song
    // is large enough. If the thread cannot start, std::system_error leaves helper empty.
    if (kHelperThreads && encoding.threads == EncodingThreads::UpToTwo && EncoderThread::pays(song)) {
        try {
            helper.emplace(song, rewrites, encoding.trackLimit);
        } catch (const std::system_error&) {
            // No thread to be had: this one encodes them all.
        }
    }
    ByteStream own;
    std::size_t index = 0;
    for (const Track& track : song.tracks) {
        // index advances only when there is a helper. With one, Tracks 1, 3, 5… (counting from 0)
        // come from it.
        const bool fromHelper = helper && EncoderThread::encodes(index++);
        int encoded = 0;
        const ByteStream* body = &own;
        if (fromHelper) {
            // Waits for the helper's body and prints its lines. If its encoding threw, that
            // rethrows here, and leaving emitSong destroys the helper, which stops and joins its
            // thread.
            body = &helper->take(encoded);
        } else {
            encoded = encodeTrackBody(own, track, rewrites, encoding.trackLimit);
        }
        if (encoded != 0) return fail(sink, msg::kTrackEncode);
        // A chunk length has 32 bits, so a larger body cannot be described and counts as an
        // encoding failure.
        if (body->bytes.size() > 0xFFFFFFFFu) return fail(sink, msg::kTrackEncode);
        std::uint8_t trackHeader[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
        putBigEndian32(trackHeader + 4, static_cast<std::uint32_t>(body->bytes.size()));
        if (!sink.write(trackHeader, sizeof trackHeader)) return fail(sink, msg::kTrackHeaderWrite);
        if (!sink.write(body->bytes.data(), body->bytes.size()) || !sink.flush()) {
            return fail(sink, msg::kTrackDataWrite);
        }
        // The helper may reuse its body only after those bytes have been written.
        if (fromHelper) helper->release();
    }
    return 0;
}

// Puts the written file in place; false after printing why not.
bool commit(OutputFile& file) {
    namespace msg = write_messages;
    if (file.commit()) return true;
    // A refusal prints the guard's own text and the path it names in place of the usual failure
    // line.
    if (file.refusal() != nullptr) {
        writeProblemBytesLine(consoleText(file.refusal()) + shownPath(file.refusedFor()), FileSide::Output, "");
        return false;
    }
    // A failed close loses buffered data just as a failed write would.
    writeProblemLine(file.closeFailed() ? msg::kTrackDataWrite : msg::kOpenFailed, FileSide::Output,
                     file.systemError());
    return false;
}

}  // namespace

int writeFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size,
                   const GuardedOutput* guarded, const OutputFaults& faults) {
    namespace msg = write_messages;
    useJapaneseLocale();
    OutputFile file(faults);
    if (!file.open(path, guarded)) {
        writeProblemLine(msg::kOpenFailed, FileSide::Output, file.systemError());
        return -1;
    }
    if (!file.write(data, size) || !file.flush()) return fail(file, msg::kTrackDataWrite);
    return commit(file) ? 0 : -1;
}

int writeSong(Song& song, const std::string& path, std::uint64_t* bytesWritten, const SongRewrite& rewrite,
              const Encoding& encoding, const GuardedOutput* guarded, const OutputFaults& faults, OutputHash* hash) {
    namespace msg = write_messages;
    // This happens before the open, so the Song is in delta times even when opening fails.
    if (!rewrite) setTimeMode(song, TimeMode::Delta);
    useJapaneseLocale();
    OutputFile file(faults);
    if (!file.open(path, guarded)) {
        writeProblemLine(msg::kOpenFailed, FileSide::Output, file.systemError());
        return -1;
    }
    std::uint64_t written = 0;
    std::unique_ptr<OutputHasher> hasher;
    if (hash != nullptr) hasher = std::make_unique<OutputHasher>();
    // hasher is null when no hash was asked for, and then only the count is kept.
    CountingSink<OutputFile> counted{file, written, hasher.get()};
    if (emitSong(song, counted, rewrite, encoding) != 0) return -1;
    if (!commit(file)) return -1;
    // The size and hash are given only after commit succeeds; after a failure both stay as they
    // were.
    if (bytesWritten != nullptr) *bytesWritten = written;
    if (hash != nullptr) *hash = hasher->digest();
    return 0;
}

int encodeSong(Song& song, std::vector<std::uint8_t>& bytes, const SongRewrite& rewrite, const Encoding& encoding) {
    // Cleared first so the bytes hold only this Song's file.
    bytes.clear();
    MemorySink sink{bytes};
    return emitSong(song, sink, rewrite, encoding);
}

}  // namespace vorlanthe
