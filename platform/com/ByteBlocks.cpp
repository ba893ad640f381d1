// Element blocks of byte arrays on Linux (platform/com/ByteArray.h): malloc blocks below
// kMappedBlockMin, mappings of their own from there on, and the one kept mapping.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "orlekin/ComApi.h"
#include "platform/com/ByteArray.h"

namespace orlekin {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

std::mutex keptLock;
uint8_t* kept = nullptr;  // a released mapping, for the next writer
size_t keptLength = 0;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// The length of the mapping that holds a block of `size` bytes.
size_t MappedLength(size_t size) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return RoundUp(size, page);
}

// `length` bytes of fresh pages at a huge-page boundary, asking for huge pages (refused where the
// system has none, and then faulted in small pages); nullptr when out of memory.
uint8_t* MapAligned(size_t length, int protection) {
  void* at = mmap(nullptr, length + kHugePage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(at, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + length), start + kHugePage - aligned);
  auto* block = reinterpret_cast<uint8_t*>(aligned);
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

// The mapping of *length bytes grown to hold `needed`: in place when the addresses after it are
// free, else its pages moved (not copied) to a fresh aligned range. nullptr, the mapping
// unchanged, when out of memory.
uint8_t* GrowMapping(uint8_t* block, size_t* length, size_t needed) {
  const size_t grown = RoundUp(std::max(needed, *length + *length / 2), kHugePage);
  void* at = mremap(block, *length, grown, 0);
  if (at == MAP_FAILED) {
    uint8_t* target = MapAligned(grown, PROT_NONE);
    if (!target) return nullptr;
    at = mremap(block, *length, grown, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (at == MAP_FAILED) {
      munmap(target, grown);
      return nullptr;
    }
  }
  *length = grown;
  return static_cast<uint8_t*>(at);
}

// The kept mapping, taken; nullptr when none is kept.
uint8_t* TakeKept(size_t* length) {
  std::lock_guard<std::mutex> hold(keptLock);
  uint8_t* block = kept;
  *length = keptLength;
  kept = nullptr;
  return block;
}

// The block moved into `mapped` (its first `used` bytes).
uint8_t* MoveInto(uint8_t* mapped, size_t length, uint8_t* data, size_t used, size_t* capacity) {
  if (used) std::memcpy(mapped, data, used);
  std::free(data);
  *capacity = length;
  return mapped;
}

// A writer's first mapping, with room for `needed`: the kept one (grown if need be) or a fresh
// one. nullptr when out of memory.
uint8_t* FirstMapping(size_t* length, size_t needed) {
  if (uint8_t* block = TakeKept(length)) {
    if (*length >= needed) return block;
    if (uint8_t* grown = GrowMapping(block, length, needed)) return grown;
    munmap(block, *length);
  }
  *length = RoundUp(needed, kHugePage);
  return MapAligned(*length, PROT_READ | PROT_WRITE);
}

}  // namespace

uint8_t* GrowByteBlock(uint8_t* data, size_t used, size_t* capacity, size_t needed) {
  if (*capacity >= kMappedBlockMin) {
    uint8_t* grown = GrowMapping(data, capacity, needed);
    if (!grown) throw std::bad_alloc();
    return grown;
  }
  if (needed < kKeptBlockFrom) {
    // Kept below kMappedBlockMin, as every malloc block is.
    const size_t wanted = std::min(GrownCapacity(*capacity, needed), kMappedBlockMin - 1);
    void* grown = std::realloc(data, wanted);
    if (!grown) throw std::bad_alloc();
    *capacity = wanted;
    return static_cast<uint8_t*>(grown);
  }
  // A growing result moves into a mapping early: the kept one, whose pages are in memory, where
  // fresh malloc pages would be faulted in again for every result; or a fresh one, which grows
  // without copying from here on. One that ends below kMappedBlockMin is copied out by
  // AdoptByteBlock into an array of its size.
  size_t length;
  uint8_t* mapped = FirstMapping(&length, needed);
  if (!mapped) throw std::bad_alloc();
  return MoveInto(mapped, length, data, used, capacity);
}

void ReleaseByteBlock(void* data, size_t size) {
  if (!data) return;
  if (size < kMappedBlockMin) return std::free(data);
  auto* block = static_cast<uint8_t*>(data);
  size_t length = MappedLength(size);
  {
    std::lock_guard<std::mutex> hold(keptLock);
    if (!kept) {
      // A larger block is kept in part: its first kKeptBlockMax bytes. The system may take the
      // kept pages back whenever it needs memory (they are then fresh pages again).
      if (length > kKeptBlockMax) munmap(block + kKeptBlockMax, length - kKeptBlockMax);
      kept = block;
      keptLength = std::min(length, kKeptBlockMax);
      madvise(kept, keptLength, MADV_FREE);
      return;
    }
  }
  munmap(block, length);
}

SAFEARRAY* AdoptByteBlock(uint8_t* data, size_t capacity, size_t size) {
  if (size > ULONG(-1)) return nullptr;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 0);
  if (!psa) return nullptr;
  if (capacity >= kMappedBlockMin && size < kMappedBlockMin) {
    // An array of this size owns a malloc block.
    void* small = std::malloc(size ? size : 1);
    if (!small) {
      SafeArrayDestroy(psa);
      return nullptr;
    }
    std::memcpy(small, data, size);
    ReleaseByteBlock(data, capacity);
    data = static_cast<uint8_t*>(small);
  } else if (capacity >= kMappedBlockMin) {
    if (MappedLength(size) < capacity) munmap(data + MappedLength(size), capacity - MappedLength(size));
  } else if (capacity != size) {
    if (void* trimmed = std::realloc(data, size ? size : 1)) data = static_cast<uint8_t*>(trimmed);
  }
  ReleaseByteBlock(psa->pvData, 0);  // the array's own element block, empty
  psa->pvData = data;
  psa->rgsabound[0].cElements = static_cast<ULONG>(size);
  return psa;
}

void* NewZeroedByteBlock(size_t size) {
  if (size < kMappedBlockMin) return std::calloc(size ? size : 1, 1);
  return MapAligned(MappedLength(size), PROT_READ | PROT_WRITE);
}

}  // namespace orlekin
