#include "passes/tempo_map.h"

#include <algorithm>
#include <limits>

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note
constexpr std::size_t kCheckpointStep = 32;
// A walk steps this many segments forward before it searches instead.
constexpr int kStepsBeforeSearch = 8;

long double ticksBetween(std::int64_t from, std::int64_t to) {
    return static_cast<long double>(to) - static_cast<long double>(from);
}

bool isTempoWithBytes(const EventNode& event, ByteView payload) {
    return midi::isTempo(event.status, event.data1) && payload.size >= 3;
}

}  // namespace

std::vector<TempoChange> tempoChangesOf(const Song& song) {
    // Counted first: a tempo map may hold millions, and a vector grown by doubling
    // would hold twice what it needs.
    std::size_t count = 0;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) count += isTempoWithBytes(eventAt(track, pos), payloadOf(track, pos));
    }
    std::vector<TempoChange> changes;
    changes.reserve(count);
    std::uint32_t index = 0;
    for (const Track& track : song.tracks) {
        for (EventIndex pos : eventsOf(track)) {
            const ByteView payload = payloadOf(track, pos);
            if (!isTempoWithBytes(eventAt(track, pos), payload)) continue;
            const std::uint32_t tempo = (std::uint32_t{payload.data[0]} << 16) |
                                        (std::uint32_t{payload.data[1]} << 8) | payload.data[2];
            changes.push_back({eventAt(track, pos).time, tempo, index});
        }
        ++index;
    }
    const auto byTime = [](const TempoChange& a, const TempoChange& b) { return a.time < b.time; };
    // Usually one Track holds them all, in order: no sort, and no sort's buffer.
    if (!std::is_sorted(changes.begin(), changes.end(), byTime)) {
        std::stable_sort(changes.begin(), changes.end(), byTime);
    }
    return changes;
}

TempoMap::TempoMap(const std::vector<TempoChange>& changes, std::uint16_t division)
    : changes_(&changes), division_(division) {
    build();
}

TempoMap::TempoMap(const std::vector<TempoChange>& changes, const OutputTicks& ticks, std::uint16_t division)
    : changes_(&changes), ticks_(ticks), division_(division) {
    build();
}

void TempoMap::build() {
    const std::vector<TempoChange>& changes = *changes_;
    // Changes that meet on one position: the one of the latest Track, the last of
    // those, is in force after it.
    for (std::size_t first = 0; first < changes.size();) {
        const std::int64_t start = ticks_.at(changes[first].time);
        std::size_t inForce = first;
        std::size_t last = first;
        while (last + 1 < changes.size() && ticks_.at(changes[last + 1].time) == start) {
            ++last;
            if (changes[last].track >= changes[inForce].track) inForce = last;
        }
        if (inForce != last) {
            inForceInstead_.emplace_back(static_cast<std::uint32_t>(last + 1), changes[inForce].tempo);
        }
        first = last + 1;
    }
    long double elapsed = 0;
    checkpoints_.reserve(segmentCount() / kCheckpointStep + 1);
    for (std::size_t segment = 0; segment < segmentCount(); ++segment) {
        if (segment % kCheckpointStep == 0) checkpoints_.push_back(elapsed);
        if (segment + 1 < segmentCount()) elapsed = elapsed + segmentTime(segment);
    }
}

std::uint32_t TempoMap::tempoOf(std::size_t segment) const {
    if (segment == 0) return kDefaultTempo;
    if (!inForceInstead_.empty()) {
        const auto instead = std::lower_bound(
            inForceInstead_.begin(), inForceInstead_.end(), segment,
            [](const std::pair<std::uint32_t, std::uint32_t>& entry, std::size_t s) { return entry.first < s; });
        if (instead != inForceInstead_.end() && instead->first == segment) return instead->second;
    }
    return (*changes_)[segment - 1].tempo;
}

long double TempoMap::segmentTime(std::size_t segment) const {
    return ticksBetween(startOf(segment), startOf(segment + 1)) * tempoOf(segment);
}

std::size_t TempoMap::segmentAt(std::int64_t position) const {
    // Starts never fall, so the changes at or before the position come first.
    const auto after = std::upper_bound(changes_->begin(), changes_->end(), position,
                                        [this](std::int64_t at, const TempoChange& change) {
                                            return at < ticks_.at(change.time);
                                        });
    return static_cast<std::size_t>(after - changes_->begin());
}

long double TempoMap::elapsedAt(std::size_t segment) const {
    // Summed forward from the checkpoint in the order build summed: the same value.
    std::size_t at = segment / kCheckpointStep * kCheckpointStep;
    long double elapsed = checkpoints_[segment / kCheckpointStep];
    for (; at < segment; ++at) elapsed = elapsed + segmentTime(at);
    return elapsed;
}

void TempoWalk::enter(std::size_t segment, long double elapsed) {
    segment_ = segment;
    elapsed_ = elapsed;
    start_ = map_->startOf(segment);
    tempo_ = map_->tempoOf(segment);
    next_ = segment + 1 < map_->segmentCount() ? map_->startOf(segment + 1) : std::numeric_limits<std::int64_t>::max();
}

void TempoWalk::moveTo(std::int64_t position) {
    if (position >= start_) {
        for (int step = 0; step < kStepsBeforeSearch && position >= next_; ++step) {
            // The same sum elapsedAt would make from the checkpoint before it.
            enter(segment_ + 1, elapsed_ + ticksBetween(start_, next_) * tempo_);
        }
        if (position < next_) return;
    }
    const std::size_t segment = map_->segmentAt(position);
    enter(segment, map_->elapsedAt(segment));
}

}  // namespace vorlanthe
