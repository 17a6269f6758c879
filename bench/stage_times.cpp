// Times each stage of a default run on one file, in process, console silenced:
// reading, each pass as the run applies it, writing, giving the Song back.
//   stage_times FILE.mid
#include <chrono>
#include <cstdio>
#include <string>

#include "convert/conversion.h"
#include "platform/console.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stopwatch {
    Clock::time_point last = Clock::now();
    void lap(const char* stage) {
        const Clock::time_point now = Clock::now();
        std::printf("%-22s %8.3f s\n", stage, std::chrono::duration<double>(now - last).count());
        last = now;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using namespace vorlanthe;
    setConsoleSink([](std::string_view) {});
    const std::string path = argv[1];
    const std::string output = path + ".stage_times.mid";
    Stopwatch watch;
    std::uint64_t events = 0;
    // The program's default run on one file, each end timed as it finishes.
    const ReadStep read = [&](Song& song, const ReadOptions& options, std::size_t& bytesRead) {
        const int result = readSong(song, path, &bytesRead, options);
        watch.lap("readSong");
        for (const Track& track : song.tracks) events += eventCount(track);
        return result;
    };
    SongDestination destination;
    destination.write = [&](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                            std::uint64_t& bytesWritten) {
        const int result = writeSong(song, output, &bytesWritten, rewrite, encoding);
        watch.lap("writeSong");
        return result;
    };
    RunReport report;
    convertSong(planRun(ConvertSettings{}, RunShape::SingleFile), read, destination, report,
                [&watch](const char* pass) { watch.lap(pass); });
    watch.lap("release");
    std::printf("%llu events read\n", static_cast<unsigned long long>(events));
    std::remove(output.c_str());
    return 0;
}
