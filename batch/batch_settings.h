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
    // --files-from: a list of further paths, one per line or, with --null, each
    // ended by a NUL byte; "-" reads it from standard input.
    bool hasFilesFrom = false;
    std::string filesFrom;
    bool nullSeparated = false;  // --null, -0
    // --skip-existing: a file whose output stands and is not older than it is
    // skipped, so that a stopped run goes on where it stopped.
    bool skipExisting = false;
    // --shard K/N: only the files of shard K (1 to N) of N; shardCount 0 for all.
    unsigned shard = 0;
    unsigned shardCount = 0;
    // --plot: the picture's file, or in a batch the folder of every file's picture;
    // empty when none is asked for.
    std::string plotPath;
};

}  // namespace vorlanthe
