/*
 * Runs one conversion over bytes held in memory and gathers all it produces into a ConvertedBytes.
 * The settings overload plans an in-memory run and passes it to the plan overload. That overload
 * sends the thread's console into result.console and builds a read step over the caller's buffer.
 * Its destination's writers fill result.output or result.plot. It then calls convertSong with the
 * second reading alongside the first. The output is cleared or hashed afterwards, according to the
 * report's written flag.
 */
#include "convert/convert_bytes.h"

#include "convert/conversion.h"
#include "convert/plot_file.h"

namespace vorlanthe {

ConvertedBytes convertBytes(const std::uint8_t* data, std::size_t size, const ConvertSettings& settings,
                            const BytesConsole& console) {
    return convertBytes(data, size, planRun(settings, RunShape::InMemory), console);
}

ConvertedBytes convertBytes(const std::uint8_t* data, std::size_t size, const RunPlan& plan,
                            const BytesConsole& console) {
    const ConvertSettings& settings = plan.settings;
    ConvertedBytes result;
    // Quiet lines about the file name it, as the trace that tells which file it is is not shown.
    FileContext context{console.inputName, console.outputName, {}};
    const ThreadConsoleScope scope(result.console, console.encoding, settings.quiet,
                                   settings.quiet ? &context : nullptr);
    // The step only reads from data, so --verify's second reading on another thread may run it
    // while the first is still reading; data must stay alive until convertSong returns.
    const ReadStep read = [data, size](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
        bytesRead = size;
        return readSongFromBytes(song, data, size, {}, options);
    };
    SongDestination destination;
    destination.write = [&result](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                                  std::uint64_t& bytesWritten) {
        const int written = encodeSong(song, result.output, rewrite, encoding);
        if (written == 0) bytesWritten = result.output.size();
        return written;
    };
    destination.writeBytes = [&result](const std::vector<std::uint8_t>& bytes, std::uint64_t& bytesWritten) {
        result.output = bytes;
        bytesWritten = bytes.size();
        return 0;
    };
    // --never-larger's fallback: the output becomes a copy of the caller's own input bytes.
    destination.keepInput = [&result, data, size](std::uint64_t& bytesWritten) {
        result.output.assign(data, data + size);
        bytesWritten = size;
        return 0;
    };
    if (settings.plot) {
        destination.writePlot = [&result](const std::string& svg) {
            result.plot = svg;
            return 0;
        };
        // Without an input name, the picture is titled "input".
        destination.plotName = console.inputName.empty() ? std::string("input") : plotNameOf(console.inputName);
    }
    result.status = convertSong(plan, read, destination, result.report, {}, ReadAgain::Alongside);
    // Running out of memory part way through encoding leaves some bytes behind.
    if (!result.report.written) result.output.clear();
    // The hash covers result.output as finally kept, which under --never-larger may be the input's
    // own bytes.
    if (result.report.written && settings.hashOutput) {
        result.report.outputHash = hashBytes(result.output.data(), result.output.size());
        result.report.hashed = true;
    }
    return result;
}

}  // namespace vorlanthe
