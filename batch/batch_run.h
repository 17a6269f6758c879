#pragma once
// A batch run: every file of the command line and below its folders, converted
// one by one or on several threads, each file's lines in one block, in order.

#include "batch/batch_settings.h"
#include "convert/exit_status.h"

namespace vorlanthe {

// The banner, each file, the summary line; returns the batch's exit status, or
// 128 plus the signal's number when an interrupt stopped it.
ExitStatus runBatch(const BatchSettings& settings);

}  // namespace vorlanthe
