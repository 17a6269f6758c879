#pragma once
// A picture of a conversion: the input's notes and the output's over time, the
// notes that moved, the tempo map, and a title with the run's figures. The record
// is made from the walk that compares the two files (RollBuilder) and drawn as
// SVG (pianoRollSvg), by the program and by the browser page alike.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "verify/music_compare.h"

namespace vorlanthe {

struct RollNote {
    double start;  // seconds
    double end;
    std::uint8_t channel;  // 0 to 15
    std::uint8_t key;
};

// A note's start or end and its output twin, played more than 1 ms apart.
struct RollMove {
    double from;  // seconds in the input
    double to;    // in the output
    std::uint8_t channel;
    std::uint8_t key;
};

struct RollTempo {
    double seconds;
    std::uint32_t tempo;  // microseconds per quarter note
};

struct RollTitle {
    std::string name;  // UTF-8
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::uint16_t divisionBefore = 0;
    std::uint16_t divisionAfter = 0;
    double largestShiftMs = 0;
};

// A large file's notes come merged: bars of one row (side, channel and key) that
// meet or come closer than a small part of the music's length are one, so that
// the record stays small however long the file.
struct PianoRoll {
    RollTitle title;
    std::vector<RollNote> input;   // by start
    std::vector<RollNote> output;  // by start
    std::vector<RollMove> moves;
    std::vector<RollTempo> tempos;  // the input's changes; 500,000 before the first
    std::uint64_t inputNotes = 0;   // notes of the input, merged or not
    std::uint64_t movedTimes = 0;   // starts and ends that moved, marked or not
};

// Notes shorter than this apart count as not moved.
constexpr double kMovedSeconds = 0.001;

// Gathers a PianoRoll from compareMusic's walk: each note from its note-on to the
// note-off that ends it (or the end of the music).
class RollBuilder : public MusicObserver {
public:
    void notePlayed(bool output, unsigned channel, unsigned key, bool on, double seconds) override;
    void noteMatched(unsigned channel, unsigned key, double inputSeconds, double outputSeconds) override;
    void tempoChanged(double seconds, std::uint32_t tempo) override;

    // The roll, with the notes still sounding ended at the last time seen.
    PianoRoll finish();

private:
    struct Open {
        std::vector<double> starts;  // sounding notes of one key, first started first
        std::size_t first = 0;
    };
    // One side's bars: a bar a note until there are too many, then merged.
    struct Bars {
        std::vector<RollNote> notes;
        std::vector<std::int32_t> lastOfRow = std::vector<std::int32_t>(16 * 128, -1);
        double gap = -1;  // seconds within which a row's notes are merged; -1: none are
    };
    void end(int side, Open& open, unsigned channel, unsigned key, double seconds);
    void add(Bars& bars, const RollNote& note);
    void merge(Bars& bars);
    void addMove(const RollMove& move);
    void coarsenMoves();

    PianoRoll roll_;
    Bars bars_[2];
    std::vector<Open> open_[2] = {std::vector<Open>(16 * 128), std::vector<Open>(16 * 128)};
    // Past kMarks, one mark a row and cell of this many seconds: the cells' keys
    // (row and cell number), and their number doubled as the cells are.
    double moveCell_ = -1;
    std::unordered_set<std::uint64_t> moveCells_;
    double last_ = 0;
};

// The roll as a standalone SVG document (UTF-8), about 1200 by 700 pixels and,
// however many notes, a few megabytes at most: notes that meet on a row of
// pixels are merged into one bar.
std::string pianoRollSvg(const PianoRoll& roll);

}  // namespace vorlanthe
