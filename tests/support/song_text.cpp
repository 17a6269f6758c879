/*
 * Turns Tracks into the text format of song_text.h and back, for tests to compare. eventText
 * formats one Event, trackText joins a Track's Events after checkTrack passes, and songText
 * returns one line per Track. trackFrom parses that text with hex and builds the Track through
 * appendNewEvent. addTracks appends one parsed Track per line.
 */
#include "support/song_text.h"

#include <sstream>
#include <stdexcept>

#include "song/midi_bytes.h"
#include "support/smf_bytes.h"

namespace test {

using namespace vorlanthe;

namespace {

// Writes a space and two uppercase digits, so 0x3C becomes " 3C".
void appendHexByte(std::string& out, std::uint8_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
}

}  // namespace

std::string eventText(const Track& track, EventIndex pos) {
    const EventNode& event = eventAt(track, pos);
    std::string out = std::to_string(event.time);
    appendHexByte(out, event.status);
    // Channel statuses write data1, and data2 only when the status carries two data bytes. Meta
    // events write their type in data1 and then the payload; other system statuses write only the
    // payload.
    if (event.status < midi::kSystemExclusive) {
        appendHexByte(out, event.data1);
        if (midi::dataBytesOf(event.status) == 2) appendHexByte(out, event.data2);
    } else {
        if (event.status == midi::kMetaStatus) appendHexByte(out, event.data1);
        const ByteView payload = payloadOf(track, pos);
        for (std::size_t i = 0; i < payload.size; ++i) appendHexByte(out, payload.data[i]);
    }
    return out;
}

std::string trackText(const Track& track) {
    // Every Track a test reads is checked first: a fault in its storage shows
    // wherever its text is compared.
    if (!checkTrack(track)) return "(storage unsound)";
    std::string out;
    for (EventIndex pos : eventsOf(track)) {
        if (!out.empty()) out += " | ";
        out += eventText(track, pos);
    }
    return out;
}

std::vector<std::string> songText(const Song& song) {
    std::vector<std::string> out;
    for (const Track& track : song.tracks) out.push_back(trackText(track));
    return out;
}

Track trackFrom(Song& song, const std::string& text) {
    Track track = makeTrack(song);
    std::size_t start = 0;
    // Each pass takes the text up to the next '|' (or to the end) and moves start just past that
    // bar.
    while (start < text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        std::istringstream fields(text.substr(start, end - start));
        start = end + 1;
        unsigned long time = 0;
        std::string rest;
        // A segment with no leading time, such as one that is blank, adds no Event, so empty text
        // gives an empty Track.
        if (!(fields >> time)) continue;
        std::getline(fields, rest);
        const Bytes bytes = hex(rest);
        if (bytes.empty()) throw std::invalid_argument("event without status: " + text);
        // Data bytes the text leaves out stay 0.
        EventNode event{static_cast<std::uint32_t>(time), bytes[0], 0, 0, 0};
        std::size_t at = 1;
        if (event.status < midi::kSystemExclusive) {
            if (at < bytes.size()) event.data1 = bytes[at++];
            if (midi::dataBytesOf(event.status) == 2 && at < bytes.size()) event.data2 = bytes[at++];
        } else if (event.status == midi::kMetaStatus && at < bytes.size()) {
            event.data1 = bytes[at++];
        }
        Bytes payload;
        // Only system and meta events get a payload: every byte after the status, and after the
        // type for meta. Extra bytes after a channel event's data are ignored.
        if (event.status >= midi::kSystemExclusive) payload.assign(bytes.begin() + static_cast<long>(at), bytes.end());
        appendNewEvent(track, event.time, event.status, event.data1, event.data2, payload.data(), payload.size());
    }
    return track;
}

void addTracks(Song& song, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) appendTrack(song, trackFrom(song, text));
}

}  // namespace test
