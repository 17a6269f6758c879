/*
 * Compares the notes of two Songs, one channel at a time or all channels in one walk, and keeps
 * the earliest difference. For each channel three ways are tried in turn: equal fingerprints, then
 * a one-to-one comparison in blocks, then the NoteComparer walk. That last walk pairs each note
 * event with its twin through per-key queues while it builds each file's channel state.
 * compareNotes chooses between channel-by-channel and all-channel walking from the surveys, and
 * for a large file it may split the channels over two threads by their Event counts.
 */
#include "verify/note_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <vector>

#include "platform/helper_thread.h"
#include "song/midi_bytes.h"
#include "verify/music_clock.h"
#include "verify/channel_walk.h"
#include "verify/play_order.h"

namespace vorlanthe {

using namespace compare_parts;

namespace {

using namespace channel_walk;

// A note event of one file waiting for its twin in the other.
struct Pending {
    double pos;           // where it is compared
    std::int64_t tick;    // in its own file
    double seconds;       // in its own file
    std::uint64_t state;  // a note-on's channel state
    // Index into snapshots_ of the slot values kept for a detailed walk's note-on, or kNoSnapshot.
    std::uint32_t snapshot;
    std::uint8_t velocity;
    bool on;
    // Which file it came from. A queue holds one file's items at a time, because an item of the
    // other file takes its front instead of being pushed.
    bool output;
};

// A first-in, first-out queue over a vector and a head index. pop only moves the head, and the
// consumed part is erased once it is at least 64 items and half the vector, e.g. head 64 of 128
// items erases 64, while head 64 of 200 waits.
class Queue {
public:
    bool empty() const { return head_ == items_.size(); }
    Pending& front() { return items_[head_]; }
    const Pending& front() const { return items_[head_]; }
    void push(const Pending& item) { items_.push_back(item); }
    void pop() {
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ >= 64 && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

private:
    std::vector<Pending> items_;
    std::size_t head_ = 0;
};

// One file's side of the walk: its play order over the Tracks that hold the channel, or over all
// Tracks, its own clock over its own tempos, and the channel states built from the events taken so
// far.
struct Side {
    Side(const Song& of, const MusicSurvey& survey, int channel, const std::vector<std::uint32_t>* tracks, bool isOutput)
        : song(of), order(of, channel, tracks), clock(of.division, survey.tempos), tempos(&survey.tempos),
          division(of.division), output(isOutput) {}
    const Song& song;
    PlayOrder order;
    MusicClock clock;
    const std::vector<TempoAt>* tempos;
    std::uint16_t division;
    bool output;
    // Indexed by each event's own channel, so the all-channel walk keeps 16 separate states.
    std::array<ChannelState, 16> channels;
    // The next note event, placed, with the state its channel has then.
    bool has = false;
    PlayedEvent next;
    bool on = false;
    std::uint64_t state = 0;
    double pos = 0;
    double seconds = 0;
};

// The notes of one channel, or of all, walked in both files at once, each file
// in play order, the one behind first. A note waits in its key's queue for its
// twin; one that waits past where its twin could still come is missing. Other
// events only change their own file's channel state, and are taken as they come.
class NoteComparer {
public:
    // With one channel, only the Tracks the survey shows holding it are walked, with 128 queues,
    // one per key; with kAllChannels every Track is walked, with 16 × 128 queues.
    NoteComparer(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out, int channel,
                 const Places& places, MusicObserver* observer, bool detailed)
        : inTracks_(channel == kAllChannels ? std::vector<std::uint32_t>{} : tracksWithChannel(in, channel)),
          outTracks_(channel == kAllChannels ? std::vector<std::uint32_t>{} : tracksWithChannel(out, channel)),
          in_(input, in, channel, channel == kAllChannels ? nullptr : &inTracks_, false),
          out_(output, out, channel, channel == kAllChannels ? nullptr : &outTracks_, true),
          places_(places),
          observer_(observer),
          detailed_(detailed),
          timed_(places.byTime || observer != nullptr),
          queues_(channel == kAllChannels ? 16 * kKeys : kKeys),
          oneChannel_(channel != kAllChannels),
          channel_(channel == kAllChannels ? 0 : static_cast<unsigned>(channel)) {}

