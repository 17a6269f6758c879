// The program's single-file run made through the in-memory entry: the file is
// read whole, converted by convertBytes and written beside it, and the banner and
// the entry's console text go to standard error. Its output, console and exit
// status are compared with the program's.
//   convert_in_memory [OPTION]... FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/options.h"
#include "convert/convert_bytes.h"
#include "convert/output_path.h"
#include "messages/shared_messages.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    using namespace vorlanthe;
    const ConsoleEncoding encoding = detectConsoleEncoding();
    setConsoleEncoding(encoding);
    const RunSettings settings = readArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (settings.request != RunSettings::Request::Run || settings.batch || !settings.hasInputPath) return 3;
    std::ifstream in(settings.inputPath, std::ios::binary);
    if (!in) return 3;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BytesConsole console;
    console.encoding = encoding;
    console.inputName = settings.inputPath;
    if (!makeOutputPath(settings.inputPath, console.outputName)) return 3;
    const ConvertedBytes converted = convertBytes(file.data(), file.size(), settings, console);
    if (!settings.quiet) writeConsoleLine(shared_messages::kBanner);
    writeConsoleBytes(converted.console);
    if (converted.report.written) {
        std::ofstream out(console.outputName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(converted.output.data()),
                  static_cast<std::streamsize>(converted.output.size()));
        if (!out) return 3;
    }
    return exitCode(converted.status);
}
