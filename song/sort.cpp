// The stable sort of a Track by the order of Events.
#include <algorithm>
#include <cstddef>
#include <deque>

#include "song/song.h"

namespace vorlanthe {

namespace {

// One Event's slots, for sorting: a Track without payloads sorts 8 bytes an
// Event, one with them the three slots an Event may take.
template <std::size_t kSlots>
struct SortItem {
    detail::PoolSlot slots[kSlots];
};

// The Events are moved out in their order (the Track's blocks given back as they
// empty), sorted stably, and appended again while the copies are given back: the
// Events' bytes are held about once, plus a stable sort's buffer of half of them.
template <std::size_t kSlots>
void sortByCopies(Track& track) {
    std::deque<SortItem<kSlots>> items;
    detail::takeEachEvent(track, [&items](const detail::PoolSlot* from, std::uint32_t span) {
        SortItem<kSlots> item;
        for (std::uint32_t slot = 0; slot < span && slot < kSlots; ++slot) item.slots[slot] = from[slot];
        items.push_back(item);
    });
    std::stable_sort(items.begin(), items.end(), [](const SortItem<kSlots>& a, const SortItem<kSlots>& b) {
        return eventOrder(a.slots[0].event, b.slots[0].event);
    });
    while (!items.empty()) {
        detail::appendSlotCopy(track, items.front().slots);
        items.pop_front();
    }
}

}  // namespace

bool sortEvents(Track& track) {
    if (eventCount(track) < 2) return false;
    bool ordered = true;
    bool withPayloads = false;
    const EventNode* previous = nullptr;
    forEachEvent(track, [&](const EventNode& event, EventIndex) {
        if (previous != nullptr && eventOrder(event, *previous)) ordered = false;
        withPayloads = withPayloads || detail::hasPayload(event);
        previous = &event;
    });
    if (ordered) return false;
    if (withPayloads) {
        sortByCopies<3>(track);
    } else {
        sortByCopies<1>(track);
    }
    return true;
}

}  // namespace vorlanthe
