#pragma once
// --verify and --plot: the converted bytes, before they are written, read back and
// compared as music with the input, read again as it was read for the conversion.

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "piano_roll/piano_roll.h"
#include "verify/music_compare.h"

namespace vorlanthe {

// The input read again on a thread of its own, from when the conversion starts
// until the check needs it; what the reading prints is not shown. A format 0
// file is laid out by channel as it is read, so that its notes are compared
// channel by channel, each Track walked once. Once told the output's division,
// the thread goes on to make the input's fingerprints while the output is made.
class InputReplay {
public:
    InputReplay(const ReadStep& read, const RunPlan& plan);
    ~InputReplay();  // waits for the thread
    InputReplay(const InputReplay&) = delete;
    InputReplay& operator=(const InputReplay&) = delete;

    // The division the output is written with.
    void expectOutputDivision(std::uint16_t division);
    // Waits for the thread; what it threw (running out of memory) is thrown here.
    void wait();
    const Song& song() const { return song_; }
    const MusicSurvey& survey() const { return survey_; }
    // None when the output's division was not told or timing is not checked to the tick.
    const ChannelFingerprints* fingerprints() const { return fingerprints_ ? &*fingerprints_ : nullptr; }

private:
    void tell(std::optional<std::uint16_t> division);

    Song song_;
    MusicSurvey survey_;
    std::optional<ChannelFingerprints> fingerprints_;
    std::promise<std::optional<std::uint16_t>> outputDivision_;
    bool told_ = false;
    std::future<void> done_;
};

struct PlaybackCheck {
    bool readBack = false;  // the output read back with no warning or failure
    MusicComparison comparison;
    std::string picture;  // SVG, when a title was given
};

// With title, the picture of both files is drawn too.
PlaybackCheck checkPlayback(InputReplay& input, const RunPlan& plan, const std::vector<std::uint8_t>& bytes,
                            const RollTitle* title);

}  // namespace vorlanthe