    // Each step takes the side whose next note has the lower place, the input on a tie, so the
    // queues see both files' events in ascending place.
    Tally run() {
        advance(in_);
        advance(out_);
        while ((in_.has || out_.has) && !stopped_) {
            const bool takeInput = in_.has && (!out_.has || in_.pos <= out_.pos);
            Side& side = takeInput ? in_ : out_;
            note(side);
            advance(side);
        }
        // Whatever still waits at the end had no twin; after a stop, the first difference is
        // already set.
        if (!stopped_) reportLeftOver();
        return tally_;
    }

    // The quick way, for files whose notes come in the same order in both: a
    // block of each file's notes at a time, compared one to one. False at the
    // first block that is not the same one to one (an order of keys on one tick
    // may differ and still play the same): the queues must decide.
    bool runInBlocks(Tally& tally) {
        // With one channel held by a single Track in each file, SoloWalk walks those two Tracks
        // directly instead of through the play order.
        if (oneChannel_ && inTracks_.size() == 1 && outTracks_.size() == 1) {
            SoloWalk input(in_.song, trackAt(in_.song, inTracks_[0]), channel_, in_.clock, places_, false, timed_);
            SoloWalk output(out_.song, trackAt(out_.song, outTracks_[0]), channel_, out_.clock, places_, true, timed_);
            return compareInBlocks(
                tally, [&](Noted* notes, std::size_t count) { return input.fill(notes, count); },
                [&](Noted* notes, std::size_t count) { return output.fill(notes, count); },
                [&]() { return input.more(); }, [&]() { return output.more(); });
        }
        // Turns a Side's placed notes into Noted, zeroing a note-off's state and velocity as
        // SoloWalk does, so both ways compare alike.
        const auto take = [this](Side& side, Noted* notes, std::size_t count) {
            std::size_t filled = 0;
            while (side.has && filled < count) {
                const PlayedEvent& event = side.next;
                notes[filled++] = {side.pos, side.seconds, event.tick, side.on ? side.state : 0,
                                   static_cast<std::uint8_t>(event.data1 & 0x7F),
                                   static_cast<std::uint8_t>(side.on ? event.data2 : 0), side.on};
                advance(side);
            }
            return filled;
        };
        // Places each side's first note, which take expects ready in side.next.
        advance(in_);
        advance(out_);
        return compareInBlocks(
            tally, [&](Noted* notes, std::size_t count) { return take(in_, notes, count); },
            [&](Noted* notes, std::size_t count) { return take(out_, notes, count); },
            [&]() { return in_.has; }, [&]() { return out_.has; });
    }

private:
    // Blocks of each file's notes, filled by the two takes, compared one to one.
    template <typename TakeInput, typename TakeOutput, typename InputLeft, typename OutputLeft>
    bool compareInBlocks(Tally& tally, TakeInput takeInput, TakeOutput takeOutput, InputLeft inputLeft,
                         OutputLeft outputLeft) {
        constexpr std::size_t kBlock = 4096;
        std::vector<Noted> input(kBlock);
        std::vector<Noted> output(kBlock);
        while (inputLeft() || outputLeft()) {
            // The output is asked for exactly as many notes as the input gave; a shorter answer
            // means its notes ran out first, and the one-to-one view fails.
            const std::size_t count = takeInput(input.data(), kBlock);
            if (takeOutput(output.data(), count) != count) return false;
            for (std::size_t at = 0; at < count; ++at) {
                const Noted& a = input[at];
                const Noted& b = output[at];
                // Any field that differs, even keys on one tick in another order, returns false
                // without reporting, and the queue walk decides.
                if (a.key != b.key || a.on != b.on || a.velocity != b.velocity || a.state != b.state ||
                    !places_.inPlace(a.pos, a.seconds, b.tick, b.seconds)) {
                    return false;
                }
                if (timed_) tally.largestShiftMs = std::max(tally.largestShiftMs, std::fabs(b.seconds - a.seconds) * 1000.0);
            }
            // Counted only once a whole block has matched; when this returns false, compareChannel
            // drops the tally and the full walk counts afresh.
            tally.notes += count;
            // The input's notes all taken: the output must have none left either.
            if (!inputLeft() && outputLeft()) return takeOutput(output.data(), 1) == 0 && !outputLeft();
        }
        return true;
    }

