#pragma once
// --verify and --plot: the converted bytes, before they are written, read back and
// compared as music with the input, read again as it was read for the conversion.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "piano_roll/piano_roll.h"
#include "verify/music_compare.h"

namespace vorlanthe {

struct PlaybackCheck {
    bool readBack = false;  // the output read back with no warning or failure
    MusicComparison comparison;
    std::string picture;  // SVG, when a title was given
};

// read is called once more; what it prints is not shown. With title, the
// picture of both files is drawn too.
PlaybackCheck checkPlayback(const ReadStep& read, const RunPlan& plan, const std::vector<std::uint8_t>& bytes,
                            const RollTitle* title);

}  // namespace vorlanthe
