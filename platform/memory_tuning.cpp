#include "platform/memory_tuning.h"

#include <cstdlib>  // says which C library this is before it is asked below

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ApplyProcessSettings() {}

void GiveBackFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
