/*
 * Merges the Events of a Song's Tracks into play order, one head per chosen non-empty Track. The
 * constructor builds the heads and makes the waiting heap; each call of next plays one Event of
 * the current head and advances it, trading the current head for the heap's top only when that top
 * comes earlier. Events of other channels, and non-channel Events, still move their Track's tick
 * on but are not returned.
 */
#include "verify/play_order.h"

#include <algorithm>

namespace vorlanthe {

PlayOrder::PlayOrder(const Song& song, int channel, const std::vector<std::uint32_t>* tracks)
    : channel_(channel), absolute_(song.timeMode == TimeMode::Absolute) {
    std::uint32_t place = 0;
    std::size_t chosen = 0;
    for (const Track& track : song.tracks) {
        const std::uint32_t here = place++;
        if (tracks != nullptr) {
            // Relies on tracks being ascending: a place is taken only when it equals the next
            // wanted one, and once all are taken the remaining Tracks are passed over.
            if (chosen == tracks->size() || (*tracks)[chosen] != here) continue;
            ++chosen;
        }
        const TrackEvents events(track);
        // An empty Track gets no head, so a Song with no Events makes next return false at once.
        if (!(events.begin() != events.end())) continue;
        const std::uint32_t first = events.begin().node().time;
        heads_.push_back({first, here, first, events.begin(), &track});
        waiting_.push_back(static_cast<std::uint32_t>(heads_.size() - 1));
    }
    std::make_heap(waiting_.begin(), waiting_.end(), [this](std::uint32_t a, std::uint32_t b) { return later(a, b); });
}

bool PlayOrder::next(PlayedEvent& event) {
    const auto laterHead = [this](std::uint32_t a, std::uint32_t b) { return later(a, b); };
    for (;;) {
        if (current_ == kNone || (!waiting_.empty() && later(current_, waiting_.front()))) {
            if (waiting_.empty()) return false;
            std::pop_heap(waiting_.begin(), waiting_.end(), laterHead);
            const std::uint32_t top = waiting_.back();
            waiting_.pop_back();
            // The replaced head goes back into the heap, to come up again when it is the earliest.
            if (current_ != kNone) {
                waiting_.push_back(current_);
                std::push_heap(waiting_.begin(), waiting_.end(), laterHead);
            }
            current_ = top;
        }
        Head& head = heads_[current_];
        const EventNode& node = head.at.node();
        const std::int64_t tick = head.tick;
        const std::uint8_t status = node.status;
        const std::uint8_t data1 = node.data1;
        const std::uint8_t data2 = node.data2;
        ++head.at;
        // The head is advanced before the Event is returned; at its end it is dropped, not put
        // back, so a finished Track never returns to the heap.
        if (*head.at == kNoEvent) {
            current_ = kNone;
        } else {
            const std::uint32_t time = head.at.node().time;
            // With absolute times the delta is the difference of times, taken in 32 bits: times
            // 100 then 250 add 150.
            head.tick += absolute_ ? static_cast<std::uint32_t>(time - head.time) : time;
            head.time = time;
        }
        if (!wanted(status)) continue;
        event.tick = tick;
        event.status = status;
        event.data1 = data1;
        event.data2 = data2;
        return true;
    }
}

}  // namespace vorlanthe
