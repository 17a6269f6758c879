/*
 * Builds worst-case MIDI files byte by byte for the benchmarks. Each file is a header chunk with
 * division 0x01E0 (480) followed by track chunks. Most shapes come from oneChunk (a first part,
 * then a unit repeated up to the size, then a last part); one comes from manyChunks (one small
 * body per chunk) and one from tempoAndNoteTracks. worstShapes lists each name buildShape knows,
 * with its description and its measuring options; any other name gives an empty vector.
 */
#include "worst_shapes.h"

namespace shapes {

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

// Writes the low 32 bits of length as four big-endian bytes, the form of a chunk's length field.
void putLength(Bytes& out, std::size_t length) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
}

Bytes header(std::uint16_t format, std::uint16_t tracks) {
    // The header body is 6 bytes: a 16-bit format, a 16-bit track count and a 16-bit division.
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append(out, {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
                 static_cast<std::uint8_t>(tracks), 0x01, 0xE0});
    return out;
}

// One track chunk: first, then repeated until the file is about bytes long, then last.
Bytes oneChunk(std::uint16_t format, std::size_t bytes, const Bytes& first, const Bytes& repeated,
               const Bytes& last) {
    Bytes body = first;
    while (22 + body.size() + repeated.size() + last.size() <= bytes) body.insert(body.end(), repeated.begin(), repeated.end());
    body.insert(body.end(), last.begin(), last.end());
    Bytes out = header(format, 1);
    append(out, {'M', 'T', 'r', 'k'});
    putLength(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Many chunks of one small body each; the header counts at most 65535 of them.
Bytes manyChunks(std::size_t bytes, const Bytes& body) {
    const std::size_t each = 8 + body.size();
    // Each chunk takes its 8-byte head plus the body, and the count is capped by the 16-bit track
    // count. With an 8-byte body and bytes = 1000000, that gives 62500 chunks. The 14-byte header
    // is not counted, so the file can run that much over bytes.
    const std::size_t count = bytes / each < 65535 ? bytes / each : 65535;
    Bytes out = header(1, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        append(out, {'M', 'T', 'r', 'k'});
        putLength(out, body.size());
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void putVarLen(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

// A tempo Track of N changes a tick apart (two tempos in turn), then N Tracks in
// one chunk, each a note after the last change: every Track's note lies at the
// end of the tempo map, about 17 bytes for each N.
Bytes tempoAndNoteTracks(std::size_t bytes) {
    // There is always at least one tempo change; 1000000 bytes gives 58823 changes and as many
    // note Tracks.
    const std::uint32_t count = static_cast<std::uint32_t>(bytes / 17 > 1 ? bytes / 17 : 1);
    Bytes tempos = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    // The changes after the first one leave out the 0xFF byte. Each sits one tick after the
    // previous one and alternates between two tempo values, so the last change lies at tick count
    // - 1.
    for (std::uint32_t i = 1; i < count; ++i) {
        tempos.insert(tempos.end(), {0x01, 0x51, 0x03, static_cast<std::uint8_t>(i % 2 ? 0x0F : 0x07), 0xA1, 0x20});
    }
    // End of track, again written without 0xFF.
    append(tempos, {0x00, 0x2F, 0x00});
    Bytes notes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each Track's note is delayed by count plus 0 to 6 ticks, which puts it after the last
        // tempo change at tick count - 1.
        putVarLen(notes, count + i % 7);
        append(notes, {0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00});
    }
    Bytes out = header(1, 2);
    // Two chunks follow, as the header's track count of 2 says: the tempo map, then every note
    // Track.
    for (const Bytes* body : {&tempos, &notes}) {
        append(out, {'M', 'T', 'r', 'k'});
        putLength(out, body->size());
        out.insert(out.end(), body->begin(), body->end());
    }
    return out;
}

}  // namespace

const std::vector<Shape>& worstShapes() {
    // Built once, on the first call.
    static const std::vector<Shape> kShapes = {
        {"end-of-track-run", "one chunk of end-of-track events by running status (a Track each)", ""},
        {"empty-tempo-run", "one chunk of empty tempo events by running status", ""},
        {"marker-track-run", "Tracks of an empty marker and an end of track (6 bytes each)", ""},
        {"note-track-run", "Tracks of one note and an end of track (8 bytes each)", ""},
        {"note-track-run-f0", "the same merged into one Track", "/F0"},
        {"note-chunks-f0", "chunks of one note and an end of track, merged into one Track", "/F0"},
        {"two-byte-run", "one chunk of 2-byte running-status events", ""},
        {"marker-run", "one chunk of 4-byte marker events by running status", ""},
        {"unsorted-run", "one chunk of 2-byte running-status events after one a tick later (sorted whole)", ""},
        {"tempo-run", "one chunk of tempo events by running status, a tick apart (6 bytes each)", ""},
        {"tempo-meta-run", "the same as whole meta events (7 bytes each), merged into one Track", "/F0"},
        {"tempo-and-note-tracks", "a tempo Track of N changes and N Tracks of one note after them", ""},
    };
    return kShapes;
}

Bytes buildShape(const std::string& name, std::size_t bytes) {
    if (name == "end-of-track-run") return oneChunk(1, bytes, {0x00, 0xFF, 0x2F, 0x00}, {0x00, 0x2F, 0x00}, {});
    if (name == "empty-tempo-run") {
        return oneChunk(1, bytes, {0x00, 0xFF, 0x51, 0x00}, {0x00, 0x51, 0x00}, {0x00, 0x2F, 0x00});
    }
    if (name == "marker-track-run") {
        return oneChunk(1, bytes, {0x00, 0xFF, 0x06, 0x00, 0x00, 0x2F, 0x00}, {0x00, 0x06, 0x00, 0x00, 0x2F, 0x00}, {});
    }
    // note-track-run-f0 gets the same bytes as note-track-run; its entry differs only in the "/F0"
    // option.
    if (name == "note-track-run" || name == "note-track-run-f0") {
        return oneChunk(1, bytes, {}, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}, {});
    }
    if (name == "note-chunks-f0") return manyChunks(bytes, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00});
    if (name == "two-byte-run") {
        // Format 0: a note, then a program change, whose status the repeated 2-byte units (delta
        // 0, program 5) reuse.
        return oneChunk(0, bytes, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xC0, 0x05}, {0x00, 0x05}, {0x00, 0xFF, 0x2F, 0x00});
    }
    if (name == "unsorted-run") {
        // A note, a program change at tick 1, then a delta of 2^32 - 1 back to tick 0.
        return oneChunk(0, bytes, {0x00, 0x90, 0x3C, 0x64, 0x01, 0xC0, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x05},
                        {0x00, 0x05}, {0x00, 0xFF, 0x2F, 0x00});
    }
    if (name == "marker-run") {
        return oneChunk(1, bytes, {0x00, 0xFF, 0x06, 0x01, 'A'}, {0x00, 0x06, 0x01, 'A'}, {0x00, 0x2F, 0x00});
    }
    if (name == "tempo-run") {
        return oneChunk(1, bytes, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x01, 0x51, 0x03, 0x07, 0xA1, 0x20},
                        {0x00, 0x2F, 0x00});
    }
    if (name == "tempo-meta-run") {
        return oneChunk(1, bytes, {}, {0x01, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x00, 0xFF, 0x2F, 0x00});
    }
    if (name == "tempo-and-note-tracks") return tempoAndNoteTracks(bytes);
    // An unknown name gets an empty file, which generate_midi reports as an unknown kind.
    return {};
}

}  // namespace shapes
