#pragma once
// A single run whose output goes to standard output, for a pipeline: from a
// file, or from standard input ("-"). The output's bytes are written once the
// whole conversion is done, so a run that fails writes none.

#include <string>

#include "convert/exit_status.h"
#include "convert/run_plan.h"
#include "convert/run_report.h"

namespace vorlanthe {

// The path that names standard input.
inline constexpr char kStandardInputPath[] = "-";

// A plotPath asks for the run's picture there (--plot).
ExitStatus convertToStandardOutput(const RunPlan& plan, const std::string& inputPath, RunReport& report,
                                   const std::string& plotPath = {});

}  // namespace vorlanthe
