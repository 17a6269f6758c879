#pragma once
// What a batch run will do with each file, decided before any is converted: the
// files in order, their outputs, and those that must not be written.

#include <string>
#include <vector>

#include "batch/batch_settings.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vorlanthe {

struct BatchFile {
    enum class Verdict {
        Convert,
        Fail,  // not converted: problem says why
        Skip,  // the same file as an earlier one of the run
    };
    std::string inputPath;
    std::string outputPath;  // empty when no output name can be made
    std::string plotPath;    // --plot: the picture's, below the plot folder
    bool isRegularFile = false;  // the input, as planned: then inputIdentity tells which
    FileIdentity inputIdentity;
    Verdict verdict = Verdict::Convert;
    // For Fail and Skip: the line to print in the file's turn, the program's text
    // (UTF-8) and then, when set, another file's path.
    std::string problem;
    std::string otherPath;
    // For Fail: the file and side the line is about, and the reason (errno text).
    FileSide side = FileSide::Input;
    std::string reason;
};

struct BatchPlan {
    std::vector<BatchFile> files;
    std::size_t ownOutputsSkipped = 0;  // "X_.ext" beside "X.ext" in a walked folder
    std::size_t leftToOtherShards = 0;  // files found that other shards convert
    // The --files-from list could not be read (listError tells why): nothing planned.
    bool listUnread = false;
    int listError = 0;
};

// Walks the folders among settings.paths and then among the listed paths, names
// every output (creating the output folders they need), keeps only the files of
// the shard asked for, and fails every file whose output would replace an input
// of the run or the output of an earlier file, comparing files, not spellings.
BatchPlan planBatch(const BatchSettings& settings);

}  // namespace vorlanthe
