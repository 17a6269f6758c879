// A Track's storage checked against what the model promises of it.
#include "song/song.h"

namespace vorlanthe {

namespace {

using namespace detail;

// Whether the position names a slot of a block the pool still holds.
bool inLiveBlock(const EventPool& pool, EventIndex pos) {
    const std::uint32_t block = pos >> EventPool::kBlockBits;
    return pos != kNoEvent && block < pool.blocks.size() && pool.blocks[block] != nullptr &&
           (pos & (EventPool::kBlockSlots - 1)) < pool.capacity[block];
}

}  // namespace

bool checkTrack(const Track& track, bool ordered) {
    const TrackStorage& own = storage(track);
    if (own.pool == nullptr) return own.head == kNoEvent && own.count == 0;
    const EventPool& pool = *own.pool;
    if (own.count == 0) return own.head == kNoEvent;
    if (!inLiveBlock(pool, own.head) || !inLiveBlock(pool, own.limit)) return false;
    // Every slot from the first Event to the end, through the jumps; no more steps
    // than the pool has slots, so that a loop in the links ends the check.
    std::uint64_t budget = std::uint64_t{pool.blocks.size()} * EventPool::kBlockSlots;
    std::uint32_t live = 0;
    const EventNode* previous = nullptr;
    EventIndex pos = own.head;
    if (nodeAt(pool, pos).kind >= kDeadFlag) return false;  // the first is a live Event
    while (pos != own.end) {
        if (budget-- == 0 || !inLiveBlock(pool, pos)) return false;
        const EventNode& node = nodeAt(pool, pos);
        if (node.kind == kJumpSlot) {
            pos = node.time;
            continue;
        }
        const std::uint32_t span = slotSpan(node.kind);
        if (node.kind == kPayloadSlot || span == 0) return false;  // a payload record without its Event
        for (std::uint32_t slot = 1; slot < span; ++slot) {
            if (!inLiveBlock(pool, pos + slot) || nodeAt(pool, pos + slot).kind != kPayloadSlot) return false;
        }
        if (node.kind < kDeadFlag) {
            ++live;
            if (ordered && previous != nullptr && eventOrder(node, *previous)) return false;
            previous = &node;
        }
        pos += span;
    }
    return live == own.count;
}

}  // namespace vorlanthe
