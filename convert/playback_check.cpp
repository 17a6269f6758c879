#include "convert/playback_check.h"

#include "platform/console.h"
#include "platform/helper_thread.h"
#include "smf_read/smf_reader.h"

namespace vorlanthe {

namespace {

// The output's bytes into a Song: true when they read with no warning or failure.
bool readOutput(const std::vector<std::uint8_t>& bytes, Song& song) {
    std::string unseen;
    const ThreadConsoleScope::Settings console = ThreadConsoleScope::current();
    const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
    ProblemTally problems;
    const ProblemTallyScope tally(&problems);
    const int result = readSongFromBytes(song, bytes.data(), bytes.size());
    return result == 0 && problems.lines == 0;
}

}  // namespace

InputReplay::InputReplay(const ReadStep& read, const RunPlan& plan) {
    ReadOptions options = plan.read;
    options.splitFormat0ByChannel = true;
    const ThreadConsoleScope::Settings console = ThreadConsoleScope::current();
    done_ = std::async(helperLaunch(), [this, read, options, console]() {
        std::string unseen;
        const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
        const ProblemTallyScope uncounted(nullptr);
        std::size_t bytesRead = 0;
        read(song_, options, bytesRead);
        survey_ = surveyMusic(song_);
    });
}

InputReplay::~InputReplay() {
    if (done_.valid()) done_.wait();
}

void InputReplay::wait() {
    if (done_.valid()) done_.get();
}

PlaybackCheck checkPlayback(InputReplay& input, const RunPlan& plan, const std::vector<std::uint8_t>& bytes,
                            const RollTitle* title) {
    PlaybackCheck check;
    Song output;
    check.readBack = readOutput(bytes, output);
    const MusicSurvey outputSurvey = surveyMusic(output);
    input.wait();
    const CompareRules rules{plan.settings.maxShiftMs};
    if (title == nullptr) {
        check.comparison = compareMusic(input.song(), input.survey(), output, outputSurvey, rules);
        return check;
    }
    RollBuilder builder;
    check.comparison = compareMusic(input.song(), input.survey(), output, outputSurvey, rules, &builder);
    PianoRoll roll = builder.finish();
    roll.title = *title;
    roll.title.largestShiftMs = check.comparison.largestShiftMs;
    check.picture = pianoRollSvg(roll);
    return check;
}

}  // namespace vorlanthe
