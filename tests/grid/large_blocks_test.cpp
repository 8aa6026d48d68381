// A list searched again builds its row index and its view's sections anew, blocks of
// megabytes: each must come from the system and go back to it when freed, the second
// time as the first, or the heap keeps what they leave between other blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/memory_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(LargeBlocks, AreGivenBackWhenFreedHoweverOftenTheyComeAgain) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the C library's own allocator is tuned only with glibc";
#else
  if (Sanitized()) GTEST_SKIP() << "a sanitizer's allocator takes the place of the C library's";
  platform::KeepLargeBlocksMapped();
  constexpr size_t kBlock = size_t(8) << 20;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const size_t mappedBefore = mallinfo2().hblkhd;
    char* p = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, kBlock);
    asm volatile("" : : "r"(p) : "memory");  // the block is used: it must exist
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kBlock) << "the block came from the heap";
    std::free(p);
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + kBlock) << "the block was not given back";
  }
#endif
}

}  // namespace
