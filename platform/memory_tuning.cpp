#include "platform/memory_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  // glibc maps a block of 128 KB and more from the system, but once such a block is
  // freed it raises that bound to the block's size, and the next ones of that size
  // come from the heap. A search repeated on a long list then builds its row index
  // and the view its sections on the heap, between smaller blocks that stay; the holes
  // they leave are not given back, and the program grew with every search before it
  // settled. A fixed bound keeps every large block mapped and returned when freed.
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

}  // namespace platform
