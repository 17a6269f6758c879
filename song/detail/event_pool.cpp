#include "song/detail/event_pool.h"

#include <cassert>
#include <cstring>
#include <new>

namespace vorlanthe::detail {

namespace {

std::uint32_t blockOf(EventIndex index) { return index >> EventPool::kBlockBits; }

// Blocks given back are kept for the next ones needed, up to this many: a Track
// moved into Tracks of its own then reuses the memory it leaves, instead of
// touching fresh pages.
constexpr std::size_t kMaxSpareBlocks = 32;

// The carving block starts small and each next one is twice the size, up to the
// full block: small files touch little memory, large ones get full blocks.
constexpr std::uint32_t kFirstCarverSlots = 512;

void freeBlockIfDead(EventPool& pool, std::uint32_t block) {
    if (pool.liveSlots[block] != 0 || pool.filling[block]) return;
    if (pool.capacity[block] == EventPool::kBlockSlots && pool.spare.size() < kMaxSpareBlocks) {
        pool.spare.push_back(std::move(pool.blocks[block]));
    } else {
        pool.blocks[block].reset();
    }
}

std::uint32_t newBlock(EventPool& pool, std::uint32_t capacity, bool filling) {
    // A 32-bit index addresses kMaxBlocks blocks. The input size limit keeps a run
    // far below that (a slot per input byte at most, twice over); past it an index
    // would wrap, so running out of index space is running out of memory.
    if (pool.blocks.size() >= EventPool::kMaxBlocks) throw std::bad_alloc();
    const auto block = static_cast<std::uint32_t>(pool.blocks.size());
    pool.capacity.push_back(capacity);
    if (capacity < EventPool::kBlockSlots || pool.spare.empty()) {
        // Left uninitialised: a slot is written before it is read.
        pool.blocks.emplace_back(new PoolSlot[capacity]);
    } else {
        pool.blocks.push_back(std::move(pool.spare.back()));
        pool.spare.pop_back();
    }
    pool.liveSlots.push_back(0);
    pool.filling.push_back(filling ? 1 : 0);
    return block;
}

}  // namespace

EventIndex allocatePiece(EventPool& pool, std::uint32_t slots) {
    assert(slots >= 2 && slots <= EventPool::kBlockSlots);
    std::uint32_t block;
    std::uint32_t first = 0;
    if (slots == EventPool::kBlockSlots) {
        block = newBlock(pool, slots, false);
    } else {
        if (pool.carver == 0xFFFFFFFFu || pool.carverUsed + slots > pool.capacity[pool.carver]) {
            std::uint32_t grown = kFirstCarverSlots;
            if (pool.carver != 0xFFFFFFFFu) {
                grown = pool.capacity[pool.carver] * 2;
                pool.filling[pool.carver] = 0;
                freeBlockIfDead(pool, pool.carver);
            }
            if (grown > EventPool::kBlockSlots || grown < slots) grown = EventPool::kBlockSlots;
            pool.carver = newBlock(pool, grown, true);
            pool.carverUsed = 0;
        }
        block = pool.carver;
        first = pool.carverUsed;
        pool.carverUsed += slots;
    }
    ++pool.liveSlots[block];
    return (block << EventPool::kBlockBits) | first;
}

void releasePiece(EventPool& pool, EventIndex index) {
    const std::uint32_t block = blockOf(index);
    assert(pool.liveSlots[block] != 0 && "a piece released twice");
    --pool.liveSlots[block];
    freeBlockIfDead(pool, block);
}

void countDead(EventPool& pool, EventIndex index, std::uint32_t slots) {
    const std::uint32_t block = blockOf(index);
    assert(pool.liveSlots[block] > slots && "an Event released twice, or outside a held piece");
    pool.liveSlots[block] -= slots;
}

ByteView payloadAt(const EventPool& pool, EventIndex index) {
    const std::uint32_t span = slotSpan(nodeAt(pool, index).kind);
    if (span < 2) return {};
    const PayloadRecord& record = slotAt(pool, index + 1).payload;
    std::size_t length = record.length[0] | (record.length[1] << 8) | (record.length[2] << 16);
    if (span == 3) length |= std::size_t{slotAt(pool, index + 2).payload.length[0]} << 24;
    return {pool.bytes.data() + record.offset, length};
}

std::uint8_t eventKindFor(std::size_t payloadSize) {
    if (payloadSize == 0) return kLiveEvent;
    return payloadSize < (std::size_t{1} << 24) ? kLiveEventWithPayload : kLiveEventWithLongPayload;
}

void storePayload(EventPool& pool, EventIndex index, const std::uint8_t* data, std::size_t size) {
    const std::uint32_t span = slotSpan(nodeAt(pool, index).kind);
    assert(span == slotSpan(eventKindFor(size)) && span >= 2);
    const std::size_t offset = pool.bytes.size();
    // Offsets are 32-bit: the input size limit keeps the arena below that; an arena
    // past it is treated as memory running out.
    if (offset > 0xFFFFFFFFu || size > 0xFFFFFFFFu - offset) throw std::bad_alloc();
    PayloadRecord& record = slotAt(pool, index + 1).payload;
    record.offset = static_cast<std::uint32_t>(offset);
    record.length[0] = static_cast<std::uint8_t>(size);
    record.length[1] = static_cast<std::uint8_t>(size >> 8);
    record.length[2] = static_cast<std::uint8_t>(size >> 16);
    record.kind = kPayloadSlot;
    if (span == 3) {
        PayloadRecord& high = slotAt(pool, index + 2).payload;
        high.offset = 0;
        high.length[0] = static_cast<std::uint8_t>(size >> 24);
        high.length[1] = high.length[2] = 0;
        high.kind = kPayloadSlot;
    }
    if (size == 0) return;
    const std::uint8_t* arena = pool.bytes.data();
    if (data >= arena && data < arena + pool.bytes.size()) {
        // Copying a payload of this pool: growing the arena would move the source.
        const std::size_t from = static_cast<std::size_t>(data - arena);
        pool.bytes.resize(pool.bytes.size() + size);
        std::memcpy(pool.bytes.data() + offset, pool.bytes.data() + from, size);
        return;
    }
    pool.bytes.insert(pool.bytes.end(), data, data + size);
}

}  // namespace vorlanthe::detail
