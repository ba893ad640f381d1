// Byte arrays that take over a block, and the one kept block (platform/com/ByteArray.h).
#include <cstdlib>
#include <mutex>

#include "orlekin/ComApi.h"
#include "platform/com/ByteArray.h"

namespace orlekin {
namespace {

std::mutex poolLock;
void* keptBlock = nullptr;
size_t keptSize = 0;

}  // namespace

SAFEARRAY* AdoptByteBlock(void* data, size_t size) {
  if (size > ULONG(-1)) return nullptr;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 0);
  if (!psa) return nullptr;
  std::free(psa->pvData);  // the array's elements are a malloc block, as this one is
  psa->pvData = data;
  psa->rgsabound[0].cElements = static_cast<ULONG>(size);
  return psa;
}

void* TakeByteBlock(size_t* size) {
  std::lock_guard<std::mutex> hold(poolLock);
  void* block = keptBlock;
  *size = keptSize;
  keptBlock = nullptr;
  keptSize = 0;
  return block;
}

void ReturnByteBlock(void* data, size_t size) {
  if (data && size >= kReusedBlockMin && size <= kReusedBlockMax) {
    std::lock_guard<std::mutex> hold(poolLock);
    if (!keptBlock) {
      keptBlock = data;
      keptSize = size;
      return;
    }
  }
  std::free(data);
}

}  // namespace orlekin
