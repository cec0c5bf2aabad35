#pragma once

// The allocator's bytes in use, for tests that show memory follows what is live. Under
// AddressSanitizer its own allocator answers (mallinfo2 sees none of its blocks).

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HX_TEST_ASAN 1
#endif

#ifdef HX_TEST_ASAN
// The sanitizer runtime's own interface (g++ installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace hxtest {

inline std::size_t HeapInUse() {
#ifdef HX_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace hxtest
