#pragma once
// A batch run: every file of the command line and below its folders, converted
// one by one or on several threads, each file's lines in one block, in order.

#include "cli/options.h"

namespace vorlanthe {

// The banner, each file, the summary line; returns the batch's exit status, or
// 128 plus the signal's number when an interrupt stopped it.
int runBatch(const RunSettings& settings);

}  // namespace vorlanthe
