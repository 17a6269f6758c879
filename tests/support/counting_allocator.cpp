/*
 * Counts every byte the program takes through the global operator new and gives back through
 * delete, so tests can read the bytes live now and the peak since a reset. Each allocation asks
 * malloc for a header in front of the block, stores the requested size there and returns the
 * address just past it. Each delete reads that size back and subtracts it. An optional limit makes
 * allocate throw std::bad_alloc before it calls malloc.
 */
#include "support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
std::atomic<std::size_t> gLimit{0};

// Each block carries its size in front, so that delete can count it back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    const std::size_t limit = gLimit.load();
    // With limit 1000 and 900 bytes live, a request for 200 throws because 1100 > 1000; a limit of
    // 0 never throws here.
    if (limit != 0 && gLive.load() + size > limit) throw std::bad_alloc();
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    // fetch_add returns the total before the addition, so adding size gives the live total that
    // includes this block.
    const std::size_t live = gLive.fetch_add(size) + size;
    std::size_t peak = gPeak.load();
    // On failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least live or this thread's store succeeds.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    // The size allocate wrote into the header, so the live count drops by exactly what it rose.
    gLive.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The library asks for some buffers without exceptions (a stable sort's, for
// one); they must carry the same header, or their delete counts back garbage.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace test {

// Later peaks are measured from the bytes live at this call, not from zero.
void resetHeapPeak() { gPeak.store(gLive.load()); }
std::size_t heapLive() { return gLive.load(); }
std::size_t heapPeak() { return gPeak.load(); }
void limitHeap(std::size_t bytes) { gLimit.store(bytes); }

}  // namespace test
