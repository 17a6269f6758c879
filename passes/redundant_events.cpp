#include "passes/redundant_events.h"

#include <array>
#include <queue>
#include <vector>

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr int kUnknown = -1;

// What a channel is known to hold; kUnknown where nothing is known yet.
struct ChannelState {
    int program = kUnknown;
    int pressure = kUnknown;
    int pitchBend = kUnknown;
    std::array<int, 128> controllers;
    std::array<int, 128> soundingNotes;  // note-ons not yet ended, per key

    ChannelState() { forgetAll(); }
    void forgetAll() {
        program = pressure = pitchBend = kUnknown;
        controllers.fill(kUnknown);
        soundingNotes.fill(kUnknown);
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

bool isRedundant(ChannelState& channel, const EventNode& event) {
    switch (midi::kindOf(event.status)) {
        case midi::kNoteOff:
        case midi::kNoteOn: {
            int& sounding = channel.soundingNotes[event.data1 & 0x7F];
            if (midi::kindOf(event.status) == midi::kNoteOn && event.data2 != 0) {
                sounding = sounding == kUnknown ? 1 : sounding + 1;
                return false;
            }
            if (sounding == 0) return true;  // nothing sounds on that key
            sounding = sounding == kUnknown ? 0 : sounding - 1;
            return false;
        }
        case 0xB0: {
            if (!isPlainController(event.data1)) {
                if (event.data1 == 121) {
                    channel.forgetAll();  // reset all controllers
                } else if (event.data1 >= 120) {
                    channel.soundingNotes.fill(kUnknown);  // notes off, sound off, mode changes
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

// The next Event of each Track, earliest first, earlier Tracks first among equals.
struct Cursor {
    std::uint32_t time;
    std::size_t track;
    EventIndex pos;
    bool operator>(const Cursor& other) const {
        return time != other.time ? time > other.time : track > other.track;
    }
};

}  // namespace

std::uint32_t dropRedundantEvents(Song& song) {
    setTimeMode(song, TimeMode::Absolute);
    std::vector<Track*> tracks;
    for (Track& track : song.tracks) tracks.push_back(&track);
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<Cursor>> next;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!isEmpty(*tracks[i])) {
            next.push({eventAt(*tracks[i], firstEvent(*tracks[i])).time, i, firstEvent(*tracks[i])});
        }
    }
    std::array<ChannelState, 16> channels;
    std::uint32_t removed = 0;
    while (!next.empty()) {
        const Cursor at = next.top();
        next.pop();
        Track& track = *tracks[at.track];
        const EventNode& event = eventAt(track, at.pos);
        EventIndex following = nextEvent(track, at.pos);
        if (midi::isChannelStatus(event.status)) {
            if (isRedundant(channels[midi::channelOf(event.status)], event)) {
                following = eraseEvent(track, at.pos);
                ++removed;
            }
        } else if (event.status != midi::kMetaStatus) {
            for (ChannelState& channel : channels) channel.forgetAll();  // a system exclusive may reset anything
        }
        if (following != kNoEvent) next.push({eventAt(track, following).time, at.track, following});
    }
    return removed;
}

}  // namespace vorlanthe
