// The whole pipeline in memory on arbitrary bytes: read, every pass, encode.
// The first three bytes choose the options (--max-shift, --drop-redundant and
// --report among them), the rest is the file. Nothing is opened and the console
// goes nowhere.
//
// Besides crashes it looks for any disagreement between writer and reader: the
// encoded result, read back, must give the same Song (as text); and for any
// between the passes in place and the run as the program makes it (the in-memory
// entry: times read as absolute, a format 0 file split as read, the time base in
// the writer's walk): both must write the same bytes;
// and reading with and without the runs of channel events must agree; and
// --verify with --plot either keeps the output as it was or writes none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_bytes.h"
#include "convert/run_passes.h"
#include "platform/console.h"
#include "smf_read/smf_reader.h"
#include "smf_read/track_decoder.h"
#include "smf_write/smf_writer.h"
#include "smf_write/track_encoder.h"
#include "song/midi_bytes.h"
#include "support/song_text.h"

namespace {

using namespace vorlanthe;

// Values around every edge of each option, the ones the command line refuses
// included: the passes must be defined for all of them.
constexpr std::uint16_t kFormats[] = {kNoFormatAsked, 0, 1, 2};
constexpr std::uint16_t kDivisions[] = {24, 1, 96, 480, 32767, 0, 0x8000, 65535};

// What reading a written Song back gives by the reader's own rules: a text event
// loses one trailing zero byte, and one left empty is dropped, its time passed to
// the next Event of its Track.
Song asReadBack(const Song& song) {
    Song expected;
    expected.format = song.format;
    expected.division = song.division;
    for (const Track& track : song.tracks) {
        Track copy = makeTrack(expected);
        std::uint32_t carried = 0;
        for (EventIndex pos : eventsOf(track)) {
            const EventNode& event = eventAt(track, pos);
            ByteView payload = payloadOf(track, pos);
            if (event.status == midi::kMetaStatus && textEventName(event.data1) != nullptr) {
                if (payload.size > 0 && payload.data[payload.size - 1] == 0) --payload.size;
                if (payload.size == 0) {
                    carried += event.time;
                    continue;
                }
            }
            appendNewEvent(copy, event.time + carried, event.status, event.data1, event.data2, payload.data,
                           payload.size);
            carried = 0;
        }
        if (!isEmpty(copy)) appendTrack(expected, std::move(copy));
    }
    return expected;
}

void checkReadBack(Song& song) {
    std::vector<std::uint8_t> file;
    if (encodeSong(song, file) != 0) return;  // more Tracks than a header counts
    Song reread;
    if (readSongFromBytes(reread, file.data(), file.size()) != 0) {
        std::fprintf(stderr, "the written file does not read back whole\n");
        std::abort();
    }
    const std::vector<std::string> expected = test::songText(asReadBack(song));
    const std::vector<std::string> got = test::songText(reread);
    if (expected != got || reread.format != song.format || reread.division != song.division) {
        std::fprintf(stderr, "read back differs: %zu Tracks written, %zu read\n", expected.size(), got.size());
        for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
            const std::string want = i < expected.size() ? expected[i] : "(none)";
            const std::string have = i < got.size() ? got[i] : "(none)";
            if (want != have) {
                std::fprintf(stderr, "Track %zu\n written: %.2000s\n read:    %.2000s\n", i, want.c_str(), have.c_str());
                break;
            }
        }
        std::abort();
    }
}

// Runs of channel events are decoded straight from memory; event by event they
// must give the same Song.
void checkChannelRuns(const std::uint8_t* data, std::size_t size) {
    ReadOptions oneByOne;
    oneByOne.channelRuns = false;
    Song expected;
    const int expectedResult = readSongFromBytes(expected, data, size, {}, oneByOne);
    Song got;
    if (readSongFromBytes(got, data, size) != expectedResult || test::songText(got) != test::songText(expected)) {
        std::fprintf(stderr, "channel runs decode differently from events one by one\n");
        std::abort();
    }
}

// The run as the program makes it, through the in-memory entry: its file must be
// the one the passes in place give, written where that one is.
void checkRunAsWritten(const std::uint8_t* data, std::size_t size, const ConvertSettings& settings, int readResult,
                       Song& inPlace) {
    const ConvertedBytes converted = convertBytes(data, size, settings);
    std::vector<std::uint8_t> expected;
    const bool writes = encodeSong(inPlace, expected) == 0 && !(readResult != 0 && inPlace.tracks.empty());
    if (converted.report.written != writes || (writes && converted.output != expected)) {
        std::fprintf(stderr, "the run as written differs from the passes in place: %zu bytes, %zu\n",
                     converted.output.size(), expected.size());
        std::abort();
    }
    // Checked and drawn: the output either passes as it was or is not written.
    ConvertSettings checked = settings;
    checked.verify = true;
    checked.plot = true;
    const ConvertedBytes verified = convertBytes(data, size, checked);
    const bool refused = !verified.report.written && verified.status == ExitStatus::NoOutput;
    if (verified.report.written ? verified.output != converted.output : (converted.report.written && !refused)) {
        std::fprintf(stderr, "--verify changed what is written\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    setConsoleSink([](std::string_view) {});
    ConvertSettings settings;
    settings.formatOption = kFormats[data[0] & 3];
    settings.metaFlags = static_cast<std::uint16_t>(data[1] | ((data[0] & 0x10) ? 0x100 : 0));
    settings.targetDivision = kDivisions[data[2] & 7];
    settings.dropRedundant = (data[0] & 0x40) != 0;
    settings.report = (data[0] & 0x80) != 0;
    constexpr double kBudgets[] = {-1, 0, 2, 20};  // no --max-shift, then three budgets
    settings.maxShiftMs = kBudgets[(data[0] >> 2) & 3];
    // Some runs encode into a stream that fills up, as a full device would.
    const bool limited = (data[0] & 0x20) != 0;
    const std::size_t limit = limited ? (data[2] >> 3) * 7u : static_cast<std::size_t>(-1);

    checkChannelRuns(data + 3, size - 3);
    // The program's plan, every pass in place after a plain read: its twin.
    RunPlan inPlace = planRun(settings, RunShape::InMemory);
    inPlace.read = ReadOptions{};
    inPlace.timeBaseInWriter = false;
    Song song;
    const int readResult = readSongFromBytes(song, data + 3, size - 3);
    RunReport report;
    (void)runPasses(song, inPlace, &report);
    if (!(report.largestShiftMs >= 0)) {
        std::fprintf(stderr, "largest shift %f ms\n", report.largestShiftMs);
        std::abort();
    }
    setTimeMode(song, TimeMode::Delta);
    if (!limited) {
        checkRunAsWritten(data + 3, size - 3, settings, readResult, song);
        checkReadBack(song);
        return 0;
    }
    for (const Track& track : song.tracks) {
        ByteStream out;
        out.limit = limit;
        encodeTrack(out, track);
    }
    return 0;
}
