#include "passes/timing_budget.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "passes/timing_shift.h"
#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

// Every time stays a whole tick at D / gcd(D, every time): the smallest such
// division, computed in integers.
std::uint16_t smallestExactDivision(const Song& song) {
    std::uint32_t common = song.division;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) {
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
// pass: the search never needs to look further.
std::uint32_t surelyWithin(const TempoMap& map, long double limitMicroseconds) {
    long double variation = 0;
    long double largest = 0;
    for (std::size_t i = 0; i < map.segments.size(); ++i) {
        if (i > 0) variation += std::fabs(static_cast<long double>(map.segments[i].tempo) - map.segments[i - 1].tempo);
        largest = std::max<long double>(largest, map.segments[i].tempo);
    }
    const long double bound = std::ceil((variation + largest) / limitMicroseconds);
    return bound >= 65535 ? 65535u : static_cast<std::uint32_t>(std::max<long double>(bound, 1));
}

// Times that broke the budget at an earlier candidate, with their tempo
// segment: tried first at the next, which they mostly break too, so a candidate
// is rejected without a walk.
struct Witness {
    std::uint32_t time;
    std::size_t segment;
};

class Witnesses {
public:
    void add(Witness witness) {
        if (all_.size() < kMax) {
            all_.push_back(witness);
        } else {
            all_[next_++ % kMax] = witness;
        }
    }
    const std::vector<Witness>& all() const { return all_; }

private:
    static constexpr std::size_t kMax = 32;
    std::vector<Witness> all_;
    std::size_t next_ = 0;
};

bool within(const TempoMap& before, const TempoMap& after, std::uint32_t time, std::size_t segment,
            long double limitMicroseconds) {
    return shiftMicroseconds(before, after, segment, time, Rescaling::Exact) <= limitMicroseconds;
}

// True when every Event stays within the budget at the candidate division; a
// walk stops at the first Event that does not, and remembers its time. Each
// Event looked at counts against work.
bool everyEventWithin(const Song& song, const TempoMap& before, std::uint16_t candidate, long double limitMicroseconds,
                      Witnesses& witnesses, std::uint64_t& work) {
    const TempoMap after = rescaledTempoMap(before, candidate, Rescaling::Exact);
    work += before.segments.size();
    for (const Witness& witness : witnesses.all()) {
        ++work;
        if (!within(before, after, witness.time, witness.segment, limitMicroseconds)) return false;
    }
    for (const Track& track : song.tracks) {
        std::size_t segment = 0;
        std::uint32_t lastChecked = 0;
        bool checkedAny = false;
        for (EventIndex pos : eventsOf(track)) {
            const std::uint32_t time = eventAt(track, pos).time;
            if (checkedAny && time == lastChecked) continue;  // a chord: one check for all its notes
            ++work;
            segment = segmentAt(before, time, segment);
            if (!within(before, after, time, segment, limitMicroseconds)) {
                witnesses.add({time, segment});
                return false;
            }
            lastChecked = time;
            checkedAny = true;
        }
    }
    return true;
}

}  // namespace

std::uint16_t smallestDivisionWithin(Song& song, double limitMs) {
    if (!midi::countsTicks(song.division)) return song.division;
    setTimeMode(song, TimeMode::Absolute);
    if (!(limitMs > 0)) return smallestExactDivision(song);
    const long double limitMicroseconds = static_cast<long double>(limitMs) * 1000;
    const TempoMap before = tempoMapOf(song);
    const std::uint32_t sure = std::min<std::uint32_t>(surelyWithin(before, limitMicroseconds), song.division);
    // Candidates in turn from 1: the first within the budget is the answer (the
    // shift does not fall steadily with the division: 48 can be exact where 47 is
    // not). Real files reject a candidate within a few Events; a file made so that
    // every candidate fails late would take a walk per candidate, so past the work
    // of 64 whole walks the search settles for the division sure to pass.
    std::uint64_t events = 0;
    for (const Track& track : song.tracks) events += track.count;
    const std::uint64_t workLimit = 64 * (events + before.segments.size()) + 65536;
    std::uint64_t work = 0;
    Witnesses witnesses;
    for (std::uint32_t candidate = 1; candidate < sure && work < workLimit; ++candidate) {
        if (everyEventWithin(song, before, static_cast<std::uint16_t>(candidate), limitMicroseconds, witnesses,
                             work)) {
            return static_cast<std::uint16_t>(candidate);
        }
    }
    return static_cast<std::uint16_t>(sure);
}

}  // namespace vorlanthe
