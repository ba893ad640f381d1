// Byte arrays for the runtime's writers on Windows (platform/com/ByteArray.h): the system's
// SAFEARRAY owns memory of its own, so a writer's block is a malloc block, copied into the array
// once and freed, and no block is kept.
#include <cstdlib>
#include <cstring>
#include <new>

#include "orlekin/ComApi.h"
#include "platform/com/ByteArray.h"

namespace orlekin {

uint8_t* GrowByteBlock(uint8_t* data, size_t, size_t* capacity, size_t needed) {
  const size_t wanted = GrownCapacity(*capacity, needed);
  void* grown = std::realloc(data, wanted);
  if (!grown) throw std::bad_alloc();
  *capacity = wanted;
  return static_cast<uint8_t*>(grown);
}

void ReleaseByteBlock(void* data, size_t) { std::free(data); }

SAFEARRAY* AdoptByteBlock(uint8_t* data, size_t, size_t size) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (!array) return nullptr;
  if (size) std::memcpy(array->pvData, data, size);
  std::free(data);
  return array;
}

}  // namespace orlekin
