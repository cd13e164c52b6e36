#include "engine/routine/RoutineFrames.h"

#include <array>
#include <new>
#include <utility>

namespace engine::routine_frames {

namespace {

constexpr std::array<std::size_t, 5> kBlockSizes = {128, 256, 512, 1024, 2048};
// Made at the first use on a thread: more routines of one size than this at once are rare.
constexpr std::array<std::size_t, 5> kStock = {16, 16, 16, 8, 4};

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::array<FreeBlock*, kBlockSizes.size()> free{};
  std::size_t made = 0;
  bool stocked = false;

  ~Pool();
};

// Set once the thread's pool is gone (the thread ends, or the program exits while an engine
// of static lifetime still holds routines): frames given back then go to the heap.
thread_local bool poolGone = false;
thread_local Pool pool;

Pool::~Pool() {
  for (FreeBlock*& head : free) {
    while (head) ::operator delete(std::exchange(head, head->next));
  }
  poolGone = true;
}

int ClassOf(std::size_t size) {
  for (std::size_t i = 0; i < kBlockSizes.size(); ++i)
    if (size <= kBlockSizes[i]) return static_cast<int>(i);
  return -1;
}

void Push(std::size_t sizeClass, void* block) {
  auto* freeBlock = static_cast<FreeBlock*>(block);
  freeBlock->next = pool.free[sizeClass];
  pool.free[sizeClass] = freeBlock;
}

void Stock() {
  pool.stocked = true;
  for (std::size_t i = 0; i < kBlockSizes.size(); ++i) {
    for (std::size_t n = 0; n < kStock[i]; ++n) {
      Push(i, ::operator new(kBlockSizes[i]));
      ++pool.made;
    }
  }
}

}  // namespace

void* Allocate(std::size_t size) {
  const int sizeClass = ClassOf(size);
  if (sizeClass < 0 || poolGone) return ::operator new(size);
  if (!pool.stocked) Stock();
  FreeBlock*& head = pool.free[static_cast<std::size_t>(sizeClass)];
  if (head) return std::exchange(head, head->next);
  ++pool.made;
  return ::operator new(kBlockSizes[static_cast<std::size_t>(sizeClass)]);
}

void Release(void* frame, std::size_t size) noexcept {
  const int sizeClass = ClassOf(size);
  if (sizeClass < 0 || poolGone) {
    ::operator delete(frame);
    return;
  }
  Push(static_cast<std::size_t>(sizeClass), frame);
}

std::size_t BlocksMade() {
  return pool.made;
}

}  // namespace engine::routine_frames
