// A long list searched again frees the previous list's row index and its view's
// sections, blocks of megabytes, from the middle of the heap: the C library keeps
// such blocks resident for reuse, and the program grew with every search. After a
// search their pages go back to the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

bool SanitizedAllocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#endif
#endif
  return false;
}

#if defined(__GLIBC__)
void Touch(void* p) { asm volatile("" : : "r"(p) : "memory"); }  // the block is used: it must exist

// Pages of [p, p + n) the kernel holds in memory, the partial pages at either end left
// out; a page given back to the system altogether counts as not held.
size_t ResidentPages(const char* p, size_t n) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  size_t resident = 0;
  for (uintptr_t a = from; a < to; a += page) {
    unsigned char in = 0;
    if (mincore(reinterpret_cast<void*>(a), page, &in) == 0) resident += in & 1;
  }
  return resident;
}
#endif

TEST(FreeMemory, ALargeBlockFreedInsideTheHeapIsGivenBack) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "only the GNU C library's allocator keeps freed heap pages here";
#else
  if (SanitizedAllocator()) GTEST_SKIP() << "a sanitizer's allocator takes the place of the C library's";
  constexpr size_t kBlock = size_t(16) << 20;
  // A block of this size freed once from a mapping raises the allocator's bound:
  // the next one comes from the heap, as a repeated search's row index does.
  void* first = std::malloc(kBlock);
  Touch(first);
  std::free(first);
  const size_t mappedBefore = mallinfo2().hblkhd;
  char* block = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  if (mallinfo2().hblkhd >= mappedBefore + kBlock) {
    std::free(block);
    GTEST_SKIP() << "the C library maps blocks of this size (a fixed mmap threshold): none stays in the heap";
  }
  void* after = std::malloc(64);  // a block that stays, above the freed one
  Touch(after);
  std::memset(block, 1, kBlock);
  Touch(block);
  std::free(block);
  const size_t pages = ResidentPages(block, kBlock);
  ASSERT_GT(pages, 0u) << "the freed block left the heap by itself: the case shows nothing";

  platform::GiveBackFreeMemory();
  EXPECT_LT(ResidentPages(block, kBlock), pages / 100) << "the freed block's pages stayed resident";
  std::free(after);
#endif
}

}  // namespace
