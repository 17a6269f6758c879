#include "convert/run_passes.h"

#include "passes/channel_reduction.h"
#include "passes/meta_filter.h"
#include "passes/redundant_events.h"
#include "passes/time_base.h"
#include "passes/timing_budget.h"
#include "passes/timing_shift.h"
#include "passes/track_layout.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

SongRewrite runPasses(Song& song, const RunPlan& plan, RunReport* report, const PassObserver& afterEach) {
    const ConvertSettings& settings = plan.settings;
    RunReport unused;
    RunReport& counts = report != nullptr ? *report : unused;
    const auto done = [&afterEach](const char* pass) {
        if (afterEach) afterEach(pass);
    };
    if (settings.formatOption != kNoFormatAsked) {
        convertFormat(song, settings.formatOption);
    } else if (!plan.read.splitFormat0ByChannel && song.format == 0) {
        // Not laid out by channel as it was read: it is now.
        convertFormat(song, 1);
    }
    done("convertFormat");
    ChannelUse channelUse;  // gathered in the meta filter's walk
    counts.meta = filterMeta(song, settings.metaFlags, &channelUse);
    done("filterMeta");
    counts.silentChannelEvents = pruneSilentChannels(song, channelUse);
    done("pruneSilentChannels");
    // A timing budget chooses the division, and the rescale is exact. It is chosen
    // first: redundant events are judged in the order the output plays them.
    const bool budgeted = settings.maxShiftMs >= 0;
    const Rescaling rescaling = budgeted ? Rescaling::Exact : Rescaling::Double;
    std::uint16_t division = settings.targetDivision;
    if (budgeted) {
        division = smallestDivisionWithin(song, settings.maxShiftMs);
        done("smallestDivisionWithin");
    }
    if (settings.dropRedundant) {
        counts.redundantEvents = dropRedundantEvents(song, OutputTicks::of(song, division, rescaling));
        done("dropRedundantEvents");
    }
    counts.tracksRemoved = pruneEmptyTracks(song);
    done("pruneEmptyTracks");
    counts.divisionBefore = song.division;
    counts.headerRead = song.division != 0 || !song.tracks.empty();
    counts.timingKept = !midi::countsTicks(song.division);
    if (settings.report || settings.json) counts.largestShiftMs = largestShiftMs(song, division, rescaling);
    // Note-offs become note-ons of velocity 0 in the time base's own walk: the
    // timing is read from tempo events only, so nothing before it sees them change.
    // (A lambda, not the function's address, so that the walk inlines it.)
    const auto noteOffs = [](EventNode& event) { noteOffAsNoteOn(event); };
    SongRewrite asWritten;
    if (budgeted) {
        rescaleTimeBaseExactly(song, division, noteOffs);
    } else if (plan.timeBaseInWriter && midi::countsTicks(song.division)) {
        asWritten = rescaleAsWritten(song, division, noteOffs);
    } else {
        rescaleTimeBase(song, division, noteOffs);
    }
    counts.divisionAfter = asWritten ? asWritten.division : song.division;
    done("rescaleTimeBase");
    return asWritten;
}

}  // namespace vorlanthe
