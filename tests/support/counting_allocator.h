#pragma once
// A global operator new that counts the bytes live on the heap, for the program
// linked with counting_allocator.cpp: peaks of a stretch of work, in bytes.

#include <cstddef>

namespace test {

// Starts a new peak at the bytes live now.
void resetHeapPeak();
std::size_t heapLive();
std::size_t heapPeak();
// From now on an allocation that would take the live heap past bytes throws
// std::bad_alloc, as running out of memory does; 0 lifts the limit.
void limitHeap(std::size_t bytes);

}  // namespace test
