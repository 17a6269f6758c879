#include "smf_write/track_encoder.h"

#include <cstring>
#include <limits>
#include <memory>

#include "platform/console.h"
#include "smf_write/write_messages.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

// Writes the 7-bit groups of value, most significant first, the last without its
// high bit; returns how many (1 to 5).
int putVarLen(std::uint8_t* to, std::uint32_t value) {
    int count = 1;
    for (std::uint32_t rest = value >> 7; rest != 0; rest >>= 7) ++count;
    for (int i = count - 1; i >= 0; --i) {
        to[i] = static_cast<std::uint8_t>((value & 0x7F) | (i == count - 1 ? 0 : 0x80));
        value >>= 7;
    }
    return count;
}

}  // namespace

int writeVarLen(ByteStream& out, std::uint32_t value) {
    std::uint8_t bytes[5];
    const int count = putVarLen(bytes, value);
    for (int i = 0; i < count; ++i) {
        if (!putByte(out, bytes[i])) {
            writeProblemLine(write_messages::kVarLenWrite, FileSide::Output);
            return -1;
        }
    }
    return 0;
}

namespace {

// Encodes into a local buffer that goes to the stream a block at a time: no
// check per byte. Used when no limit can be reached, so that a failure, and the
// line it prints, happens where it always did.
class BlockEncoder {
public:
    explicit BlockEncoder(ByteStream& out) : out_(out) {}
    // The last block goes out by finish(), not from a destructor: adding it may
    // run out of memory, and that must reach the caller as std::bad_alloc.

    // A run of Events, their positions beside them. Channel events, nearly all,
    // are written with the end of the block and the last status held locally:
    // a byte stored through the buffer could be any object, so a member would be
    // read again after every byte.
    void run(const Track& track, const EventNode* events, const EventIndex* positions, std::size_t count) {
        std::uint8_t* to = buffer_ + used_;
        std::uint8_t lastStatus = lastStatus_;
        for (std::size_t i = 0; i < count; ++i) {
            if (to > buffer_ + (kSize - kMostForOneEvent)) {
                used_ = static_cast<std::size_t>(to - buffer_);
                flush();
                to = buffer_;
            }
            if (midi::isChannelStatus(events[i].status)) {
                to = putChannelEvent(to, events[i], lastStatus);
                continue;
            }
            used_ = static_cast<std::size_t>(to - buffer_);
            systemOrMetaEvent(track, events[i], positions[i]);
            to = buffer_ + used_;
            lastStatus = 0;
        }
        used_ = static_cast<std::size_t>(to - buffer_);
        lastStatus_ = lastStatus;
    }

    void finish() { flush(); }

private:
    static constexpr std::size_t kSize = 64 * 1024;
    static constexpr std::size_t kMostForOneEvent = 16;  // delta, status, meta type, length: 12 at most

    // Writes a variable-length quantity at `to`; returns where the next byte goes.
    static std::uint8_t* putTime(std::uint8_t* to, std::uint32_t value) {
        if (value < 0x80) {  // most delta times: one byte
            *to = static_cast<std::uint8_t>(value);
            return to + 1;
        }
        return to + putVarLen(to, value);
    }

    // Writes a channel event at `to`; returns where the next byte goes. Without
    // branches: which bytes a channel event needs changes from one Event to the
    // next. The status and both data bytes are stored, and the end moves past
    // those that count. Running status leaves the status out, but a first data
    // byte of 0x80 or above (from a damaged file) would then read as a status
    // byte of its own.
    static std::uint8_t* putChannelEvent(std::uint8_t* to, const EventNode& event, std::uint8_t& lastStatus) {
        to = putTime(to, event.time);
        const std::uint8_t status = event.status;
        const std::size_t withStatus = (status != lastStatus) | (event.data1 >= 0x80);
        to[0] = status;
        to += withStatus;
        to[0] = event.data1;
        to[1] = event.data2;
        lastStatus = status;
        return to + midi::dataBytesOf(status);
    }

