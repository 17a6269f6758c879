// The one order of Events, and the stable sort of a Track by it.
#include <algorithm>
#include <cstddef>
#include <deque>

#include "song/song.h"

namespace vorlanthe {

bool eventOrder(const EventNode& a, const EventNode& b) {
    if (a.time != b.time) return a.time < b.time;
    return (a.status & 0x0F) < (b.status & 0x0F);
}

bool eventOrder(const Event& a, const Event& b) {
    if (a.time != b.time) return a.time < b.time;
    return (a.status & 0x0F) < (b.status & 0x0F);
}

namespace {

// One Event's slots, for sorting: a Track without payloads sorts 8 bytes an
// Event, one with them the three slots an Event may take.
template <std::size_t kSlots>
struct SortItem {
    PoolSlot slots[kSlots];
};

// The Events are moved out in their order (the Track's blocks given back as they
// empty), sorted stably, and appended again while the copies are given back: the
// Events' bytes are held about once, plus a stable sort's buffer of half of them.
template <std::size_t kSlots>
void sortByCopies(Track& track) {
    std::deque<SortItem<kSlots>> items;
    moveEachEvent(track, [&items](EventNode& event) -> Track* {
        // The Event is the first member of its slot's union: the slots follow it.
        const PoolSlot* from = reinterpret_cast<const PoolSlot*>(&event);
        SortItem<kSlots> item;
        for (std::uint32_t slot = 0; slot < slotSpan(event.kind) && slot < kSlots; ++slot) item.slots[slot] = from[slot];
        items.push_back(item);
        return nullptr;
    });
    std::stable_sort(items.begin(), items.end(), [](const SortItem<kSlots>& a, const SortItem<kSlots>& b) {
        return eventOrder(a.slots[0].event, b.slots[0].event);
    });
    while (!items.empty()) {
        appendSlotCopy(track, items.front().slots);
        items.pop_front();
    }
}

}  // namespace

bool sortEvents(Track& track) {
    if (track.count < 2) return false;
    bool ordered = true;
    bool withPayloads = false;
    const EventNode* previous = nullptr;
    forEachEvent(track, [&](const EventNode& event, EventIndex) {
        if (previous != nullptr && eventOrder(event, *previous)) ordered = false;
        withPayloads = withPayloads || hasPayload(event);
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
