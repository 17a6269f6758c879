#include "passes/timing_budget.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "passes/tempo_map.h"
#include "passes/time_base.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

bool isEndOfTrack(const EventNode& event) { return midi::isEndOfTrack(event.status, event.data1); }

// Every time that plays stays a whole tick at D / gcd(D, every such time): the
// smallest such division, computed in integers. An end of track plays nothing.
std::uint16_t smallestExactDivision(const Song& song) {
    std::uint32_t common = song.division;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) {
            if (isEndOfTrack(eventAt(track, pos))) continue;
            common = std::gcd(common, eventAt(track, pos).time);
            if (common == 1) return song.division;
        }
    }
    return static_cast<std::uint16_t>(song.division / common);
}

// At division d an Event at t plays, against where it played, off by
//   (e_1 (tempo_1 - tempo_0) + ... + e_k (tempo_k - tempo_k-1) - e_t tempo_k) / d
// microseconds, where e are the fractions of a tick that rescaling cuts from the
// positions of the tempo events before it and from t itself (each below 1). So
// every d at or above (total tempo variation + largest tempo) / budget is sure to
// pass, as long as the tempo events play in their own order there.
std::uint32_t surelyWithin(const TempoMap& map, long double limitMicroseconds) {
    long double variation = 0;
    long double largest = 0;
    for (std::size_t i = 0; i < map.segmentCount(); ++i) {
        if (i > 0) variation += std::fabs(static_cast<long double>(map.tempoOf(i)) - map.tempoOf(i - 1));
        largest = std::max<long double>(largest, map.tempoOf(i));
    }
    const long double bound = std::ceil((variation + largest) / limitMicroseconds);
    return bound >= 65535 ? 65535u : static_cast<std::uint32_t>(std::max<long double>(bound, 1));
}

// Times that broke the budget at an earlier candidate: tried first at the next,
// which they mostly break too, so a candidate is rejected without a walk.
class Witnesses {
public:
    void add(std::uint32_t time) {
        if (all_.size() < kMax) {
            all_.push_back(time);
        } else {
            all_[next_++ % kMax] = time;
        }
    }
    const std::vector<std::uint32_t>& all() const { return all_; }

private:
    static constexpr std::size_t kMax = 32;
    std::vector<std::uint32_t> all_;
    std::size_t next_ = 0;
};

// One candidate division weighed against the budget.
class Candidate {
public:
    Candidate(const Song& song, const std::vector<TempoChange>& changes, const TempoMap& before,
              std::uint16_t division)
        : ticks_(OutputTicks::of(song, division, Rescaling::Exact)), before_(before), after_(changes, ticks_, division) {}

    bool keepsTempoOrder() const { return after_.keepsInputOrder(); }

    // True when every Event that plays stays within the budget; a walk stops at
    // the first that does not, and remembers its time. Each Event looked at
    // counts against work.
    bool everyEventWithin(const Song& song, long double limitMicroseconds, Witnesses& witnesses, std::uint64_t& work) {
        work += before_.segmentCount();
        for (const std::uint32_t time : witnesses.all()) {
            ++work;
            TempoWalk was(before_);
            TempoWalk will(after_);
            if (!within(was, will, time, limitMicroseconds)) return false;
        }
        for (const Track& track : song.tracks) {
            TempoWalk was(before_);
            TempoWalk will(after_);
            std::uint32_t lastChecked = 0;
            bool checkedAny = false;
            for (EventIndex pos : eventsOf(track)) {
                const EventNode& event = eventAt(track, pos);
                if (isEndOfTrack(event) || (checkedAny && event.time == lastChecked)) continue;  // a chord: one check
                ++work;
                if (!within(was, will, event.time, limitMicroseconds)) {
                    witnesses.add(event.time);
                    return false;
                }
                lastChecked = event.time;
                checkedAny = true;
            }
        }
        return true;
    }

private:
    bool within(TempoWalk& was, TempoWalk& will, std::uint32_t time, long double limitMicroseconds) const {
        return std::fabs(will.microsecondsAt(ticks_.at(time)) - was.microsecondsAt(time)) <= limitMicroseconds;
    }

    OutputTicks ticks_;
    const TempoMap& before_;
    TempoMap after_;
};

}  // namespace

std::uint16_t smallestDivisionWithin(Song& song, double limitMs) {
    if (!midi::countsTicks(song.division)) return song.division;
    setTimeMode(song, TimeMode::Absolute);
    if (!(limitMs > 0)) return smallestExactDivision(song);
    const long double limitMicroseconds = static_cast<long double>(limitMs) * 1000;
    const std::vector<TempoChange> changes = tempoChangesOf(song);
    const TempoMap before(changes, song.division);
    const std::uint32_t sure = std::min<std::uint32_t>(surelyWithin(before, limitMicroseconds), song.division);
    // Candidates in turn from 1: the first within the budget is the answer (the
    // shift does not fall steadily with the division: 48 can be exact where 47 is
    // not). Real files reject a candidate within a few Events; a file made so that
    // every candidate fails late would take a walk per candidate, so past the work
    // of 64 whole walks the search settles for a division sure to pass: the file's
    // own, exact, unless the bound holds at `sure`.
    std::uint64_t events = 0;
    for (const Track& track : song.tracks) events += eventCount(track);
    const std::uint64_t workLimit = 64 * (events + before.segmentCount()) + 65536;
    std::uint64_t work = 0;
    Witnesses witnesses;
    for (std::uint32_t division = 1; division < song.division && work < workLimit; ++division) {
        Candidate candidate(song, changes, before, static_cast<std::uint16_t>(division));
        // From `sure` on, a candidate whose tempo events keep their order passes.
        if (division >= sure && candidate.keepsTempoOrder()) return static_cast<std::uint16_t>(division);
        if (candidate.everyEventWithin(song, limitMicroseconds, witnesses, work)) {
            return static_cast<std::uint16_t>(division);
        }
    }
    if (sure < song.division && Candidate(song, changes, before, static_cast<std::uint16_t>(sure)).keepsTempoOrder()) {
        return static_cast<std::uint16_t>(sure);
    }
    return song.division;
}

}  // namespace vorlanthe
