// --verify through the in-memory engine: a faithful conversion passes under every
// rule of timing; an output spoilt on purpose after the conversion (a note
// dropped, a velocity changed, a time moved, a program change removed, a tempo
// changed, the bytes cut) fails with the line that names the first difference,
// and nothing is given out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/convert_bytes.h"
#include "smf_read/smf_reader.h"
#include "smf_write/smf_writer.h"
#include "song/midi_bytes.h"
#include "song/song.h"
#include "support/smf_bytes.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;

namespace {

// Division 480, tempo 400000 at 0 then 600000 at 960; channel 1: program 5 at 0,
// key 60 on at 0 (velocity 100) off at 480, key 64 on at 480 off at 960; channel 2:
// a repeated volume, key 48 on at 0 off at 1440; a note-off for a key not sounding.
const Bytes kSong = test::smfFile(
    1, 480,
    {hex("00 FF 51 03 06 1A 80 87 40 FF 51 03 09 27 C0 00 FF 2F 00"),
     hex("00 C0 05 00 90 3C 64 83 60 80 3C 40 00 90 40 50 83 60 80 40 40 00 80 45 40 00 FF 2F 00"),
     hex("00 B1 07 64 00 B1 07 64 00 91 30 46 8B 20 81 30 40 00 FF 2F 00")});

using Spoil = std::function<void(Song&)>;

// The event of the Song's Tracks that matches, first found.
struct Found {
    Track* track = nullptr;
    EventIndex pos = kNoEvent;
};
Found find(Song& song, const std::function<bool(const EventNode&)>& wanted) {
    for (Track& track : song.tracks) {
        for (const EventIndex pos : eventsOf(track)) {
            if (wanted(eventAt(track, pos))) return {&track, pos};
        }
    }
    return {};
}
bool noteOn(const EventNode& event, int key) {
    return midi::kindOf(event.status) == midi::kNoteOn && event.data1 == key && event.data2 != 0;
}

ConvertedBytes convert(const ConvertSettings& settings, const Spoil& spoil = {}) {
    RunPlan plan = planRun(settings, RunShape::InMemory);
    if (spoil) {
        plan.alterOutput = [spoil](std::vector<std::uint8_t>& bytes) {
            Song song;
            EXPECT_EQ(readSongFromBytes(song, bytes.data(), bytes.size()), 0);
            spoil(song);
            bytes.clear();
            EXPECT_EQ(encodeSong(song, bytes), 0);
        };
    }
    return convertBytes(kSong.data(), kSong.size(), plan);
}

ConvertSettings verifying(std::vector<std::function<void(ConvertSettings&)>> changes = {}) {
    ConvertSettings settings;
    settings.verify = true;
    settings.quiet = true;
    for (const auto& change : changes) change(settings);
    return settings;
}

TEST(Verify, AFaithfulConversionPassesUnderEveryRuleAndChangesNoByte) {
    const std::vector<std::pair<std::string, std::function<void(ConvertSettings&)>>> rules = {
        {"default", [](ConvertSettings&) {}},
        {"one track", [](ConvertSettings& s) { s.formatOption = 0; }},
        {"by channel", [](ConvertSettings& s) { s.formatOption = 1; }},
        {"nothing dropped", [](ConvertSettings& s) { s.metaFlags = 0; }},
        {"division 96", [](ConvertSettings& s) { s.targetDivision = 96; }},
        {"redundant dropped", [](ConvertSettings& s) { s.dropRedundant = true; }},
        {"budget 0", [](ConvertSettings& s) { s.maxShiftMs = 0; }},
        {"budget 5", [](ConvertSettings& s) { s.maxShiftMs = 5; }},
    };
    for (const auto& [name, change] : rules) {
        SCOPED_TRACE(name);
        ConvertSettings plain;
        change(plain);
        ConvertSettings checked = plain;
        checked.verify = true;
        checked.report = true;
        const ConvertedBytes unchecked = convert(plain);
        const ConvertedBytes result = convert(checked);
        EXPECT_EQ(result.status, ExitStatus::Success) << result.console;
        EXPECT_EQ(result.output, unchecked.output);
        EXPECT_TRUE(result.report.verified);
        // Four notes of channel 1 and two of channel 2 (on and off each); the
        // note-off that ends nothing is not counted.
        EXPECT_EQ(result.report.verifiedNotes, 6u);
        EXPECT_EQ(result.report.verifiedTempoChanges, 2u);
        EXPECT_NE(result.console.find("report: verified: 6 note events and 2 tempo changes play as in the input"),
                  std::string::npos)
            << result.console;
    }
}

TEST(Verify, EachSpoiltOutputFailsWithItsFirstDifference) {
    struct Case {
        std::string name;
        ConvertSettings settings;
        Spoil spoil;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a note dropped", verifying(),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return noteOn(e, 64); });
             // Its delta time goes to the Event after it, which keeps its place.
             const std::uint32_t delta = eventAt(*at.track, at.pos).time;
             const EventIndex next = eraseEvent(*at.track, at.pos);
             eventAt(*at.track, next).time += delta;
         },
         "verify failed: channel 1, key 64: note-on (velocity 80) at tick 480 (0.400 s) of the input is not in the "
         "output"},
        {"a velocity changed", verifying(),
         [](Song& song) { eventAt(*find(song, [](const EventNode& e) { return noteOn(e, 60); }).track,
                                  find(song, [](const EventNode& e) { return noteOn(e, 60); }).pos).data2 = 90; },
         "verify failed: channel 1, key 60: note-on (velocity 100) at tick 0 (0.000 s) in the input, note-on "
         "(velocity 90) at tick 0 (0.000 s) in the output"},
        {"a time moved one tick", verifying(),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return noteOn(e, 64); });
             eventAt(*at.track, at.pos).time += 1;
             const EventIndex next = nextEvent(*at.track, at.pos);
             eventAt(*at.track, next).time -= 1;
         },
         "verify failed: channel 1, key 64: note-on (velocity 80) at tick 480 (0.400 s) in the input, at tick 25 "
         "(0.417 s) in the output, not tick 24"},
        // The budget lets every time of this file go to division 1: a tick is 400 ms.
        {"a time moved past the budget", verifying({[](ConvertSettings& s) { s.maxShiftMs = 5; }}),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return noteOn(e, 48); });
             eventAt(*at.track, at.pos).time += 1;
             const EventIndex next = nextEvent(*at.track, at.pos);
             eventAt(*at.track, next).time -= 1;
         },
         "verify failed: channel 2, key 48: note-on (velocity 70) at tick 0 (0.000 s) in the input, at tick 1 "
         "(0.400 s) in the output, 400.0 ms away, more than 5 ms"},
        {"a note moved onto its own end", verifying({[](ConvertSettings& s) { s.maxShiftMs = 5; }}),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return noteOn(e, 64); });
             eventAt(*at.track, at.pos).time += 1;
             const EventIndex next = nextEvent(*at.track, at.pos);
             eventAt(*at.track, next).time -= 1;
         },
         "verify failed: channel 1, key 64: note-on (velocity 80) at tick 480 (0.400 s) of the input is not in the "
         "output"},
        // The note-off of channel 1 that ends nothing, made to sound after the input's last note.
        {"a note added after the last", verifying(),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return midi::isNoteStatus(e.status) && e.data1 == 69; });
             eventAt(*at.track, at.pos).status = 0x90;
             eventAt(*at.track, at.pos).data2 = 64;
         },
         "verify failed: channel 1, key 69: note-on (velocity 64) at tick 48 (0.800 s) of the output is not in the "
         "input"},
        {"a program change that mattered removed", verifying(),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return midi::kindOf(e.status) == 0xC0; });
             eraseEvent(*at.track, at.pos);
         },
         "verify failed: channel 1, key 60: note-on (velocity 100) at tick 0 (0.000 s) in the input plays with "
         "program 5, in the output with program none"},
        {"a tempo changed", verifying(),
         [](Song& song) {
             const Found at = find(song, [](const EventNode& e) { return midi::isTempo(e.status, e.data1); });
             const ByteView payload = payloadOf(*at.track, at.pos);
             const_cast<std::uint8_t*>(payload.data)[2] = 0x81;
         },
         "verify failed: tempo 400000 at tick 0 (0.000 s) in the input, tempo 400001 at tick 0 (0.000 s) in the "
         "output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertedBytes result = convert(c.settings, c.spoil);
        EXPECT_EQ(result.status, ExitStatus::NoOutput);
        EXPECT_TRUE(result.output.empty());
        EXPECT_FALSE(result.report.written);
        EXPECT_EQ(result.report.lastProblem, c.line);
        EXPECT_NE(result.console.find(c.line + "\n"), std::string::npos) << result.console;
    }
}

