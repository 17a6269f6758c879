#include "convert/run_plan.h"

namespace vorlanthe {

RunPlan planRun(const ConvertSettings& settings, RunShape shape) {
    RunPlan plan;
    plan.settings = settings;
    // Done as it is read, the split of a format 0 file is one copy of every Event less.
    plan.read.splitFormat0ByChannel = settings.formatOption == kNoFormatAsked;
    // A second core reads a large file while the first decodes it; a batch keeps
    // the cores busy with files of its own.
    plan.read.readInBackground = shape == RunShape::SingleFile;
    // A second core encodes half a large Song, unless several files are converted at once.
    plan.encoding.threads = shape == RunShape::BatchAtOnce ? EncodingThreads::One : EncodingThreads::UpToTwo;
    return plan;
}

}  // namespace vorlanthe
