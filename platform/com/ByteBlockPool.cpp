// The one kept byte block (platform/com/ByteArray.h).
#include <cstdlib>
#include <mutex>

#include "platform/com/ByteArray.h"

namespace orlekin {
namespace {

std::mutex poolLock;
void* keptBlock = nullptr;
size_t keptSize = 0;

}  // namespace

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
