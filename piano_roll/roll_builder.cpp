/*
 * Turns compareMusic's stream of note-ons, note-offs, matched times and tempo changes into a
 * PianoRoll of bounded size. Note-ons queue per side and row, and each note-off pairs with that
 * row's earliest open start. The pair becomes a bar through add, which keeps one bar per note
 * until a side passes kExactNotes, then merges, doubling the gap whenever kMergedNotes is passed.
 * Moved times are kept one by one up to kMarks, then only as occupied cells on a grid that
 * coarsens to stay under kMarks. finish comes last: it ends sounding notes at the last time seen
 * and turns cells into marks.
 */
#include "piano_roll/piano_roll.h"

#include <algorithm>
#include <cmath>

namespace vorlanthe {

namespace {

// A bar a note up to this many a side; merged bars are kept under the second.
constexpr std::size_t kExactNotes = 6000;
// Each time a side passes this many bars, its merge gap doubles and the bars are merged again.
constexpr std::size_t kMergedNotes = 60000;
// Most moved times kept one by one, and most cells kept after that.
constexpr std::size_t kMarks = 20000;

// Row index 0 to 2047, the layout open_ and lastOfRow use: channel 2, key 60 gives 316.
int rowOf(const RollNote& note) { return note.channel * 128 + note.key; }

// Row in the top 16 bits, cell number below them; the cell must be a whole number under 2^48 for
// the two to stay apart.
std::uint64_t cellKey(unsigned row, double cell) {
    return static_cast<std::uint64_t>(row) << 48 | static_cast<std::uint64_t>(cell);
}

}  // namespace

void RollBuilder::notePlayed(bool output, unsigned channel, unsigned key, bool on, double seconds) {
    // The latest time on either side; it sizes the merge gap and the move cell and ends notes
    // still sounding.
    last_ = std::max(last_, seconds);
    // Side 0 is the input, side 1 the output.
    Open& open = open_[output ? 1 : 0][channel * 128 + key];
    if (on) {
        open.starts.push_back(seconds);
        if (!output) ++roll_.inputNotes;
        return;
    }
    end(output ? 1 : 0, open, channel, key, seconds);
}

void RollBuilder::end(int side, Open& open, unsigned channel, unsigned key, double seconds) {
    // A note-off with no sounding note of that key is ignored.
    if (open.first == open.starts.size()) return;
    add(bars_[side], {open.starts[open.first], seconds, static_cast<std::uint8_t>(channel),
                      static_cast<std::uint8_t>(key)});
    // The first open start has ended; when none are left, the queue is emptied and restarted.
    if (++open.first == open.starts.size()) {
        open.starts.clear();
        open.first = 0;
    } else if (open.first >= 64 && open.first * 2 >= open.starts.size()) {
        // A key that never falls silent: what has ended goes.
        open.starts.erase(open.starts.begin(), open.starts.begin() + static_cast<std::ptrdiff_t>(open.first));
        open.first = 0;
    }
}

void RollBuilder::add(Bars& bars, const RollNote& note) {
    if (bars.gap < 0) {
        bars.notes.push_back(note);
        if (bars.notes.size() > kExactNotes) {
            // Too many to draw one by one: merged from here on, within a 4000th of
            // the music so far (a picture is about 1150 pixels across).
            bars.gap = std::max(last_ / 4000, 1e-6);
            // Merges everything gathered so far, so the whole side follows the new gap.
            merge(bars);
        }
        return;
    }
    // Only the row's most recent bar is tried for merging.
    std::int32_t& last = bars.lastOfRow[rowOf(note)];
    if (last >= 0) {
        RollNote& bar = bars.notes[static_cast<std::size_t>(last)];
        // Overlap with the gap as slack on either side: with a bar from 1.0 to 2.0 s and a gap of
        // 0.01 s, a note starting at 2.005 s joins it.
        if (note.start <= bar.end + bars.gap && note.end + bars.gap >= bar.start) {
            bar.start = std::min(bar.start, note.start);
            bar.end = std::max(bar.end, note.end);
            return;
        }
    }
    // The new bar becomes the row's latest, which later notes of the row are tried against.
    last = static_cast<std::int32_t>(bars.notes.size());
    bars.notes.push_back(note);
    if (bars.notes.size() > kMergedNotes) {
        // Doubling the gap and merging again brings the count down, so the bars grow coarser as
        // the music grows longer.
        bars.gap *= 2;
        merge(bars);
    }
}

// Merges the bars of each row that come within the gap, keeping them by start.
void RollBuilder::merge(Bars& bars) {
    std::vector<RollNote>& notes = bars.notes;
    // By row, then start, so that each row's bars lie together and one pass can merge them.
    std::sort(notes.begin(), notes.end(), [](const RollNote& a, const RollNote& b) {
        return rowOf(a) != rowOf(b) ? rowOf(a) < rowOf(b) : a.start < b.start;
    });
    std::size_t kept = 0;
    for (std::size_t at = 0; at < notes.size(); ++at) {
        // A bar joins the one kept before it when both are on the same row and it starts within
        // the gap of that bar's end; starts are sorted, so only the end can grow.
        if (kept > 0 && rowOf(notes[kept - 1]) == rowOf(notes[at]) && notes[at].start <= notes[kept - 1].end + bars.gap) {
            notes[kept - 1].end = std::max(notes[kept - 1].end, notes[at].end);
            continue;
        }
        notes[kept++] = notes[at];
    }
    notes.resize(kept);
    // Sorting moved every index, so lastOfRow is rebuilt: each row points at its bar with the
    // latest start.
    std::fill(bars.lastOfRow.begin(), bars.lastOfRow.end(), -1);
    for (std::size_t at = 0; at < notes.size(); ++at) bars.lastOfRow[rowOf(notes[at])] = static_cast<std::int32_t>(at);
}

void RollBuilder::noteMatched(unsigned channel, unsigned key, double inputSeconds, double outputSeconds) {
    // A difference of up to 1 ms counts as not moved and is neither counted nor marked.
    if (std::fabs(outputSeconds - inputSeconds) <= kMovedSeconds) return;
    ++roll_.movedTimes;
    addMove({inputSeconds, outputSeconds, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key)});
}

