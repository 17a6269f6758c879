#include "convert/playback_check.h"

#include <future>

#include "platform/console.h"
#include "smf_read/smf_reader.h"

namespace vorlanthe {

namespace {

// The input again, into a Song of delta times; its lines go nowhere.
int readInputAgain(const ReadStep& read, const ReadOptions& options, ThreadConsoleScope::Settings console,
                   Song& song) {
    std::string unseen;
    const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
    const ProblemTallyScope uncounted(nullptr);
    std::size_t bytesRead = 0;
    return read(song, options, bytesRead);
}

// The output's bytes into a Song: true when they read with no warning or failure.
bool readOutput(const std::vector<std::uint8_t>& bytes, const ReadOptions& options,
                ThreadConsoleScope::Settings console, Song& song) {
    std::string unseen;
    const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
    ProblemTally problems;
    const ProblemTallyScope tally(&problems);
    const int result = readSongFromBytes(song, bytes.data(), bytes.size(), {}, options);
    return result == 0 && problems.lines == 0;
}

}  // namespace

PlaybackCheck checkPlayback(const ReadStep& read, const RunPlan& plan, const std::vector<std::uint8_t>& bytes,
                            const RollTitle* title) {
    PlaybackCheck check;
    // A format 0 file laid out by channel as it is read: its notes are then
    // compared channel by channel, each Track walked once.
    ReadOptions options = plan.read;
    options.splitFormat0ByChannel = true;
    const ThreadConsoleScope::Settings console = ThreadConsoleScope::current();
    Song input;
    Song output;
    // The two reads are apart: the input is read again on a thread of its own.
    std::future<int> inputRead = std::async(std::launch::async, [&]() {
        return readInputAgain(read, options, console, input);
    });
    ReadOptions outputOptions;
    outputOptions.readInBackground = false;
    check.readBack = readOutput(bytes, outputOptions, console, output);
    inputRead.get();
    const CompareRules rules{plan.settings.maxShiftMs};
    if (title == nullptr) {
        check.comparison = compareMusic(input, output, rules);
        return check;
    }
    RollBuilder builder;
    check.comparison = compareMusic(input, output, rules, &builder);
    PianoRoll roll = builder.finish();
    roll.title = *title;
    roll.title.largestShiftMs = check.comparison.largestShiftMs;
    check.picture = pianoRollSvg(roll);
    return check;
}

}  // namespace vorlanthe
