#pragma once
// Storage for every Event of one Song: the model's own, used only inside song/.
//
// A large file holds tens of millions of Events, so an Event is an 8-byte slot in
// fixed-size blocks: no heap node per Event, no reallocation copy as the pool grows,
// and a slot never moves, so an index stays a valid position for as long as its
// Event lives. An Event with a payload takes the slot after it as well, which holds
// where its bytes stand in one shared byte arena; channel events carry no payload
// and pay nothing for one.
//
// A Track's Events lie in pieces: runs of adjacent slots, each twice the size of
// the one before up to a whole block, the last slot of a full piece a jump to the
// next. Walking a Track is therefore a walk through memory, not a chain of loads.
// An erased Event stays in its piece, marked dead, and walks step over it. Small
// pieces are carved from a shared block, so a Track of two Events costs a few
// slots; whole-block pieces reuse blocks given back (up to 32 spares) before
// touching fresh memory. A block is given back once it holds no live Event and
// no Track still walks through it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/event.h"

namespace vorlanthe::detail {

// What a slot holds, in its last byte. An Event's kind says, in its low bits, how
// many slots it spans: the slots after its first hold where its payload stands
// and are marked as such, so a walk can go slot by slot and act on live Events
// only, without waiting on each slot to learn where the next Event starts.
enum SlotKind : std::uint8_t {
    kLiveEvent = 1,
    kLiveEventWithPayload = 2,
    kLiveEventWithLongPayload = 3,  // a payload of 16 MiB or more: a third slot
    kDeadEvent = 0x11,              // an erased Event, or a slot left over at a piece's end
    kDeadEventWithPayload = 0x12,
    kDeadEventWithLongPayload = 0x13,
    kJumpSlot = 0x20,     // time holds the index of the next piece
    kPayloadSlot = 0x40,  // the second or third slot of an Event with a payload
};
constexpr std::uint8_t kDeadFlag = 0x10;

inline std::uint32_t slotSpan(std::uint8_t eventKind) { return eventKind & 0x03u; }

inline bool hasPayload(const EventNode& node) { return slotSpan(node.kind) >= 2; }

// Where a payload's bytes stand in EventPool::bytes: the offset, and the length's
// low 24 bits here (its high 8 in a third slot's first byte).
struct PayloadRecord {
    std::uint32_t offset;
    std::uint8_t length[3];
    std::uint8_t kind;  // kPayloadSlot
};

union PoolSlot {
    EventNode event;
    PayloadRecord payload;
};
static_assert(sizeof(PoolSlot) == 8, "an Event slot is 8 bytes");

struct EventPool {
    static constexpr unsigned kBlockBits = 17;  // 1 MiB blocks
    static constexpr std::uint32_t kBlockSlots = 1u << kBlockBits;
    // The last block's last slot would have the index kNoEvent: one block fewer.
    static constexpr std::uint32_t kMaxBlocks = (1u << (32 - kBlockBits)) - 1;

    std::vector<std::unique_ptr<PoolSlot[]>> blocks;  // null once given back
    // Per block: slots of live Events, plus one for each piece in it that a Track
    // may still walk into or write to.
    std::vector<std::uint32_t> liveSlots;
    std::vector<std::uint8_t> filling;               // per block: small pieces are still carved from it
    std::vector<std::unique_ptr<PoolSlot[]>> spare;  // given-back full-size blocks, for reuse
    std::vector<std::uint32_t> capacity;             // per block: slots allocated
    std::uint32_t carver = 0xFFFFFFFFu;              // the block small pieces come from
    std::uint32_t carverUsed = 0;
    std::vector<std::uint8_t> bytes;  // payload arena
};

inline PoolSlot& slotAt(const EventPool& pool, EventIndex index) {
    assert(index != kNoEvent && (index >> EventPool::kBlockBits) < pool.blocks.size() &&
           pool.blocks[index >> EventPool::kBlockBits] != nullptr && "a position in a live block");
    return pool.blocks[index >> EventPool::kBlockBits][index & (EventPool::kBlockSlots - 1)];
}

inline EventNode& nodeAt(const EventPool& pool, EventIndex index) { return slotAt(pool, index).event; }

// Takes a piece of adjacent slots, held (counted in its block) until releasePiece.
EventIndex allocatePiece(EventPool& pool, std::uint32_t slots);
// Gives up the hold on the piece that holds index.
void releasePiece(EventPool& pool, EventIndex index);

// Counts an Event of `slots` slots at index as live, or no longer live.
inline void countLive(EventPool& pool, EventIndex index, std::uint32_t slots) {
    pool.liveSlots[index >> EventPool::kBlockBits] += slots;
}
void countDead(EventPool& pool, EventIndex index, std::uint32_t slots);

ByteView payloadAt(const EventPool& pool, EventIndex index);

// The kind of a new live Event with a payload of this size.
std::uint8_t eventKindFor(std::size_t payloadSize);

// Copies the bytes into the arena and records them for the Event at index, whose
// kind must be eventKindFor(size) and whose slots must have been taken.
void storePayload(EventPool& pool, EventIndex index, const std::uint8_t* data, std::size_t size);

}  // namespace vorlanthe::detail
