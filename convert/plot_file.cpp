/*
 * Writes a run's SVG picture to its own file: an OutputFile is opened, written, flushed and
 * committed, each step only after the previous one succeeds, and on failure is abandoned with one
 * problem line naming the path and any system reason. plotInto hooks that writer into a
 * SongDestination.
 */
#include "convert/plot_file.h"

#include <cstdint>
#include <utility>

#include "platform/console.h"
#include "platform/file_output.h"
#include "platform/path_rules.h"

namespace vorlanthe {

namespace {

const char kPlotNotWritten[] = "plot not written: ";

}  // namespace

int writePlotFile(const std::string& path, const std::string& svg) {
    OutputFile file;
    const auto* data = reinterpret_cast<const std::uint8_t*>(svg.data());
    if (file.open(path) && file.write(data, svg.size()) && file.flush() && file.commit()) return 0;
    const int error = file.systemError();
    file.abandon();
    std::string line = consoleText(kPlotNotWritten) + shownPath(path);
    if (error != 0) line += consoleText(": " + systemErrorText(error));
    writeProblemBytesLine(std::move(line), FileSide::Input, {});
    return -1;
}

std::string plotNameOf(const std::string& inputPath) { return inputPath.substr(fileNameStart(inputPath)); }

void plotInto(SongDestination& destination, const std::string& plotPath, std::string name) {
    if (plotPath.empty()) return;
    // The lambda captures plotPath by reference, so the caller's string must outlive every call
    // the destination makes.
    destination.writePlot = [&plotPath](const std::string& svg) { return writePlotFile(plotPath, svg); };
    destination.plotName = std::move(name);
}

}  // namespace vorlanthe
