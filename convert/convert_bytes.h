#pragma once
// The conversion engine as a library call: a Standard MIDI File's bytes and the
// settings in; the output's bytes (or none), the exit status, the report's
// figures and the console text the program would have printed for it out.
// No file is opened and no process setting read or changed; it may be called
// from any thread, several at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert_settings.h"
#include "convert/exit_status.h"
#include "convert/run_plan.h"
#include "convert/run_report.h"
#include "platform/console.h"

namespace vorlanthe {

struct BytesConsole {
    ConsoleEncoding encoding = ConsoleEncoding::Utf8;
    // Named on the lines a quiet run adds after a warning or failure
    // ("  input: song.mid"), as the program names its files.
    std::string inputName;
    std::string outputName;
};

struct ConvertedBytes {
    ExitStatus status = ExitStatus::NoOutput;
    std::vector<std::uint8_t> output;  // empty unless report.written
    RunReport report;                  // sizes, divisions, what each pass removed
    std::string console;               // the lines, in the console's encoding
    std::string plot;                  // with settings.plot: the picture, SVG (UTF-8)
};

// The lines are those of the program's run on one file after its banner.
ConvertedBytes convertBytes(const std::uint8_t* data, std::size_t size, const ConvertSettings& settings,
                            const BytesConsole& console = {});
// The same with the plan made beforehand (one made for RunShape::InMemory).
ConvertedBytes convertBytes(const std::uint8_t* data, std::size_t size, const RunPlan& plan,
                            const BytesConsole& console = {});

}  // namespace vorlanthe
