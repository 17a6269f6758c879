#include <gtest/gtest.h>

#include "passes/redundant_events.h"
#include "passes/time_base.h"
#include "support/song_text.h"

using namespace vorlanthe;
using Lines = std::vector<std::string>;

namespace {

struct RedundantCase {
    const char* rule;
    Lines input;  // absolute times
    Lines output;
};

}  // namespace

TEST(DropRedundantEvents, OneRowPerRule) {
    const RedundantCase cases[] = {
        {"program change to the program set", {"0 C0 05 | 10 C0 05 | 20 C0 06 | 30 C0 06"}, {"0 C0 05 | 20 C0 06"}},
        {"the first of a kind stays", {"0 C3 00 | 0 B3 07 00 | 0 E3 00 40 | 0 D3 00"},
         {"0 C3 00 | 0 B3 07 00 | 0 E3 00 40 | 0 D3 00"}},
        {"controller at the value it holds", {"0 B0 07 64 | 5 B0 07 64 | 6 B0 0A 64 | 7 B0 07 65 | 8 B0 07 65"},
         {"0 B0 07 64 | 6 B0 0A 64 | 7 B0 07 65"}},
        {"pitch bend and pressure as they stand",
         {"0 E1 00 40 | 1 E1 00 40 | 2 E1 01 40 | 3 D1 10 | 4 D1 10 | 5 D1 11"},
         {"0 E1 00 40 | 2 E1 01 40 | 3 D1 10 | 5 D1 11"}},
        {"note-off for a key that is not sounding",
         {"0 90 3C 64 | 10 80 3C 40 | 11 80 3C 40 | 12 90 3C 00 | 13 90 3E 64 | 14 90 3E 00"},
         {"0 90 3C 64 | 10 80 3C 40 | 13 90 3E 64 | 14 90 3E 00"}},
        {"the first note-off of a key stays", {"0 80 3C 40 | 1 80 3C 40"}, {"0 80 3C 40"}},
        {"a key struck twice needs two note-offs",
         {"0 90 3C 64 | 1 90 3C 64 | 2 80 3C 00 | 3 80 3C 00 | 4 80 3C 00"},
         {"0 90 3C 64 | 1 90 3C 64 | 2 80 3C 00 | 3 80 3C 00"}},
        {"channels apart", {"0 C0 05 | 1 C1 05 | 2 B0 07 10 | 3 B1 07 10"},
         {"0 C0 05 | 1 C1 05 | 2 B0 07 10 | 3 B1 07 10"}},
        {"tracks merged in time order", {"0 C2 05 | 20 C2 05", "10 C2 06"}, {"0 C2 05 | 20 C2 05", "10 C2 06"}},
        {"a later track repeats an earlier one", {"0 C2 05", "10 C2 05 | 20 B2 07 01", "30 B2 07 01"},
         {"0 C2 05", "20 B2 07 01", ""}},
        {"reset all controllers: every value unknown again",
         {"0 B4 07 64 | 0 C4 01 | 0 E4 00 40 | 1 B4 79 00 | 2 B4 07 64 | 2 C4 01 | 2 E4 00 40"},
         {"0 B4 07 64 | 0 C4 01 | 0 E4 00 40 | 1 B4 79 00 | 2 B4 07 64 | 2 C4 01 | 2 E4 00 40"}},
        {"reset touches its own channel only", {"0 B4 07 64 | 0 B5 07 64 | 1 B4 79 00 | 2 B5 07 64"},
         {"0 B4 07 64 | 0 B5 07 64 | 1 B4 79 00"}},
        {"system exclusive: every channel unknown again",
         {"0 C0 05 | 0 C9 05 | 0 90 3C 64 | 1 F0 7E 7F 09 01 F7 | 2 C0 05 | 2 C9 05 | 3 80 3C 00 | 4 80 3C 00"},
         {"0 C0 05 | 0 C9 05 | 0 90 3C 64 | 1 F0 7E 7F 09 01 F7 | 2 C0 05 | 2 C9 05 | 3 80 3C 00 | 4 80 3C 00"}},
        // A mode message may or may not end the notes that sound: after it, how
        // many sound is unknown, and every note-off stays (two notes may sound here).
        {"after a mode message no note-off is taken as ending nothing",
         {"0 99 38 05 | 0 B9 7D 00 | 0 99 38 26 | 1 99 38 00 | 16 99 38 00"},
         {"0 99 38 05 | 0 B9 7D 00 | 0 99 38 26 | 1 99 38 00 | 16 99 38 00"}},
        // A byte of 0x80 or more where a data byte stands: a player may take it
        // as a status, or the event as another controller than its low seven bits.
        {"after an event with a damaged data byte its channel's values are unknown",
         {"0 B3 00 00 | 0 C3 05 | 0 93 3C 64 | 0 C4 01 | 1 B3 80 78 | 2 B3 00 00 | 2 C3 05 | 3 83 3C 00 | 4 83 3C 00 | "
          "5 C4 01"},
         {"0 B3 00 00 | 0 C3 05 | 0 93 3C 64 | 0 C4 01 | 1 B3 80 78 | 2 B3 00 00 | 2 C3 05 | 3 83 3C 00 | 4 83 3C 00"}},
        {"meta events change nothing", {"0 C0 05 | 1 FF 01 61 | 2 C0 05"}, {"0 C0 05 | 1 FF 01 61"}},
        {"key pressure always stays", {"0 A0 3C 10 | 1 A0 3C 10"}, {"0 A0 3C 10 | 1 A0 3C 10"}},
        // The bank is part of the program: the same number after a bank select
        // chooses another sound.
        {"a bank select makes the same program a change",
         {"0 B0 00 00 | 0 C0 50 | 1 90 3C 64 | 2 80 3C 00 | 3 B0 00 08 | 3 C0 50 | 4 90 3C 64",
          "5 B0 20 01 | 5 C0 50 | 6 C0 50"},
         {"0 B0 00 00 | 0 C0 50 | 1 90 3C 64 | 2 80 3C 00 | 3 B0 00 08 | 3 C0 50 | 4 90 3C 64",
          "5 B0 20 01 | 5 C0 50"}},
        {"a bank select to the bank held changes nothing", {"0 B0 00 08 | 0 C0 50 | 1 B0 00 08 | 1 C0 50"},
         {"0 B0 00 08 | 0 C0 50"}},
    };
    for (const RedundantCase& c : cases) {
        Song song;
        song.timeMode = TimeMode::Absolute;
        test::addTracks(song, c.input);
        dropRedundantEvents(song);
        EXPECT_EQ(test::songText(song), c.output) << c.rule;
    }
}

