#pragma once
// What the walks of the notes share: a channel's state as its note-ons hear it,
// a note event as the one-to-one walk takes it, and that walk along one Track.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "song/midi_bytes.h"
#include "song/song.h"
#include "verify/compare_parts.h"
#include "verify/music_clock.h"

namespace vorlanthe::channel_walk {

// What a note-on plays with: the 128 controllers, then these.
constexpr int kProgram = 128;
constexpr int kPitchBend = 129;
constexpr int kPressure = 130;
constexpr int kSlots = 131;
using Snapshot = std::array<std::int16_t, kSlots>;  // -1: never set

constexpr std::uint32_t kKeys = 128;
constexpr std::uint32_t kNoSnapshot = 0xFFFFFFFFu;

// A 64-bit word whose every bit depends on every bit of x, one to one.
inline std::uint64_t mixBits(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value of one slot as a 64-bit word; a channel's state is the sum of its
// slots' words, kept up to date one change at a time.
inline std::uint64_t slotWord(int slot, int value) {
    return mixBits((static_cast<std::uint64_t>(slot) << 16 | static_cast<std::uint64_t>(value)) + 1);
}

// The Song's Track at this place (0 first).
inline const Track& trackAt(const Song& song, std::uint32_t place) {
    auto track = song.tracks.begin();
    std::advance(track, place);
    return *track;
}

struct ChannelState {
    ChannelState() { values.fill(-1); }
    std::uint64_t state = 0;
    Snapshot values;
    std::array<std::uint32_t, kKeys> sounding{};

    void set(int slot, int value) {
        const std::int16_t old = values[slot];
        if (old == value) return;
        if (old >= 0) state -= slotWord(slot, old);
        state += slotWord(slot, value);
        values[slot] = static_cast<std::int16_t>(value);
    }

    // A channel event other than a note (kind: its status's high half): the value it sets.
    void take(unsigned kind, std::uint8_t data1, std::uint8_t data2) {
        switch (kind) {
            case 0xB0: set(data1 & 0x7F, data2 & 0x7F); break;
            case 0xC0: set(kProgram, data1 & 0x7F); break;
            case 0xD0: set(kPressure, data1 & 0x7F); break;
            case 0xE0: set(kPitchBend, (data1 & 0x7F) | (data2 & 0x7F) << 7); break;
            default: break;  // key pressure
        }
    }
};

// A note event as the one-to-one walk compares it.
struct Noted {
    double pos;
    double seconds;
    std::int64_t tick;
    std::uint64_t state;  // a note-on's channel state
    std::uint8_t key;
    std::uint8_t velocity;
    bool on;
};

// One file's events of one channel when they all lie in one Track: walked straight
// along it, a block at a time, with the walk's place and tick in locals while a
// block fills (the play order of several Tracks costs several times as much).
// Its events are placed and taken as the general walk takes them.
class SoloWalk {
public:
    SoloWalk(const Song& song, const Track& track, unsigned channel, MusicClock& clock, const compare_parts::Places& places,
             bool output, bool timed)
        : at_(TrackEvents(track).begin()), end_(TrackEvents(track).end()), absolute_(song.timeMode == TimeMode::Absolute),
          channel_(channel), clock_(&clock), places_(&places), output_(output), timed_(timed) {
        if (at_ != end_) {
            time_ = at_.node().time;
            tick_ = time_;
        }
    }

    bool more() const { return at_ != end_; }

    // Writes the next note events that sound or end a sounding note, up to count,
    // to notes; returns how many.
    std::size_t fill(Noted* notes, std::size_t count) {
        return walk(count, [notes](std::size_t at, const Noted& note) { notes[at] = note; });
    }

    // Hands the next note events that sound or end a sounding note, up to count,
    // to take(index, note); returns how many. The walk's own fields are copied
    // into locals: what take writes could, as the compiler sees it, change them.
    template <typename Take>
    std::size_t walk(std::size_t count, Take take) {
        TrackEvents::Iterator at = at_;
        const TrackEvents::Iterator end = end_;
        std::int64_t tick = tick_;
        std::uint32_t time = time_;
        const bool absolute = absolute_;
        const unsigned wanted = 0x80u | channel_;
        const bool timed = timed_;
        const bool output = output_;
        ChannelState& state = state_;
        std::size_t filled = 0;
        while (filled < count && at != end) {
            const EventNode event = at.node();
            const std::int64_t eventTick = tick;
            ++at;
            if (at != end) {
                const std::uint32_t next = at.node().time;
                tick += absolute ? static_cast<std::uint32_t>(next - time) : next;
                time = next;
            }
            // A channel event of this channel: its status is 0x8n to 0xEn.
            if ((event.status & 0x8Fu) != wanted || event.status >= 0xF0) continue;
            const unsigned kind = event.status & 0xF0u;
            if (kind <= midi::kNoteOn) {
                const unsigned key = event.data1 & 0x7Fu;
                // On or off as a number, not a branch: in music the two come in no
                // order a processor could guess.
                const std::uint32_t on = static_cast<std::uint32_t>(kind == midi::kNoteOn) &
                                         static_cast<std::uint32_t>(event.data2 != 0);
                const std::uint32_t sounding = state.sounding[key];
                if ((on | sounding) == 0) continue;  // a note-off that ends nothing
                state.sounding[key] = sounding + 2 * on - 1;
                const double seconds = timed ? clock_->secondsAt(eventTick) : 0;
                Noted noted;
                noted.pos = output ? places_->ofOutput(eventTick, seconds) : places_->ofInput(eventTick, seconds);
                noted.seconds = seconds;
                noted.tick = eventTick;
                noted.state = state.state & (0 - static_cast<std::uint64_t>(on));
                noted.key = static_cast<std::uint8_t>(key);
                noted.velocity = static_cast<std::uint8_t>(event.data2 & (0 - on));
                noted.on = on != 0;
                take(filled++, noted);
                continue;
            }
            state.take(kind, event.data1, event.data2);
        }
        at_ = at;
        tick_ = tick;
        time_ = time;
        return filled;
    }

private:
    TrackEvents::Iterator at_;
    TrackEvents::Iterator end_;
    std::int64_t tick_ = 0;  // of the Event at at_
    std::uint32_t time_ = 0;
    bool absolute_;
    unsigned channel_;
    MusicClock* clock_;
    const compare_parts::Places* places_;
    bool output_;
    bool timed_;
    ChannelState state_;
};

}  // namespace vorlanthe::channel_walk
