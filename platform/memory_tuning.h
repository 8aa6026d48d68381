#pragma once

namespace platform {

// The program's process-wide settings, made once at start before the first window.
// RunTarvex and every benchmark that times the program's work call this one function,
// so that a setting added here reaches the figures too.
//
// The C library's allocator keeps its own adaptive bound for mapped blocks: once a
// large block is freed, the next ones of its size come from the heap and are reused
// there without a page fault. A fixed bound would map and fault every large block of
// every long list anew. What a repeated search leaves on the heap is given back after
// the search instead (GiveBackFreeMemory).
void ApplyProcessSettings();

// Gives the free pages of the heap back to the system. A search over a long list
// frees the previous list's row index and its view's sections, blocks of megabytes,
// between smaller blocks that stay; without this their pages would stay resident.
// Costs a walk over the heap's free blocks, and the pages given back are faulted in
// again when used: for the end of a long search, not for every fill.
void GiveBackFreeMemory();

}  // namespace platform
