#pragma once
// The byte values of a Standard MIDI File that the reader, the passes and the
// writer share: status bytes, meta types, and how many data bytes follow a
// channel status.

#include <cstdint>

namespace vorlanthe::midi {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kSystemExclusive = 0xF0;  // F0 to FE: system events with a length
constexpr std::uint8_t kSystemExclusiveEscape = 0xF7;
constexpr std::uint8_t kMetaStatus = 0xFF;

constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaMarker = 0x06;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kMetaKeySignature = 0x59;
constexpr std::uint8_t kMetaSequencerSpecific = 0x7F;

// A channel event: status 0x80 to 0xEF.
constexpr bool isChannelStatus(std::uint8_t status) { return status >= 0x80 && status < kSystemExclusive; }
constexpr unsigned channelOf(std::uint8_t status) { return status & 0x0Fu; }
constexpr std::uint8_t kindOf(std::uint8_t status) { return status & 0xF0; }
constexpr bool isNoteStatus(std::uint8_t status) { return status >= kNoteOff && status < kNoteOn + 0x10; }

// Program change (C0) and channel pressure (D0) carry one data byte, the other
// channel events two.
constexpr int dataBytesOf(std::uint8_t status) {
    return kindOf(status) == 0xC0 || kindOf(status) == 0xD0 ? 1 : 2;
}

// System common and real-time messages (F1 to F6, F8 to FE): bytes of a live MIDI
// stream, with no length of their own; F0 and F7 are system-exclusive events.
constexpr bool isSystemMessage(std::uint8_t status) {
    return status > kSystemExclusive && status < kMetaStatus && status != kSystemExclusiveEscape;
}
// The data bytes that follow a system message: one after time code quarter frame
// (F1) and song select (F3), two after song position (F2), none after the others.
constexpr int systemMessageDataBytes(std::uint8_t status) {
    return status == 0xF1 || status == 0xF3 ? 1 : status == 0xF2 ? 2 : 0;
}

constexpr bool isEndOfTrack(std::uint8_t status, std::uint8_t metaType) {
    return status == kMetaStatus && metaType == kMetaEndOfTrack;
}

constexpr bool isTempo(std::uint8_t status, std::uint8_t metaType) {
    return status == kMetaStatus && metaType == kMetaTempo;
}

// A division counts ticks per quarter note unless its top bit is set (frames
// per second of time code) or it is 0 (no ticks at all): only then can times be
// rescaled.
constexpr bool countsTicks(std::uint16_t division) { return division != 0 && (division & 0x8000) == 0; }

}  // namespace vorlanthe::midi
