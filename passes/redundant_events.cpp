#include "passes/redundant_events.h"

#include <array>
#include <queue>
#include <vector>

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr int kUnknown = -1;
constexpr int kBankSelect = 0;       // controller 0, and 32 for its fine part
constexpr int kBankSelectFine = 32;

// After a reset or a mode message a synthesizer may or may not have ended the
// notes that sounded: how many of a key still sound is unknown from then on, and
// no note-off of it is taken as ending nothing.
constexpr int kMaySound = -2;

// What a channel is known to hold; kUnknown where nothing is known yet.
struct ChannelState {
    int program = kUnknown;
    int pressure = kUnknown;
    int pitchBend = kUnknown;
    std::array<int, 128> controllers;
    std::array<int, 128> soundingNotes;  // note-ons not yet ended, per key

    ChannelState() {
        forgetValues();
        soundingNotes.fill(kUnknown);
    }
    void forgetValues() {
        program = pressure = pitchBend = kUnknown;
        controllers.fill(kUnknown);
    }
    void forgetAll() {
        forgetValues();
        soundingNotes.fill(kMaySound);
    }
};

// Plain continuous controllers: not data entry (6, 38), data increment and
// decrement or parameter selects (96 to 101), whose meaning depends on what came
// before, nor the channel mode messages (120 to 127), which act as commands.
bool isPlainController(int controller) {
    return controller != 6 && controller != 38 && !(controller >= 96 && controller <= 101) && controller < 120;
}

// True when setting the value changes nothing; otherwise the value is now known.
bool alreadySet(int& held, int value) {
    if (held == value) return true;
    held = value;
    return false;
}

// A byte of 0x80 or more where a data byte stands, in a damaged file: a player
// may take it as a status, or the event as acting on another controller, key or
// value than its low seven bits tell.
bool hasDamagedData(const EventNode& event) {
    return event.data1 >= 0x80 || (midi::dataBytesOf(event.status) == 2 && event.data2 >= 0x80);
}

bool isRedundant(ChannelState& channel, const EventNode& event) {
    if (hasDamagedData(event)) {
        channel.forgetAll();  // what it did to its channel is not known
        return false;
    }
    switch (midi::kindOf(event.status)) {
        case midi::kNoteOff:
        case midi::kNoteOn: {
            int& sounding = channel.soundingNotes[event.data1 & 0x7F];
            if (sounding == kMaySound) return false;
            if (midi::kindOf(event.status) == midi::kNoteOn && event.data2 != 0) {
                sounding = sounding == kUnknown ? 1 : sounding + 1;
                return false;
            }
            if (sounding == 0) return true;  // nothing sounds on that key
            sounding = sounding == kUnknown ? 0 : sounding - 1;
            return false;
        }
        case 0xB0: {
            if (event.data1 == kBankSelect || event.data1 == kBankSelectFine) {
                // The bank is part of the program: after a new bank, the same
                // program number chooses another sound.
                if (alreadySet(channel.controllers[event.data1], event.data2)) return true;
                channel.program = kUnknown;
                return false;
            }
            if (!isPlainController(event.data1)) {
                if (event.data1 == 121) {
                    channel.forgetAll();  // reset all controllers
                } else if (event.data1 >= 120) {
                    channel.soundingNotes.fill(kMaySound);  // notes off, sound off, mode changes
                }
                return false;
            }
            return alreadySet(channel.controllers[event.data1], event.data2);
        }
        case 0xC0: return alreadySet(channel.program, event.data1);
        case 0xD0: return alreadySet(channel.pressure, event.data1);
        case 0xE0: return alreadySet(channel.pitchBend, event.data1 | (event.data2 << 8));
        default: return false;  // key pressure
    }
}

// Channel events, and the system events that reset them: what the pass judges.
bool isJudged(const EventNode& event) { return event.status != midi::kMetaStatus; }

EventIndex judgedFrom(const Track& track, EventIndex pos) {
    while (pos != kNoEvent && !isJudged(eventAt(track, pos))) pos = nextEvent(track, pos);
    return pos;
}

// The next judged Event of a Track, in the order the output plays them: by
// output tick, earlier Tracks first among equals. A Track may be one of a million
// with a note each: Tick is 32 bits wherever output ticks fit.
template <typename Tick>
struct Next {
    Tick tick;
    std::uint32_t track;  // among the Tracks with an Event to judge, in order
    EventIndex pos;
    bool operator>(const Next& other) const { return tick != other.tick ? tick > other.tick : track > other.track; }
};

template <typename Tick>
std::uint32_t dropInPlayOrder(Song& song, const OutputTicks& ticks) {
    const auto tickOf = [&ticks](const EventNode& event) { return static_cast<Tick>(ticks.at(event.time)); };
    std::vector<Track*> tracks;
    std::vector<Next<Tick>> heap;
    for (Track& track : song.tracks) {
        const EventIndex first = judgedFrom(track, firstEvent(track));
        if (first == kNoEvent) continue;  // nothing but meta events
        heap.push_back({tickOf(eventAt(track, first)), static_cast<std::uint32_t>(tracks.size()), first});
        tracks.push_back(&track);
    }
    std::priority_queue<Next<Tick>, std::vector<Next<Tick>>, std::greater<Next<Tick>>> next(std::greater<Next<Tick>>(),
                                                                                           std::move(heap));
    std::array<ChannelState, 16> channels;
    std::uint32_t removed = 0;
    while (!next.empty()) {
        const Next<Tick> at = next.top();
        next.pop();
        Track& track = *tracks[at.track];
        const EventNode& event = eventAt(track, at.pos);
        EventIndex following = nextEvent(track, at.pos);
        if (!midi::isChannelStatus(event.status)) {
            for (ChannelState& channel : channels) channel.forgetAll();  // a system exclusive may reset anything
        } else if (isRedundant(channels[midi::channelOf(event.status)], event)) {
            following = eraseEvent(track, at.pos);
            ++removed;
        }
        following = judgedFrom(track, following);
        if (following != kNoEvent) next.push({tickOf(eventAt(track, following)), at.track, following});
    }
    return removed;
}

}  // namespace

std::uint32_t dropRedundantEvents(Song& song, const OutputTicks& ticks) {
    setTimeMode(song, TimeMode::Absolute);
    // Output ticks fit in 32 bits unless the division grows.
    const bool wide = ticks.kind == OutputTicks::Kind::Ratio ? ticks.ratio > 1.0 : ticks.to > ticks.from;
    return wide ? dropInPlayOrder<std::int64_t>(song, ticks) : dropInPlayOrder<std::uint32_t>(song, ticks);
}

}  // namespace vorlanthe