    // Takes the side's events up to its next note event that sounds or ends a
    // sounding note, and places that one.
    void advance(Side& side) {
        // Events that are not notes only update their channel's state, and note-offs of silent
        // keys are skipped, so the loop stops at a note that counts or at the end of the play
        // order.
        for (;;) {
            side.has = side.order.next(side.next);
            if (!side.has) return;
            const PlayedEvent& event = side.next;
            ChannelState& channel = side.channels[midi::channelOf(event.status)];
            switch (midi::kindOf(event.status)) {
                case midi::kNoteOff:
                case midi::kNoteOn: {
                    const unsigned key = event.data1 & 0x7Fu;
                    // A note-on of velocity 0 counts as a note-off.
                    side.on = midi::kindOf(event.status) == midi::kNoteOn && event.data2 != 0;
                    if (side.on) {
                        // sounding counts the note-ons of a key still open; each note-off closes
                        // one, so two ons and then three offs report two offs and skip the third.
                        ++channel.sounding[key];
                    } else {
                        if (channel.sounding[key] == 0) continue;  // ends nothing
                        --channel.sounding[key];
                    }
                    // Read after every earlier event of the play order has been taken, so a
                    // note-on carries the values set before it.
                    side.state = channel.state;
                    side.seconds = timed_ ? side.clock.secondsAt(event.tick) : 0;
                    side.pos = side.output ? places_.ofOutput(event.tick, side.seconds)
                                           : places_.ofInput(event.tick, side.seconds);
                    return;
                }
                default: channel.take(midi::kindOf(event.status), event.data1, event.data2); break;
            }
        }
    }

    // One channel uses the key alone; all channels use channel × 128 + key, e.g. channel 2, key 60
    // is queue 316.
    std::uint32_t queueOf(unsigned channel, unsigned key) const { return oneChannel_ ? key : channel * kKeys + key; }

    void note(Side& side) {
        const PlayedEvent& event = side.next;
        const unsigned channel = midi::channelOf(event.status);
        const unsigned key = event.data1 & 0x7Fu;
        if (observer_ != nullptr) observer_->notePlayed(side.output, channel, key, side.on, side.seconds);
        // Snapshots are kept only for note-ons of a detailed walk, since only stateDifference
        // reads them.
        const std::uint32_t snapshot = side.on && detailed_ ? keep(side.channels[channel].values) : kNoSnapshot;
        offer(channel, key,
              {side.pos, event.tick, side.seconds, side.on ? side.state : 0, snapshot,
               static_cast<std::uint8_t>(side.on ? event.data2 : 0), side.on, side.output});
    }

    // The other side's next note is at or past pos, so a twin could only come from there on. By
    // time, a waiting note is late once pos lies more than the tolerance beyond it, e.g. a wait at
    // 1.000 s with tolerance 0.0101 s is late at 1.011 s. By ticks, any later place is late,
    // because twins must share a tick.
    bool tooLate(const Pending& waiting, double pos) const {
        return places_.byTime ? waiting.pos + places_.tolerance < pos : waiting.pos < pos;
    }

