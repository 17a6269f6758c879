// Times each stage of a default run on one file, in process, console silenced:
// reading, each pass as runPasses applies it, writing.
//   stage_times FILE.mid
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/pipeline.h"
#include "platform/console.h"
#include "smf_read/smf_reader.h"
#include "smf_write/smf_writer.h"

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
    Stopwatch watch;
    auto owned = std::make_unique<Song>();
    Song& song = *owned;
    setTimeMode(song, TimeMode::Absolute);  // as the program reads
    ReadOptions options;
    options.splitFormat0ByChannel = true;  // as a default run reads
    options.readInBackground = true;
    readSong(song, path, nullptr, options);
    watch.lap("readSong");
    std::uint64_t events = 0;
    for (const Track& track : song.tracks) events += track.count;
    TrackRewrites rewrites;  // as the program runs: the time base in the writer's walk
    runPasses(song, RunSettings{}, [&watch](const char* pass) { watch.lap(pass); }, nullptr, &rewrites);
    writeSong(song, path + ".stage_times.mid", nullptr, rewrites, EncodingThreads::UpToTwo);
    watch.lap("writeSong");
    owned.reset();
    watch.lap("release");
    std::printf("%llu events read\n", static_cast<unsigned long long>(events));
    std::remove((path + ".stage_times.mid").c_str());
    return 0;
}