TEST(Verify, ADifferenceFarIntoALongChannelIsFound) {
    // 6,000 notes of channel 1, a tick each at division 96 (kept): their 12,000
    // note events are compared in several blocks.
    const Bytes note = hex("00 90 3C 64 01 80 3C 40");
    Bytes body;
    for (int count = 0; count < 6000; ++count) body.insert(body.end(), note.begin(), note.end());
    const Bytes end = hex("00 FF 2F 00");
    body.insert(body.end(), end.begin(), end.end());
    const Bytes file = test::smfFile(0, 96, {body});
    RunPlan plan = planRun(verifying({[](ConvertSettings& s) { s.targetDivision = 96; }}), RunShape::InMemory);
    const ConvertedBytes faithful = convertBytes(file.data(), file.size(), plan);
    EXPECT_EQ(faithful.status, ExitStatus::Success) << faithful.console;
    EXPECT_EQ(faithful.report.verifiedNotes, 12000u);
    plan.alterOutput = [](std::vector<std::uint8_t>& bytes) {
        Song song;
        ASSERT_EQ(readSongFromBytes(song, bytes.data(), bytes.size()), 0);
        int seen = 0;
        const Found at = find(song, [&seen](const EventNode& e) { return noteOn(e, 60) && ++seen == 5001; });
        eventAt(*at.track, at.pos).data2 = 99;
        bytes.clear();
        ASSERT_EQ(encodeSong(song, bytes), 0);
    };
    const ConvertedBytes spoilt = convertBytes(file.data(), file.size(), plan);
    EXPECT_EQ(spoilt.status, ExitStatus::NoOutput);
    EXPECT_EQ(spoilt.report.lastProblem,
              "verify failed: channel 1, key 60: note-on (velocity 100) at tick 5000 (26.042 s) in the input, "
              "note-on (velocity 99) at tick 5000 (26.042 s) in the output");
}