    void offer(unsigned channel, unsigned key, const Pending& item) {
        Queue& queue = queues_[queueOf(channel, key)];
        // Each missing note stops the walk when there is no observer; with an observer, every late
        // note is reported and dropped.
        while (!queue.empty() && queue.front().output == item.output && tooLate(queue.front(), item.pos)) {
            differ(queue.front().pos, channel, missing(channel, key, queue.front()));
            drop(queue);
            if (stopped_) return;
        }
        if (!queue.empty() && queue.front().output != item.output) {
            if (item.output) {
                match(channel, key, queue.front(), item);
            } else {
                match(channel, key, item, queue.front());
            }
            // The new item was never queued, so its own snapshot is released here, and drop
            // releases the waiting one's.
            release(item.snapshot);
            drop(queue);
            return;
        }
        queue.push(item);
    }

    // Counts the pair, then checks event, place and state in that order; only the first check that
    // fails is described.
    void match(unsigned channel, unsigned key, const Pending& input, const Pending& output) {
        const double shiftMs = std::fabs(output.seconds - input.seconds) * 1000.0;
        // Shifts count only when both files' ticks have a length; with a zero division, secondsAt
        // gives 0 everywhere.
        if (timed_ && in_.clock.countsTime() && out_.clock.countsTime() && shiftMs > tally_.largestShiftMs) {
            tally_.largestShiftMs = shiftMs;
        }
        ++tally_.notes;
        if (observer_ != nullptr) observer_->noteMatched(channel, key, input.seconds, output.seconds);
        const bool sameEvent = input.on == output.on && input.velocity == output.velocity;
        const bool inPlace = places_.inPlace(input.pos, input.seconds, output.tick, output.seconds);
        // Note-offs carry no state, so only note-ons compare it.
        const bool sameState = !input.on || input.state == output.state;
        if (sameEvent && inPlace && sameState) return;
        // Told only for the difference: the words cost more than the check.
        const std::string heard = subjectOf(channel, key) + what(input) + " at " + whereOf(input);
        if (!sameEvent) {
            differ(input.pos, channel, heard + " in the input, " + what(output) + " at " + whereOf(output) +
                                           " in the output");
        } else if (!inPlace && places_.byTime) {
            differ(input.pos, channel, heard + " in the input, at " + whereOf(output) +
                                           format(" in the output, %.1f ms away, more than %g ms", shiftMs,
                                                  places_.limitMs));
        } else if (!inPlace) {
            differ(input.pos, channel, heard + " in the input, at " + whereOf(output) +
                                           " in the output, not tick " +
                                           std::to_string(static_cast<std::int64_t>(input.pos)));
        } else {
            // Marks a difference in state alone, which makes compareMusic rerun the walk with
            // details to name the slot.
            tally_.stateDiffered = true;
            differ(input.pos, channel, heard + " in the input plays with " + stateDifference(input, output));
        }
    }

    // Names the first differing slot in slot order: controllers 0 to 127, then program, pitch bend
    // and channel pressure. Without both snapshots, only a general phrase can be given.
    std::string stateDifference(const Pending& input, const Pending& output) const {
        if (input.snapshot == kNoSnapshot || output.snapshot == kNoSnapshot) {
            return "other controller, program or pitch bend values than in the output";
        }
        const Snapshot& a = snapshots_[input.snapshot];
        const Snapshot& b = snapshots_[output.snapshot];
        for (int slot = 0; slot < kSlots; ++slot) {
            if (a[slot] == b[slot]) continue;
            return slotValue(slot, a[slot]) + ", in the output with " + slotValue(slot, b[slot]);
        }
        return "other values than in the output";
    }

    static std::string slotValue(int slot, int value) {
        // -1 marks a slot never set, shown as "none".
        const std::string shown = value < 0 ? std::string("none") : std::to_string(value);
        switch (slot) {
            case kProgram: return "program " + shown;
            case kPitchBend: return "pitch bend " + shown;
            case kPressure: return "channel pressure " + shown;
            default: return format("controller %d at ", slot) + shown;
        }
    }

    static std::string subjectOf(unsigned channel, unsigned key) {
        // Channels are shown counted from 1, e.g. index 2 as channel 3.
        return format("channel %u, key %u: ", channel + 1, key);
    }

