#pragma once
// The run's settings, read from the argument vector.

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_settings.h"

namespace vorlanthe {

// Everything a batch or a single conversion needs, and what only the command
// line has: the request, the one input path of a plain run, a usage error.
struct RunSettings : BatchSettings {
    enum class Request { Run, Help, Version, UsageError };
    Request request = Request::Run;
    bool hasInputPath = false;
    std::string inputPath;  // the last of paths, the one a plain run reads
    bool batch = false;     // --batch, -b, or implied by --out-dir
    bool toStandardOutput = false;  // -c, --stdout (and a run from "-")
    std::string usageError;  // with Request::UsageError: what was wrong
};

// Reads an option value: blanks, an optional sign, decimal digits up to the first
// other character. False when there is no digit or the magnitude exceeds 65535;
// a minus sign stores the negation modulo 65536. negative tells whether it had one.
bool readOptionNumber(const std::string& text, std::uint16_t& value, bool& negative);

// The arguments after the program's own name.
RunSettings readArguments(const std::vector<std::string>& arguments);

}  // namespace vorlanthe