    // A system or meta event, which always gives its status (and ends running
    // status); a payload larger than the block room goes to the stream directly.
    void systemOrMetaEvent(const Track& track, const EventNode& event, EventIndex pos) {
        varLen(event.time);
        buffer_[used_++] = event.status;
        if (event.status == midi::kMetaStatus) buffer_[used_++] = event.data1;
        const ByteView payload = payloadOf(track, pos);
        varLen(static_cast<std::uint32_t>(payload.size));
        if (payload.size == 0) return;  // no bytes, and no pointer to copy from
        if (payload.size <= kSize - used_) {
            std::memcpy(buffer_ + used_, payload.data, payload.size);
            used_ += payload.size;
        } else {
            flush();
            out_.bytes.insert(out_.bytes.end(), payload.data, payload.data + payload.size);
        }
    }

    void varLen(std::uint32_t value) { used_ = static_cast<std::size_t>(putTime(buffer_ + used_, value) - buffer_); }

    void flush() {
        out_.bytes.insert(out_.bytes.end(), buffer_, buffer_ + used_);
        used_ = 0;
    }

    ByteStream& out_;
    std::uint8_t lastStatus_ = 0;  // never a status byte: the first one is always written
    std::size_t used_ = 0;
    std::uint8_t buffer_[kSize];
};

// Room beyond what any Track can take (at most 2^32 Events of a few bytes, and
// payloads from a 32-bit arena): in effect, no limit.
constexpr std::size_t kBeyondAnyTrack = std::numeric_limits<std::size_t>::max() / 2;

// One Event, checked byte by byte; false at the first failed write.
bool encodeChecked(ByteStream& out, const Track& track, const EventNode& event, EventIndex pos,
                   std::uint8_t& lastStatus) {
    if (writeVarLen(out, event.time) != 0) return false;
    const std::uint8_t status = event.status;
    // Running status leaves the status out, but a first data byte of 0x80 or
    // above (from a damaged file) would then read as a status byte of its own.
    if (status != lastStatus || event.data1 >= 0x80) {
        if (!putByte(out, status)) return false;
        lastStatus = status;
    }
    if (!midi::isChannelStatus(status)) {
        lastStatus = 0;
        if (status == midi::kMetaStatus && !putByte(out, event.data1)) return false;
        const ByteView payload = payloadOf(track, pos);
        if (writeVarLen(out, static_cast<std::uint32_t>(payload.size)) != 0) return false;
        if (!putBytes(out, payload.data, payload.size)) return false;
    } else {
        if (!putByte(out, event.data1)) return false;
        if (midi::dataBytesOf(status) == 2 && !putByte(out, event.data2)) return false;
    }
    return true;
}

bool withoutLimit(const ByteStream& out) { return !out.failed && out.limit - out.bytes.size() > kBeyondAnyTrack; }

// Copies of a Track's Events in runs small enough to stay in the first-level
// cache, each run rewritten, then encoded.
constexpr std::size_t kRun = 1024;

}  // namespace

int encodeTrack(ByteStream& out, const Track& track) { return encodeTrack(out, track, EventCopiesRewrite{}); }

int encodeTrackBody(ByteStream& body, const Track& track, const TrackRewrites& rewrites, std::size_t limit) {
    body.bytes.clear();
    body.failed = false;
    body.limit = limit;
    return rewrites ? encodeTrack(body, track, rewrites()) : encodeTrack(body, track);
}

int encodeTrack(ByteStream& out, const Track& track, const EventCopiesRewrite& rewrite) {
    struct Run {
        EventNode events[kRun];
        EventIndex positions[kRun];
    };
    auto run = std::make_unique<Run>();
    std::unique_ptr<BlockEncoder> encoder;
    if (withoutLimit(out)) encoder = std::make_unique<BlockEncoder>(out);
    std::uint8_t lastStatus = 0;  // for the checked path: never a status byte, so the first is written
    bool failed = false;
    const auto encodeRun = [&](std::size_t count) {
        if (rewrite) rewrite(run->events, count);
        if (encoder) {
            encoder->run(track, run->events, run->positions, count);
        } else {
            for (std::size_t i = 0; i < count && !failed; ++i) {
                failed = !encodeChecked(out, track, run->events[i], run->positions[i], lastStatus);
            }
        }
    };
    copyEventRuns(track, run->events, run->positions, kRun, [&](std::size_t count) {
        encodeRun(count);
        return !failed;
    });
    if (failed) return -1;
    if (encoder) encoder->finish();
    return 0;
}

}  // namespace vorlanthe
