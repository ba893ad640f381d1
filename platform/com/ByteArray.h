// Byte arrays for the runtime's own writers: a writer grows its block with GrowByteBlock and
// hands it over with AdoptByteBlock, which makes it the elements of a SAFEARRAY without a copy.
//
// On Linux an element block from kMappedBlockMin bytes on (a writer's or SafeArrayCreate's) is a
// mapping of its own, always and only at that size, so that releasing one needs no bookkeeping:
// a writer's grows by remapping its pages (never copied), on huge pages where the system offers
// them (one fault per 2 MiB instead of 512). A writer moves into a mapping once it passes
// kKeptBlockFrom (fresh pages of malloc's are slower to come by than one mapping's huge pages);
// a result that ends below kMappedBlockMin is then copied out into a malloc block of its size.
// When an array of one is destroyed, the block is kept for the next writer that grows past
// kKeptBlockFrom, whose pages are then already in memory: one block at a time, of at most
// kKeptBlockMax bytes (the first of a larger one), which is all the memory kept once every array
// is released; and the system may take its pages back whenever it needs memory (MADV_FREE).
// Smaller blocks are malloc blocks.
//
// On Windows the system's SAFEARRAY owns memory of its own: blocks are malloc blocks, a writer's
// is copied into the array once, and none is kept (platform/win/WinByteBlock.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "orlekin/ComTypes.h"

namespace orlekin {

inline constexpr size_t kMappedBlockMin = 2 * 1024 * 1024;
inline constexpr size_t kKeptBlockMax = 256 * 1024 * 1024;  // a result of some 1,000,000 rows
inline constexpr size_t kKeptBlockFrom = 256 * 1024;  // a writer past this takes the kept block

// A malloc block's next capacity: at least `needed`, half as much again as now, and not below a
// first few KiB, so that a block grown byte by byte moves O(log n) times.
inline size_t GrownCapacity(size_t capacity, size_t needed) {
  constexpr size_t kFirstCapacity = 4 * 1024;
  return std::max({needed, capacity + capacity / 2, kFirstCapacity});
}

// `data` (nullptr, or a writer's block of *capacity bytes from this function) with room for at
// least `needed` bytes, its first `used` bytes kept; *capacity becomes its size. The block may
// move. Throws std::bad_alloc, the block then unchanged.
uint8_t* GrowByteBlock(uint8_t* data, size_t used, size_t* capacity, size_t needed);

// Frees a writer's block of `capacity` bytes, or an array's element block of `size` bytes (a
// mapped one may be kept for the next writer).
void ReleaseByteBlock(void* data, size_t size);

// A one-dimensional VT_UI1 array with lower bound 0 and `size` elements that owns the writer's
// block (trimmed to `size`). nullptr, the block untouched, when out of memory.
SAFEARRAY* AdoptByteBlock(uint8_t* data, size_t capacity, size_t size);

// A zero-filled element block of `size` bytes for SafeArrayCreate (Linux's own; nullptr when out
// of memory).
void* NewZeroedByteBlock(size_t size);

}  // namespace orlekin
