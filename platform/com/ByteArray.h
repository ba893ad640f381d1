// Byte arrays for the runtime's own writers: a block built with malloc/realloc becomes the
// elements of a SAFEARRAY without a copy (SafeArrayDestroy frees it like any other).
#pragma once

#include <cstddef>

#include "orlekin/ComTypes.h"

namespace orlekin {

// A one-dimensional VT_UI1 array with lower bound 0 and `size` elements that owns `data`, a
// block from malloc or realloc of at least that size; nullptr (data untouched) when out of memory.
SAFEARRAY* AdoptByteBlock(void* data, size_t size);

}  // namespace orlekin
