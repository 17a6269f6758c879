#pragma once
// One file converted into another: the conversion with the reader and the
// writer at its ends.

#include <string>

#include "convert/conversion.h"
#include "platform/output_guard.h"

namespace vorlanthe {

// An empty outputPath means no output name could be made. A batch's file comes
// with the run's output guard. Prints through the calling thread's console.
// A plotPath asks for the run's picture there (--plot).
ExitStatus convertFile(const RunPlan& plan, const std::string& inputPath, const std::string& outputPath,
                       RunReport& report, OutputGuard* guard = nullptr, const std::string& plotPath = {});

}  // namespace vorlanthe
