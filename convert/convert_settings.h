#pragma once
// What one conversion is asked to do: the layout, the events to drop, the time
// base, and what it tells.

#include <cstdint>

namespace vorlanthe {

constexpr std::uint16_t kNoFormatAsked = 65535;

struct ConvertSettings {
    std::uint16_t formatOption = kNoFormatAsked;  // /F
    std::uint16_t metaFlags = 3;                  // /M
    std::uint16_t targetDivision = 24;            // /T
    bool dropRedundant = false;  // --drop-redundant
    bool report = false;         // --report
    bool quiet = false;          // --quiet, -q
    // --max-shift: the timing budget in milliseconds that chooses the division
    // instead of /T; negative when not asked for.
    double maxShiftMs = -1;
    // The output's hash in the report (for --json).
    bool hashOutput = false;
    // --json: a record of each file on standard output; repeated warnings held
    // back as with --quiet.
    bool json = false;
    // --never-larger: a converted file not smaller than its input is not written;
    // the input's own bytes are, as the output.
    bool neverLarger = false;
    // --verify: the output is read back and compared with the input as music
    // before it is written; one that does not play the same is not written.
    bool verify = false;
    // The in-memory entry's picture of the run (--plot's SVG), in its result; a
    // file run is given the picture's path instead.
    bool plot = false;
};

}  // namespace vorlanthe
