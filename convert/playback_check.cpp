/*
 * Reads the input a second time on a helper thread and compares it as music with the converted
 * bytes read back. InputReplay starts that reading when constructed. Its thread reads and surveys
 * the input, then blocks on the promised output division. It makes fingerprints only when a
 * division arrives and fingerprintsServe agrees. checkPlayback reads and surveys the output on the
 * calling thread, waits for the replay and then compares, drawing a piano roll when given a title.
 */
#include "convert/playback_check.h"

#include "platform/console.h"
#include "platform/helper_thread.h"
#include "smf_read/smf_reader.h"

namespace vorlanthe {

using compare_parts::Places;
using compare_parts::placesFor;

namespace {

// The output's bytes into a Song: true when they read with no warning or failure.
bool readOutput(const std::vector<std::uint8_t>& bytes, Song& song) {
    std::string unseen;
    const ThreadConsoleScope::Settings console = ThreadConsoleScope::current();
    // The reading prints quietly into a string that is thrown away; the local tally counts its
    // problem lines instead.
    const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
    ProblemTally problems;
    const ProblemTallyScope tally(&problems);
    const int result = readSongFromBytes(song, bytes.data(), bytes.size());
    // Any problem line makes readBack false, even when the reading returned 0.
    return result == 0 && problems.lines == 0;
}

}  // namespace

InputReplay::InputReplay(const ReadStep& read, const RunPlan& plan) {
    ReadOptions options = plan.read;
    options.splitFormat0ByChannel = true;
    // Taken here on the caller's thread, so that the helper's console scope uses the same
    // encoding.
    const ThreadConsoleScope::Settings console = ThreadConsoleScope::current();
    const double maxShiftMs = plan.settings.maxShiftMs;
    std::future<std::optional<std::uint16_t>> outputDivision = outputDivision_.get_future();
    done_ = std::async(helperLaunch(), [this, read, options, console, maxShiftMs,
                                        outputDivision = std::move(outputDivision)]() mutable {
        std::string unseen;
        const ThreadConsoleScope scope(unseen, console.encoding, true, nullptr);
        // A null tally keeps the second reading's problems out of the run's counts.
        const ProblemTallyScope uncounted(nullptr);
        std::size_t bytesRead = 0;
        read(song_, options, bytesRead);
        survey_ = surveyMusic(song_);
        // Blocks until tell is called: by expectOutputDivision with a division, or by wait or the
        // destructor with none, which ends the thread without fingerprints.
        const std::optional<std::uint16_t> division = outputDivision.get();
        if (!division) return;
        const Places places = placesFor(song_.division, *division, maxShiftMs);
        if (fingerprintsServe(places)) fingerprints_ = fingerprintInput(song_, survey_, places);
    });
}

InputReplay::~InputReplay() {
    // Telling none first means the thread is never left blocked on the division while the
    // destructor waits for it.
    tell(std::nullopt);
    if (done_.valid()) done_.wait();
}

void InputReplay::tell(std::optional<std::uint16_t> division) {
    // A promise can be set only once, so told_ makes later calls do nothing, e.g. wait after
    // expectOutputDivision.
    if (told_) return;
    told_ = true;
    outputDivision_.set_value(division);
}

void InputReplay::expectOutputDivision(std::uint16_t division) { tell(division); }

void InputReplay::wait() {
    tell(std::nullopt);
    // get rethrows what the thread threw and leaves done_ invalid, so the destructor's wait is
    // then skipped.
    if (done_.valid()) done_.get();
}

PlaybackCheck checkPlayback(InputReplay& input, const RunPlan& plan, const std::vector<std::uint8_t>& bytes,
                            const RollTitle* title) {
    PlaybackCheck check;
    Song output;
    check.readBack = readOutput(bytes, output);
    const MusicSurvey outputSurvey = surveyMusic(output);
    // The output is read and surveyed before waiting, so that work overlaps the replay thread's.
    input.wait();
    const CompareRules rules{plan.settings.maxShiftMs};
    if (title == nullptr) {
        // Only the undrawn comparison is given the fingerprints, if they were made.
        check.comparison = compareMusic(input.song(), input.survey(), output, outputSurvey, rules, nullptr,
                                        input.fingerprints());
        return check;
    }
    RollBuilder builder;
    check.comparison = compareMusic(input.song(), input.survey(), output, outputSurvey, rules, &builder);
    PianoRoll roll = builder.finish();
    roll.title = *title;
    // The largest shift is known only after the comparison, so it joins the title here.
    roll.title.largestShiftMs = check.comparison.largestShiftMs;
    check.picture = pianoRollSvg(roll);
    return check;
}

}  // namespace vorlanthe