    static std::string what(const Pending& item) {
        return item.on ? format("note-on (velocity %u)", item.velocity) : std::string("note-off");
    }

    std::string whereOf(const Pending& item) const {
        const Side& side = item.output ? out_ : in_;
        double seconds = item.seconds;
        // When the walk skipped seconds, a fresh clock works them out from the first tempo. This
        // is slower, but it runs only for a difference's text.
        if (!timed_) seconds = MusicClock(side.division, *side.tempos).secondsAt(item.tick);
        return where(item.tick, seconds, side.clock.countsTime());
    }

    std::string missing(unsigned channel, unsigned key, const Pending& item) const {
        return subjectOf(channel, key) + what(item) + " at " + whereOf(item) +
               (item.output ? " of the output is not in the input" : " of the input is not in the output");
    }

    // Only each queue's front, its earliest item, is reported; differ keeps the lowest place, so
    // the earliest leftover across all queues wins.
    void reportLeftOver() {
        for (std::uint32_t at = 0; at < queues_.size(); ++at) {
            const Queue& queue = queues_[at];
            if (queue.empty()) continue;
            // Recovers channel and key from the queue's index, the reverse of queueOf.
            const unsigned channel = oneChannel_ ? channel_ : at / kKeys;
            const unsigned key = at % kKeys;
            differ(queue.front().pos, channel, missing(channel, key, queue.front()));
        }
    }
    // Keeps the earliest difference (a walk with an observer goes on to the end).
    void differ(double pos, unsigned channel, std::string text) {
        Difference& first = tally_.first;
        // Only a strictly earlier place replaces the kept difference, so at equal places the first
        // reported stays; part is the channel plus 1.
        if (!first.found || pos < first.pos) first = {true, pos, static_cast<int>(channel) + 1, std::move(text)};
        // Without an observer, the first difference stops run, though reportLeftOver may still
        // lower the kept place.
        if (observer_ == nullptr) stopped_ = true;
    }

    void drop(Queue& queue) {
        release(queue.front().snapshot);
        queue.pop();
    }

    std::uint32_t keep(const Snapshot& values) {
        // Reuses a released index when there is one, so snapshots_ grows only with the note-ons
        // waiting at once.
        if (!freeSnapshots_.empty()) {
            const std::uint32_t at = freeSnapshots_.back();
            freeSnapshots_.pop_back();
            snapshots_[at] = values;
            return at;
        }
        snapshots_.push_back(values);
        return static_cast<std::uint32_t>(snapshots_.size() - 1);
    }
    void release(std::uint32_t snapshot) {
        if (snapshot != kNoSnapshot) freeSnapshots_.push_back(snapshot);
    }

