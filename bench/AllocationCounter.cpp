/*
 * Replaces the global operator new and delete to count heap allocations. The forms of new defined
 * here reach one of two helpers, which bump a shared counter, call the hook if set, then take
 * memory from the C allocator. Deletes only free, so the count never falls and a caller measures a
 * span by subtracting two readings.
 */
#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialized, so allocations made by static constructors before main count too.
std::atomic<uint64_t> allocations{0};
std::atomic<bench::AllocationHook> hook{nullptr};

void Count() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // Loaded once, so the pointer tested is the pointer called even if another thread clears the
  // hook in between.
  if (const bench::AllocationHook call = hook.load(std::memory_order_relaxed)) call();
}

void* Allocate(std::size_t size) {
  Count();
  // malloc(0) may return null, which the throwing forms would report as bad_alloc.
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count();
  const auto a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment: 40 bytes at 32 become 71 / 32 * 32 = 64.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

namespace bench {
uint64_t HeapAllocations() {
  return allocations.load(std::memory_order_relaxed);
}
void SetAllocationHook(AllocationHook call) {
  hook.store(call, std::memory_order_relaxed);
}
}  // namespace bench

// The replacements pair malloc with free; GCC, seeing both inlined, takes free for a
// mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Forwarding counts the array once.
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return operator new(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
