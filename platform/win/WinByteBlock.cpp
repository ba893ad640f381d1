// Byte arrays for the runtime's writers on Windows (platform/com/ByteArray.h): the system's
// SAFEARRAY owns memory of its own, so a writer's block is copied into it once and freed, and no
// block is kept.
#include <cstdlib>
#include <cstring>

#include "orlekin/ComApi.h"
#include "platform/com/ByteArray.h"

namespace orlekin {

SAFEARRAY* AdoptByteBlock(void* data, size_t size) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (!array) return nullptr;
  if (size) std::memcpy(array->pvData, data, size);
  std::free(data);
  return array;
}

void* TakeByteBlock(size_t* size) {
  *size = 0;
  return nullptr;
}

void ReturnByteBlock(void* data, size_t) { std::free(data); }

}  // namespace orlekin
