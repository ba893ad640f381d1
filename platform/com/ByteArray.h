// Byte arrays for the runtime's own writers. A block built with malloc/realloc becomes the
// elements of a SAFEARRAY without a copy. Large blocks are reused: when an array is destroyed,
// its block is kept (one at a time, within a size bound) for the next writer, whose pages are
// then already in memory instead of being faulted in afresh for every result.
#pragma once

#include <cstddef>

#include "orlekin/ComTypes.h"

namespace orlekin {

// Blocks from this size on are worth keeping; the largest one kept.
inline constexpr size_t kReusedBlockMin = 256 * 1024;
inline constexpr size_t kReusedBlockMax = 64 * 1024 * 1024;

// A one-dimensional VT_UI1 array with lower bound 0 and `size` elements that owns `data`, a
// block from malloc or realloc of at least that size. nullptr (data untouched) when out of
// memory.
SAFEARRAY* AdoptByteBlock(void* data, size_t size);

// The kept block (its size in *size), or nullptr when none is kept. The caller owns it.
void* TakeByteBlock(size_t* size);
// Keeps a malloc block of `size` bytes for TakeByteBlock, or frees it when one is kept already
// or the size is out of bounds.
void ReturnByteBlock(void* data, size_t size);

}  // namespace orlekin
