#pragma once

// Where the coroutine frames of routines live: free lists of a few block sizes, one set per
// thread. A frame given back is kept for the next routine of its size, and the first use on
// a thread makes a stock of each size at once, so that starting a routine while a level
// plays (a sound on a contact, a sliding notification) takes nothing from the heap. Frames
// larger than the largest block come from the heap as usual.

#include <cstddef>

namespace engine::routine_frames {

void* Allocate(std::size_t size);
void Release(void* frame, std::size_t size) noexcept;

// The frames kept on this thread, in use or free: for tests.
std::size_t BlocksMade();

}  // namespace engine::routine_frames