TEST(Verify, KeysThatMeetOnOneTickInAnotherOrderStillPlayTheSame) {
    // Two Tracks on channel 1: key 60 at tick 10 in the first, key 64 at tick 5 in
    // the second. At 24 ticks a quarter both play at tick 0, the first Track's
    // first: another order than the input's, of different keys at one instant.
    const Bytes file = test::smfFile(1, 480, {hex("0A 90 3C 64 83 56 80 3C 40 00 FF 2F 00"),
                                              hex("05 90 40 64 83 5B 80 40 40 00 FF 2F 00")});
    ConvertSettings settings;
    settings.verify = true;
    const ConvertedBytes result = convertBytes(file.data(), file.size(), settings);
    EXPECT_EQ(result.status, ExitStatus::Success) << result.console;
    EXPECT_EQ(result.report.verifiedNotes, 4u);
}

TEST(Verify, AnOutputThatDoesNotReadBackFails) {
    RunPlan plan = planRun(verifying(), RunShape::InMemory);
    plan.alterOutput = [](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 3); };
    const ConvertedBytes result = convertBytes(kSong.data(), kSong.size(), plan);
    EXPECT_EQ(result.status, ExitStatus::NoOutput);
    EXPECT_TRUE(result.output.empty());
    EXPECT_EQ(result.report.lastProblem, "verify failed: the output does not read back without a warning");
}

TEST(Verify, AnOutputWithoutTheVerifyOptionIsNotChecked) {
    ConvertSettings settings;
    RunPlan plan = planRun(settings, RunShape::InMemory);
    bool altered = false;
    plan.alterOutput = [&altered](std::vector<std::uint8_t>&) { altered = true; };
    const ConvertedBytes result = convertBytes(kSong.data(), kSong.size(), plan);
    EXPECT_EQ(result.status, ExitStatus::Success);
    EXPECT_FALSE(altered);
    EXPECT_FALSE(result.report.verified);
}

}  // namespace
