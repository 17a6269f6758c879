#include "smf_read/track_decoder.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "smf_read/read_messages.h"
#include "smf_read/var_len_reader.h"
#include "song/midi_bytes.h"

#if defined(__GNUC__)
#define VORLANTHE_NOINLINE __attribute__((noinline))
#else
#define VORLANTHE_NOINLINE
#endif

namespace vorlanthe {

const char* textEventName(std::uint8_t metaType) {
    switch (metaType) {
        case 0x01: return "テキスト";
        case 0x02: return "著作権表示";
        case 0x03: return "曲名/トラック名";
        case 0x04: return "楽器名";
        case 0x05: return "歌詞";
        case 0x08: return "プログラム名(音色名)";
        case 0x09: return "デバイス名(音源名)";
        default: return nullptr;
    }
}

namespace {

void showTextEvent(const char* name, const std::uint8_t* text, std::size_t size) {
    std::size_t shown = 0;
    while (shown < size && text[shown] != 0) ++shown;  // up to the first zero byte
    std::string line = consoleText(std::string(name) + ":\"");
    line += shownFileText(text, shown);
    line += consoleText("\"");
    writeInfoBytesLine(std::move(line));
}

struct DecoderState {
    Track current;
    // Appends to current; settled before the Track is looked at or closed. The
    // state stays where it was made while a Track is read.
    TrackAppender appender;
    std::uint8_t runningStatus = 0;
    // Some sequencers go on with channel running status right after a meta event;
    // the last channel status lets a data byte there continue the notes.
    std::uint8_t lastChannelStatus = 0;
    // Delta time of dropped events, carried to the next appended Event so that
    // nothing after them moves earlier.
    std::uint32_t carriedTime = 0;
    // The time stored last in the current Track, and all ones when the Song holds
    // absolute times (each stored time adds to it) or zero for delta times.
    std::uint32_t clock = 0;
    std::uint32_t clockMask = 0;
    // Where the events go instead of the current Track, when the file is split as read.
    ChannelSplit* split = nullptr;
};

// An Event of a format 0 file split as read goes where the split routes it; its
// meta and system events but the conductor's have no other home than the conductor.
inline void appendToSplit(ChannelSplit& split, const EventNode& node, const std::uint8_t* payload,
                          std::size_t payloadSize) {
    const int into = routeEvent(split, node, ChannelSplit::kConductor);
    if (into >= 0) appendToSplitTrack(split, static_cast<std::size_t>(into), node, payload, payloadSize);
}

inline void append(DecoderState& state, std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                   std::uint8_t data2, const std::uint8_t* payload, std::size_t payloadSize) {
    state.clock = (state.clock & state.clockMask) + time + state.carriedTime;
    state.carriedTime = 0;
    const EventNode node{state.clock, status, data1, data2, 0};
    if (state.split == nullptr) {
        state.appender.append(node, payload, payloadSize);
    } else {
        appendToSplit(*state.split, node, payload, payloadSize);
    }
}

void settleCurrent(DecoderState& state) { state.appender.settle(); }

void closeTrack(Song& song, DecoderState& state) {
    settleCurrent(state);
    if (state.split == nullptr) appendTrack(song, std::move(state.current));
    state.clock = 0;
}

void drop(DecoderState& state, std::uint32_t time) { state.carriedTime += time; }

bool isLoneEndOfTrack(const Track& track) {
    return eventCount(track) == 1 &&
           midi::isEndOfTrack(eventAt(track, firstEvent(track)).status, eventAt(track, firstEvent(track)).data1);
}

// A Track that holds nothing but its end of track plays nothing: later its end of
// track is dropped and the Track with it, and only its time counts, towards the
// Song's end. A run of such Tracks after the first Track is therefore kept as one,
// at the latest of their times, so that a chunk of bare end-of-track events costs
// no memory per event. The first Track stays whatever it holds: it is the one
// whose tempo events the meta filter keeps.
bool foldIntoLoneEndOfTrack(Song& song, DecoderState& state, std::uint32_t time) {
    settleCurrent(state);
    if (!isEmpty(state.current) || song.tracks.size() < 2 || !isLoneEndOfTrack(song.tracks.back())) return false;
    EventNode& kept = eventAt(song.tracks.back(), firstEvent(song.tracks.back()));
    const std::uint32_t own = time + state.carriedTime;
    if (own > kept.time) kept.time = own;
    state.carriedTime = 0;
    return true;
}

// A system-exclusive or meta event, its status already read.
void decodeLongEvent(ByteCursor& in, Song& song, DecoderState& state, std::uint32_t time,
                     std::uint8_t status) {
    std::uint8_t type = 0;
    if (status == midi::kMetaStatus && !readByte(in, type)) return;
    const std::int32_t length = readVarLen(in);
    if (length < 0) {
        drop(state, time);
        return;
    }
    const std::uint8_t* payload = nullptr;
    if (!readSpan(in, static_cast<std::size_t>(length), payload)) return;
    std::size_t size = static_cast<std::size_t>(length);

    if (const char* name = status == midi::kMetaStatus ? textEventName(type) : nullptr) {
        if (size > 0 && payload[size - 1] == 0) --size;  // one trailing zero byte only
        if (size == 0) {
            drop(state, time);
            return;
        }
        showTextEvent(name, payload, size);
        append(state, time, status, type, 0, payload, size);
        return;
    }
    if (midi::isEndOfTrack(status, type)) {
        if (state.split == nullptr && foldIntoLoneEndOfTrack(song, state, time)) return;
        append(state, time, status, type, 0, payload, size);
        closeTrack(song, state);
        return;
    }
    append(state, time, status, type, 0, payload, size);
}

void warnOfStatus(std::uint8_t status) {
    writeProblemLine(std::string(read_messages::kNoStatusBefore) + std::to_string(status) + read_messages::kNoStatusAfter,
                     FileSide::Input);
}

// Reads past a system message's data bytes; a byte of 0x80 or more where one is
// due ends the message and is read again, as the next event's delta time.
void skipSystemMessageData(ByteCursor& in, std::uint8_t status) {
    for (int i = 0; i < midi::systemMessageDataBytes(status); ++i) {
        std::uint8_t data = 0;
        if (!readByte(in, data)) return;
        if (data >= 0x80) {
            stepBack(in);
            return;
        }
    }
}

// The longest delta time a run reads: five bytes, as a delta that steps back by
// wrapping takes (longer ones are left to the event-by-event decoding, which
// keeps the low 32 bits as a run does).
constexpr int kMostDeltaBytesInRun = 5;
// The most bytes a channel event takes in a run: the longest delta time, the
// status and two data bytes; a run stops this far before the end of the bytes,
// so that it never reads past them.
constexpr std::size_t kMostForRunEvent = kMostDeltaBytesInRun + 3;

// What a run of channel events reads and changes of the decoder's state, held
// apart from it for the run: kept in locals, nothing written to a slot can alias
// it, so it stays in registers instead of being read again after every Event.
struct RunState {
    // What the next delta time adds to: the clock in absolute times, the time
    // carried from dropped events in relative ones (their clock is masked away).
    std::uint32_t base;
    std::uint32_t clockMask;
    std::uint8_t runningStatus;
    std::uint8_t lastChannelStatus;
};

// Decodes channel events from data[at] on, handing each to put(node), for as long
// as they come plain: before end, with delta times of at most five bytes. Returns
// where it stopped: at anything else (meta and system events, a longer delta
// time, a data byte with no channel status in effect, an Event put refused),
// which the event-by-event decoding takes, with the cursor's checks on every
// byte. A refused Event is decoded again there; the statuses it set here are
// the ones it sets again.
template <typename Put>
std::size_t decodeRun(const std::uint8_t* data, std::size_t at, std::size_t end, RunState& run, Put put) {
    while (at < end) {
        std::size_t p = at;
        std::uint32_t time = data[p++];
        if (time >= 0x80) {
            time &= 0x7F;
            int more = 0;
            std::uint8_t byte = 0;
            do {
                if (++more == kMostDeltaBytesInRun) return at;
                byte = data[p++];
                time = (time << 7) | (byte & 0x7Fu);
            } while (byte >= 0x80);
        }
        std::uint8_t status = data[p];
        if (status >= 0x80) {
            if (!midi::isChannelStatus(status)) break;
            run.runningStatus = status;
            run.lastChannelStatus = status;
            ++p;
        } else {
            if (run.lastChannelStatus == 0) break;
            status = run.lastChannelStatus;  // the byte is the first data byte
        }
        const std::uint8_t data1 = data[p++];
        // Without a branch: the byte after the first data byte is in the bytes (a
        // run stops short of their end), and whether it counts changes from one
        // Event to the next.
        const bool twoDataBytes = midi::dataBytesOf(status) == 2;
        const std::uint8_t data2 = twoDataBytes ? data[p] : 0;
        p += twoDataBytes;
        const std::uint32_t clock = run.base + time;
        if (!put(EventNode{clock, status, data1, data2, 0})) break;
        run.base = clock & run.clockMask;
        at = p;
    }
    return at;
}

RunState startRun(const DecoderState& state) {
    return RunState{(state.clock & state.clockMask) + state.carriedTime, state.clockMask, state.runningStatus,
                    state.lastChannelStatus};
}

// Takes back what the run changed; the times only when it decoded an Event,
// which took the carried time with it (a Track may end still carrying it).
void endRun(DecoderState& state, const RunState& run, bool decoded) {
    if (decoded) {
        state.clock = run.base & run.clockMask;
        state.carriedTime = run.base & ~run.clockMask;
    }
    state.runningStatus = run.runningStatus;
    state.lastChannelStatus = run.lastChannelStatus;
}

// A run into the current Track and a run into a split each in a function of its
// own, never inlined: a loop that shares its function with the other, or with the
// whole decoder, loses registers to them and reads its state from the stack.
VORLANTHE_NOINLINE void decodeRunIntoTrack(ByteCursor& in, DecoderState& state, std::size_t end) {
    RunState run = startRun(state);
    // The appender in a local for the run: kept in registers, not read again
    // after every Event written (a slot's bytes may alias anything). It only
    // writes into the piece it has open: the loop makes no call, and an Event
    // that finds the piece full is left to the event-by-event decoding.
    TrackAppender appender = std::move(state.appender);
    const std::size_t from = in.position;
    in.position = decodeRun(in.data, from, end, run,
                            [&appender](const EventNode& node) { return appender.tryAppend(node); });
    state.appender = std::move(appender);
    endRun(state, run, in.position != from);
}

VORLANTHE_NOINLINE void decodeRunIntoSplit(ByteCursor& in, DecoderState& state, std::size_t end) {
    RunState run = startRun(state);
    run.clockMask = 0xFFFFFFFFu;  // a split is read in absolute times; known here, one register less
    ChannelSplit& split = *state.split;
    const std::size_t from = in.position;
    in.position = decodeRun(in.data, from, end, run, [&split](const EventNode& node) {
        appendToSplit(split, node, nullptr, 0);
        return true;
    });
    endRun(state, run, in.position != from);
}

// Decodes channel events straight from memory while they come plain (decodeRun),
// whole before the end of the bytes and before the next release of consumed bytes.
void decodeChannelRun(ByteCursor& in, DecoderState& state, std::int32_t chunkEnd) {
    if (in.failed || in.size < kMostForRunEvent) return;
    // Positions are below 2^31, so a chunk end that wrapped negative ends the run at once.
    const std::size_t chunkStop = chunkEnd > 0 ? static_cast<std::size_t>(chunkEnd) : 0;
    const std::size_t end = std::min({in.size - kMostForRunEvent, in.nextRelease, chunkStop});
    if (state.split == nullptr) {
        decodeRunIntoTrack(in, state, end);
    } else {
        decodeRunIntoSplit(in, state, end);
    }
}

}  // namespace

int readTrackEvents(ByteCursor& in, Song& song, std::uint32_t chunkLength, ChannelSplit* split, bool channelRuns) {
    DecoderState state;
    state.current = makeTrack(song);
    state.appender = TrackAppender(state.current);
    state.split = split;
    state.clockMask = song.timeMode == TimeMode::Absolute || split != nullptr ? 0xFFFFFFFFu : 0u;
    // Positions fit in 31 bits (the input is bounded so); the end wraps as a
    // signed 32-bit sum would, without signed overflow.
    const auto start = static_cast<std::uint32_t>(in.position);
    const auto chunkEnd = static_cast<std::int32_t>(start + chunkLength);

    while (static_cast<std::int32_t>(in.position) < chunkEnd) {
        releaseConsumedBytes(in);
        if (channelRuns) {
            decodeChannelRun(in, state, chunkEnd);
            if (static_cast<std::int32_t>(in.position) >= chunkEnd) break;
            releaseConsumedBytes(in);
        }
        const auto time = static_cast<std::uint32_t>(readVarLen(in));
        std::uint8_t byte = 0;
        if (!readByte(in, byte)) {
            writeProblemLine(read_messages::kStatusRead, FileSide::Input);
            break;
        }
        std::uint8_t status = byte;
        if (byte < 0x80) {
            status = state.lastChannelStatus != 0 ? state.lastChannelStatus : state.runningStatus;
            stepBack(in);
        } else if (!midi::isSystemMessage(byte)) {
            state.runningStatus = byte;
            if (midi::isChannelStatus(byte)) state.lastChannelStatus = byte;
        }

        if (status < 0x80) {
            warnOfStatus(status);
        } else if (midi::isSystemMessage(status)) {
            // A recorded live stream's message: players skip it with its data bytes,
            // and the running status goes on after it.
            warnOfStatus(status);
            skipSystemMessageData(in, status);
            drop(state, time);
        } else if (!midi::isChannelStatus(status)) {
            decodeLongEvent(in, song, state, time, status);
        } else if (midi::dataBytesOf(status) == 2) {
            std::uint8_t data1 = 0;
            std::uint8_t data2 = 0;
            if (readByte(in, data1) && readByte(in, data2)) append(state, time, status, data1, data2, nullptr, 0);
        } else {
            std::uint8_t data1 = 0;
            if (readByte(in, data1)) append(state, time, status, data1, 0, nullptr, 0);
        }

        if (in.failed) {
            writeProblemLine(read_messages::kEventRead, FileSide::Input);
            break;
        }
    }
    settleCurrent(state);
    if (!isEmpty(state.current)) closeTrack(song, state);
    return in.failed ? -1 : 0;
}

}  // namespace vorlanthe