TEST(DropRedundantEvents, ControllersThatActAsCommandsOrDependOnContextAlwaysStay) {
    // Data entry (6, 38), data increment and decrement, NRPN and RPN selects
    // (96 to 101), and the channel mode messages (120 to 127).
    for (int controller : {6, 38, 96, 97, 98, 99, 100, 101, 120, 121, 122, 123, 124, 125, 126, 127}) {
        char hexByte[3];
        std::snprintf(hexByte, sizeof hexByte, "%02X", controller);
        const std::string event = std::string("B0 ") + hexByte + " 00";
        Song song;
        song.timeMode = TimeMode::Absolute;
        test::addTracks(song, {"0 " + event + " | 1 " + event + " | 2 " + event});
        EXPECT_EQ(dropRedundantEvents(song), 0u) << controller;
        EXPECT_EQ(test::songText(song), Lines{"0 " + event + " | 1 " + event + " | 2 " + event}) << controller;
    }
}

TEST(DropRedundantEvents, CountsWhatItRemovesAndStartsFromDeltaTimes) {
    Song song;
    test::addTracks(song, {"0 C0 05 | 10 C0 05 | 0 C0 05 | 5 C0 06"});
    EXPECT_EQ(dropRedundantEvents(song), 2u);
    setTimeMode(song, TimeMode::Delta);
    EXPECT_EQ(test::songText(song), Lines{"0 C0 05 | 15 C0 06"});
}

TEST(DropRedundantEvents, JudgedInTheOrderTheOutputPlays) {
    // Division 480 to 24: events a few ticks apart meet on one new tick, where a
    // player takes them Track by Track.
    struct Case {
        const char* name;
        Lines input;
        Lines output;
    };
    const Case cases[] = {
        // Track 0's note-off at 3 plays before Track 1's note at 0: Track 1's own
        // note-off at 6 ends a sounding note and must stay.
        {"a note-off that ends a note on the same new tick",
         {"3 80 3C 00 | 1920 90 40 64 | 2400 80 40 00 | 2400 FF 2F", "0 90 3C 64 | 6 80 3C 00 | 6 FF 2F"},
         {"3 80 3C 00 | 1920 90 40 64 | 2400 80 40 00 | 2400 FF 2F", "0 90 3C 64 | 6 80 3C 00 | 6 FF 2F"}},
        // Track 1's volume 30 at 5 plays after Track 0's 120 at 12 (all on tick 0):
        // it sets 30 again and stays; its second 30, at 40, is the repeat.
        {"a controller value repeated after another Track's",
         {"0 B0 07 1E | 12 B0 07 78", "5 B0 07 1E | 40 B0 07 1E | 60 90 3C 64"},
         {"0 B0 07 1E | 12 B0 07 78", "5 B0 07 1E | 60 90 3C 64"}},
        {"repeats on later ticks still go", {"0 B0 07 1E | 100 B0 07 1E | 200 90 3C 64"},
         {"0 B0 07 1E | 200 90 3C 64"}},
    };
    for (const Case& c : cases) {
        Song song;
        song.division = 480;
        song.timeMode = TimeMode::Absolute;
        test::addTracks(song, c.input);
        dropRedundantEvents(song, OutputTicks::of(song, 24, Rescaling::Double));
        EXPECT_EQ(test::songText(song), c.output) << c.name;
    }
}
