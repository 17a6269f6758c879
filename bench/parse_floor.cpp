// The parsing floor: reads a MIDI file into memory and walks every event (delta
// times, running status, meta and system-exclusive lengths), writing nothing.
// Prints the number of events. What no converter can go below.
//   parse_floor FILE
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Reads a big-endian variable-length number of 7-bit groups. It is false when the bytes run out,
// or when a fifth byte still has its continuation bit set.
bool readVarLen(const std::uint8_t*& at, const std::uint8_t* end, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5 && at < end; ++i) {
        const std::uint8_t byte = *at++;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + got;
    std::uint64_t events = 0;
    std::uint64_t timeSum = 0;  // so that the walk cannot be left out
    if (got < 14) return 1;
    // Skips the header chunk by its own length field. got is at least 14 here, so the header's
    // length field can be read.
    at += 8 + bigEndian32(at + 4);
    while (end - at >= 8) {
        const std::uint32_t length = bigEndian32(at + 4);
        at += 8;
        // A chunk length past the end of the file is cut to the file's end, so a truncated last
        // track is still walked.
        const std::uint8_t* const trackEnd = length <= static_cast<std::size_t>(end - at) ? at + length : end;
        std::uint8_t running = 0;
        std::uint32_t time = 0;
        while (at < trackEnd) {
            std::uint32_t delta = 0;
            if (!readVarLen(at, trackEnd, delta) || at >= trackEnd) break;
            time += delta;
            std::uint8_t status = *at;
            // A status byte is consumed. Only channel statuses, below 0xF0, become the running
            // status, so meta and system-exclusive events leave it as it was. A data byte is not
            // consumed: it is the first data byte of an event that reuses the running status.
            if (status >= 0x80) {
                ++at;
                if (status < 0xF0) running = status;
            } else {
                status = running;
            }
            std::uint32_t skip = 0;
            if (status == 0xFF) {
                if (at >= trackEnd) break;
                ++at;  // meta type
                if (!readVarLen(at, trackEnd, skip)) break;
            } else if (status == 0xF0 || status == 0xF7) {
                if (!readVarLen(at, trackEnd, skip)) break;
            } else {
                const std::uint8_t kind = status & 0xF0;
                // Program change and channel pressure carry one data byte; every other channel
                // status carries two.
                skip = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            }
            // The skip is clamped to the track's end, so a length that is too long cannot carry at
            // past trackEnd.
            at += skip <= static_cast<std::size_t>(trackEnd - at) ? skip : static_cast<std::size_t>(trackEnd - at);
            ++events;
            timeSum += time;
        }
        // Continues from the chunk's declared end, whether the inner loop finished or broke off
        // early.
        at = trackEnd;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(events), static_cast<unsigned long long>(timeSum));
    return 0;
}
