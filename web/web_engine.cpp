// The engine as the browser page's worker calls it: plain C entry points over
// the in-memory engine. A conversion's result stays in the module's memory
// until the worker has copied what it needs and releases it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/convert_bytes.h"
#include "convert/output_path.h"
#include "json_lines/file_record.h"

using namespace vorlanthe;

namespace {

struct WebResult {
    ConvertedBytes converted;
    std::string record;      // the --json record's line
    std::string outputName;  // song.mid gives song_.mid
};

}  // namespace

extern "C" {

// layout: -1 as the file is, 0 one track, 1 one track a channel, 2 kept;
// maxShiftMs negative when the time base is asked for instead. The options are
// checked by the caller, as the module's are.
WebResult* vorlanthe_convert(const std::uint8_t* data, std::size_t size, const char* name, int layout, int meta,
                             int division, double maxShiftMs, int dropRedundant, int neverLarger, int verify,
                             int plot) {
    ConvertSettings settings;
    if (layout >= 0) settings.formatOption = static_cast<std::uint16_t>(layout);
    settings.metaFlags = static_cast<std::uint16_t>(meta);
    settings.targetDivision = static_cast<std::uint16_t>(division);
    settings.maxShiftMs = maxShiftMs;
    settings.dropRedundant = dropRedundant != 0;
    settings.neverLarger = neverLarger != 0;
    settings.verify = verify != 0;
    settings.plot = plot != 0;
    // The report is the --json record, as the Python module gives it; the
    // console only the warning and failure lines, as --quiet prints them.
    settings.json = true;
    settings.quiet = true;
    settings.hashOutput = true;

    auto* result = new WebResult;
    BytesConsole console;
    console.inputName = name;
    if (!makeOutputPath(console.inputName, result->outputName)) result->outputName = "output_.mid";
    console.outputName = result->outputName;
    const auto started = std::chrono::steady_clock::now();
    result->converted = convertBytes(data, size, settings, console);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result->record = fileRecordLine(conversionRecord(result->converted.status, result->converted.report, seconds));
    return result;
}

const std::uint8_t* vorlanthe_output(const WebResult* result) { return result->converted.output.data(); }
std::size_t vorlanthe_output_size(const WebResult* result) { return result->converted.output.size(); }
int vorlanthe_written(const WebResult* result) { return result->converted.report.written ? 1 : 0; }
int vorlanthe_exit_status(const WebResult* result) { return exitCode(result->converted.status); }
const char* vorlanthe_record(const WebResult* result) { return result->record.c_str(); }
const char* vorlanthe_console(const WebResult* result) { return result->converted.console.c_str(); }
const char* vorlanthe_plot(const WebResult* result) { return result->converted.plot.c_str(); }
const char* vorlanthe_output_name(const WebResult* result) { return result->outputName.c_str(); }
void vorlanthe_release(WebResult* result) { delete result; }

}  // extern "C"
