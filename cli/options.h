#pragma once
// The run's settings, read from the argument vector.

#include <cstdint>
#include <string>
#include <vector>

namespace vorlanthe {

constexpr std::uint16_t kNoFormatAsked = 65535;
constexpr unsigned kMaxJobs = 256;

struct RunSettings {
    enum class Request { Run, Help, Version, UsageError };
    Request request = Request::Run;
    bool hasInputPath = false;
    std::string inputPath;
    std::uint16_t formatOption = kNoFormatAsked;
    std::uint16_t metaFlags = 3;
    std::uint16_t targetDivision = 24;
    bool dropRedundant = false;  // --drop-redundant
    bool report = false;         // --report
    bool quiet = false;          // --quiet, -q
    // --max-shift: the timing budget in milliseconds that chooses the division
    // instead of /T; negative when not asked for.
    double maxShiftMs = -1;
    // Every path argument in order; inputPath is the last, the one a plain run reads.
    std::vector<std::string> paths;
    bool batch = false;      // --batch, -b, or implied by --out-dir
    bool hasOutDir = false;  // --out-dir, -o
    std::string outDir;
    unsigned jobs = 1;  // --jobs, -j: files at once; 0 for one per processor
    std::string usageError;  // with Request::UsageError: what was wrong
};

// Reads an option value: blanks, an optional sign, decimal digits up to the first
// other character. False when there is no digit or the magnitude exceeds 65535;
// a minus sign stores the negation modulo 65536. negative tells whether it had one.
bool readOptionNumber(const std::string& text, std::uint16_t& value, bool& negative);

// The arguments after the program's own name.
RunSettings readArguments(const std::vector<std::string>& arguments);

}  // namespace vorlanthe