    std::vector<std::uint32_t> inTracks_;
    std::vector<std::uint32_t> outTracks_;
    Side in_;
    Side out_;
    Places places_;
    MusicObserver* observer_;
    bool detailed_;
    bool timed_;  // seconds are needed: to place notes, or to tell the observer
    std::vector<Queue> queues_;
    bool oneChannel_;
    unsigned channel_;  // the one compared, when oneChannel_
    std::vector<Snapshot> snapshots_;
    std::vector<std::uint32_t> freeSnapshots_;
    Tally tally_;
    bool stopped_ = false;
};

Tally compareChannel(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out, int channel,
                     const Places& places, MusicObserver* observer, bool detailed, const ChannelFingerprints* inputPrints) {
    // Fingerprints serve only when the input's were placed just as this comparison places, and no
    // observer or detail is needed.
    if (observer == nullptr && !detailed && inputPrints != nullptr && channel != kAllChannels &&
        inputPrints->places == places && fingerprintsServe(places)) {
        const std::optional<NoteFingerprint>& inputPrint = inputPrints->channels[static_cast<unsigned>(channel)];
        if (inputPrint) {
            const std::optional<NoteFingerprint> outputPrint =
                fingerprintChannel(output, out, static_cast<unsigned>(channel), places, true);
            // Equal fingerprints count the input's notes as matched; no shift is measured, so
            // largestShiftMs stays 0.
            if (outputPrint && *outputPrint == *inputPrint) {
                Tally tally;
                tally.notes = inputPrint->notes;
                return tally;
            }
        }
    }
    if (observer == nullptr && !detailed) {
        NoteComparer quick(input, in, output, out, channel, places, nullptr, false);
        Tally tally;
        // On false, the partial tally is dropped and a new comparer walks both files from the
        // start; only that walk can describe a difference or tell an observer.
        if (quick.runInBlocks(tally)) return tally;
    }
    NoteComparer comparer(input, in, output, out, channel, places, observer, detailed);
    return comparer.run();
}

}  // namespace

// The notes, channel by channel where no Track would be walked for more than
// its share, on two threads for a large file; else all channels in one walk.
Tally compareNotes(const Song& input, const MusicSurvey& in, const Song& output, const MusicSurvey& out, const Places& places,
                   MusicObserver* observer, bool detailed, const ChannelFingerprints* inputPrints) {
    // Channel by channel, each Track is walked once for every channel it holds; this is chosen
    // only while that stays within about twice each file's Events. A Track of 1000 Events holding
    // three channels counts 3000, over 2 × 1000 + 16.
    const bool byChannel =
        channelWalks(in) <= 2 * in.total + 16 && channelWalks(out) <= 2 * out.total + 16;
    // One walk of all channels; fingerprints are per channel, so none are passed.
    if (!byChannel) return compareChannel(input, in, output, out, kAllChannels, places, observer, detailed, nullptr);
    // Channels used in either file, so the notes of a channel that only one file plays are still
    // walked and reported as missing.
    std::uint16_t used = 0;
    for (const std::uint16_t channels : in.channels) used |= channels;
    for (const std::uint16_t channels : out.channels) used |= channels;
    const auto compareSome = [&](const std::vector<int>& channels) {
        Tally tally;
        for (const int channel : channels) {
            tally.take(compareChannel(input, in, output, out, channel, places, observer, detailed, inputPrints));
        }
        return tally;
    };
    std::vector<int> channels;
    for (int channel = 0; channel < 16; ++channel) {
        if ((used >> channel) & 1u) channels.push_back(channel);
    }
    // With an observer, few Events or a single channel, the channels are walked here, in ascending
    // order.
    if (observer != nullptr || in.total + out.total < kEventsForTwoThreads || channels.size() < 2) {
        return compareSome(channels);
    }
    // Two halves of about the same work, the second on a thread of its own.
    std::vector<std::uint64_t> work(16, 0);
    // A channel's work is the Events of every Track holding it, in both files.
    for (const MusicSurvey* survey : {&in, &out}) {
        for (std::size_t place = 0; place < survey->channels.size(); ++place) {
            for (int channel = 0; channel < 16; ++channel) {
                if ((survey->channels[place] >> channel) & 1u) work[channel] += survey->events[place];
            }
        }
    }
    // A greedy split: channels by descending work, each given to the lighter half, e.g. works 50,
    // 30 and 25 give 50 against 30 + 25.
    std::sort(channels.begin(), channels.end(), [&work](int a, int b) { return work[a] > work[b]; });
    std::vector<int> mine;
    std::vector<int> theirs;
    std::uint64_t mineWork = 0;
    std::uint64_t theirWork = 0;
    for (const int channel : channels) {
        if (mineWork <= theirWork) {
            mine.push_back(channel);
            mineWork += work[channel];
        } else {
            theirs.push_back(channel);
            theirWork += work[channel];
        }
    }
    std::future<Tally> other = std::async(helperLaunch(), [&]() { return compareSome(theirs); });
    Tally tally = compareSome(mine);
    // take keeps the earliest difference by place, then channel, so the result does not depend on
    // which thread finishes first.
    tally.take(other.get());
    return tally;
}

}  // namespace vorlanthe
