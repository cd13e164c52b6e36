#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made through operator new (every form) since the program started. The
// benchmark binaries that link AllocationCounter.cpp replace the global operator new to
// count them.
uint64_t HeapAllocations();

// Called on every counted allocation when set (to find where they come from); it must
// guard itself against the allocations it makes.
using AllocationHook = void (*)();
void SetAllocationHook(AllocationHook hook);

}  // namespace bench
