// A channel's fingerprint: the same for notes that play the same however the
// file holds them, different for any one change the comparison would see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smf_read/smf_reader.h"
#include "support/smf_bytes.h"
#include "verify/music_survey.h"
#include "verify/note_fingerprint.h"

using namespace vorlanthe;
using test::hex;

namespace {

// The fingerprint of channel 1 of a one-track file at division 96, placed as the
// input's at the same division (every tick kept).
std::optional<NoteFingerprint> printOf(const std::string& body, bool output = false) {
    const test::Bytes file = test::smfFile(0, 96, {hex(body + " 00 FF 2F 00")});
    Song song;
    EXPECT_EQ(readSongFromBytes(song, file.data(), file.size()), 0);
    const MusicSurvey survey = surveyMusic(song);
    return fingerprintChannel(song, survey, 0, compare_parts::placesFor(96, 96, -1), output);
}

// Volume 100, key 60 on at tick 0 (velocity 100) and off at 10, key 64 on at 10 and off at 20.
const std::string kNotes = "00 B0 07 64 00 90 3C 64 0A 80 3C 40 00 90 40 50 0A 80 40 40";

TEST(NoteFingerprint, PlaysTheSameAsWrittenOtherwise) {
    const std::optional<NoteFingerprint> base = printOf(kNotes);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->notes, 4u);
    const std::vector<std::pair<std::string, std::string>> same = {
        {"note-offs as note-ons of velocity 0", "00 B0 07 64 00 90 3C 64 0A 90 3C 00 00 90 40 50 0A 90 40 00"},
        {"another note-off velocity", "00 B0 07 64 00 90 3C 64 0A 80 3C 00 00 90 40 50 0A 80 40 7F"},
        {"the volume set twice", "00 B0 07 64 00 B0 07 64 00 90 3C 64 0A 80 3C 40 00 90 40 50 0A 80 40 40"},
        {"a note-off that ends nothing", "00 B0 07 64 00 80 45 40 00 90 3C 64 0A 80 3C 40 00 90 40 50 0A 80 40 40"},
        {"a text event between", "00 B0 07 64 00 90 3C 64 0A 80 3C 40 00 FF 01 01 61 00 90 40 50 0A 80 40 40"},
    };
    for (const auto& [name, body] : same) {
        SCOPED_TRACE(name);
        EXPECT_EQ(printOf(body), base);
    }
    // Placed as the output's, ticks as they are: the same at the same division.
    EXPECT_EQ(printOf(kNotes, true), base);
}

TEST(NoteFingerprint, EachChangeOfANoteChangesIt) {
    const std::optional<NoteFingerprint> base = printOf(kNotes);
    const std::vector<std::pair<std::string, std::string>> changed = {
        {"a key", "00 B0 07 64 00 90 3D 64 0A 80 3D 40 00 90 40 50 0A 80 40 40"},
        {"a velocity", "00 B0 07 64 00 90 3C 63 0A 80 3C 40 00 90 40 50 0A 80 40 40"},
        {"a tick", "00 B0 07 64 00 90 3C 64 0B 80 3C 40 00 90 40 50 09 80 40 40"},
        {"the volume a note plays with", "00 B0 07 65 00 90 3C 64 0A 80 3C 40 00 90 40 50 0A 80 40 40"},
        {"a program change before the second note", "00 B0 07 64 00 90 3C 64 0A 80 3C 40 00 C0 05 00 90 40 50 0A 80 40 40"},
        {"two notes in the other order", "00 B0 07 64 00 90 40 50 0A 80 40 40 00 90 3C 64 0A 80 3C 40"},
        {"a note dropped", "00 B0 07 64 00 90 3C 64 0A 80 3C 40"},
        {"a note added", "00 B0 07 64 00 90 3C 64 0A 80 3C 40 00 90 40 50 0A 80 40 40 00 90 30 20 00 80 30 40"},
    };
    for (const auto& [name, body] : changed) {
        SCOPED_TRACE(name);
        const std::optional<NoteFingerprint> print = printOf(body);
        ASSERT_TRUE(print);
        EXPECT_FALSE(*print == *base);
    }
}

TEST(NoteFingerprint, OnlyForAChannelInOneTrack) {
    const test::Bytes file = test::smfFile(1, 96, {hex("00 90 3C 64 0A 80 3C 40 00 FF 2F 00"),
                                                   hex("00 90 40 64 0A 80 40 40 00 91 30 64 0A 81 30 40 00 FF 2F 00")});
    Song song;
    ASSERT_EQ(readSongFromBytes(song, file.data(), file.size()), 0);
    const MusicSurvey survey = surveyMusic(song);
    const ChannelFingerprints prints = fingerprintInput(song, survey, compare_parts::placesFor(96, 96, -1));
    EXPECT_FALSE(prints.channels[0]);  // in both Tracks
    ASSERT_TRUE(prints.channels[1]);
    EXPECT_EQ(prints.channels[1]->notes, 2u);
    EXPECT_FALSE(prints.channels[2]);
}

}  // namespace
