#pragma once

// A replacement of the global operator new that fails on request, for the allocation failure
// tests. Linking failing_new.cpp replaces it for the whole program, the loaded control libraries
// included. Only the calling thread's allocations count and fail.

#include <cstddef>

namespace hxtest {

// The next `count` allocations of this thread fail.
void FailNextAllocations(int count);

// From now on the allocation numbered `n` (1 for the next one) fails, once; the rest succeed.
void FailAllocationNumber(std::size_t n);
// Whether the armed allocation came and failed; disarms it.
bool ArmedAllocationFailed();

}  // namespace hxtest
