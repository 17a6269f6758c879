#include "piano_roll/piano_roll.h"

#include <algorithm>
#include <cmath>

namespace vorlanthe {

void RollBuilder::notePlayed(bool output, unsigned channel, unsigned key, bool on, double seconds) {
    last_ = std::max(last_, seconds);
    Open& open = open_[output ? 1 : 0][channel * 128 + key];
    if (on) {
        open.starts.push_back(seconds);
        return;
    }
    end(output ? roll_.output : roll_.input, open, channel, key, seconds);
}

void RollBuilder::end(std::vector<RollNote>& notes, Open& open, unsigned channel, unsigned key, double seconds) {
    if (open.first == open.starts.size()) return;
    notes.push_back({open.starts[open.first], seconds, static_cast<std::uint8_t>(channel),
                     static_cast<std::uint8_t>(key)});
    if (++open.first == open.starts.size()) {
        open.starts.clear();
        open.first = 0;
    }
}

void RollBuilder::noteMatched(unsigned channel, unsigned key, double inputSeconds, double outputSeconds) {
    if (std::fabs(outputSeconds - inputSeconds) <= kMovedSeconds) return;
    roll_.moves.push_back(
        {inputSeconds, outputSeconds, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key)});
}

void RollBuilder::tempoChanged(double seconds, std::uint32_t tempo) { roll_.tempos.push_back({seconds, tempo}); }

PianoRoll RollBuilder::finish() {
    for (int side = 0; side < 2; ++side) {
        for (unsigned at = 0; at < open_[side].size(); ++at) {
            while (open_[side][at].first != open_[side][at].starts.size()) {
                end(side == 1 ? roll_.output : roll_.input, open_[side][at], at / 128, at % 128, last_);
            }
        }
    }
    // Notes by start, as they are drawn.
    const auto byStart = [](const RollNote& a, const RollNote& b) { return a.start < b.start; };
    std::stable_sort(roll_.input.begin(), roll_.input.end(), byStart);
    std::stable_sort(roll_.output.begin(), roll_.output.end(), byStart);
    return std::move(roll_);
}

}  // namespace vorlanthe
