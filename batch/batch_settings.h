#pragma once
// What a batch is asked to do: every file's conversion, and which files, where
// their outputs go and how many at once.

#include <string>
#include <vector>

#include "convert/convert_settings.h"

namespace vorlanthe {

constexpr unsigned kMaxJobs = 256;

struct BatchSettings : ConvertSettings {
    // Every path argument in order.
    std::vector<std::string> paths;
    bool hasOutDir = false;  // --out-dir, -o
    std::string outDir;
    unsigned jobs = 1;  // --jobs, -j: files at once; 0 for one per processor
};

}  // namespace vorlanthe