void RollBuilder::addMove(const RollMove& move) {
    if (moveCell_ < 0) {
        roll_.moves.push_back(move);
        if (roll_.moves.size() <= kMarks) return;
        // Too many to mark one by one: one mark a cell of a 2000th of the music so far.
        moveCell_ = std::max(last_ / 2000, 1e-6);
        for (const RollMove& kept : roll_.moves) {
            // Cells are numbered by output time.
            moveCells_.insert(cellKey(kept.channel * 128u + kept.key, std::floor(kept.to / moveCell_)));
        }
        roll_.moves.clear();
    } else {
        moveCells_.insert(cellKey(move.channel * 128u + move.key, std::floor(move.to / moveCell_)));
    }
    while (moveCells_.size() > kMarks) coarsenMoves();
}

// Cells twice as long: two neighbours become one.
void RollBuilder::coarsenMoves() {
    std::unordered_set<std::uint64_t> coarser;
    for (const std::uint64_t key : moveCells_) {
        const std::uint64_t row = key >> 48;
        // Halving the cell number joins cells 2n and 2n+1 into n, in step with moveCell_ doubling.
        coarser.insert(row << 48 | ((key & 0xFFFFFFFFFFFFull) >> 1));
    }
    moveCells_ = std::move(coarser);
    moveCell_ *= 2;
}

void RollBuilder::tempoChanged(double seconds, std::uint32_t tempo) { roll_.tempos.push_back({seconds, tempo}); }

PianoRoll RollBuilder::finish() {
    for (int side = 0; side < 2; ++side) {
        for (unsigned at = 0; at < open_[side].size(); ++at) {
            while (open_[side][at].first != open_[side][at].starts.size()) {
                // Each call ends the earliest open start, so the loop drains the queue; every note
                // left sounding ends at last_.
                end(side, open_[side][at], at / 128, at % 128, last_);
            }
        }
    }
    for (const std::uint64_t key : moveCells_) {
        const unsigned row = static_cast<unsigned>(key >> 48);
        // Each cell becomes one mark at its centre, with from and to equal.
        const double at = (static_cast<double>(key & 0xFFFFFFFFFFFFull) + 0.5) * moveCell_;
        roll_.moves.push_back({at, at, static_cast<std::uint8_t>(row / 128), static_cast<std::uint8_t>(row % 128)});
    }
    // Notes by start, as they are drawn.
    const auto byStart = [](const RollNote& a, const RollNote& b) { return a.start < b.start; };
    roll_.input = std::move(bars_[0].notes);
    roll_.output = std::move(bars_[1].notes);
    // stable_sort keeps the order add produced among notes with equal starts.
    std::stable_sort(roll_.input.begin(), roll_.input.end(), byStart);
    std::stable_sort(roll_.output.begin(), roll_.output.end(), byStart);
    return std::move(roll_);
}

}  // namespace vorlanthe
