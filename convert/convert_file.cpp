#include "convert/convert_file.h"

namespace vorlanthe {

ExitStatus convertFile(const RunPlan& plan, const std::string& inputPath, const std::string& outputPath,
                       RunReport& report, OutputGuard* guard) {
    const ReadStep read = [&inputPath](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
        return readSong(song, inputPath, &bytesRead, options);
    };
    const GuardedOutput guarded{guard, inputPath};
    SongDestination destination;
    destination.named = !outputPath.empty();
    destination.write = [&](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                            std::uint64_t& bytesWritten) {
        OutputHash* hash = plan.settings.hashOutput ? &report.outputHash : nullptr;
        const int written = writeSong(song, outputPath, &bytesWritten, rewrite, encoding,
                                      guard != nullptr ? &guarded : nullptr, plan.outputFaults, hash);
        report.hashed = written == 0 && hash != nullptr;
        return written;
    };
    return convertSong(plan, read, destination, report);
}

}  // namespace vorlanthe
