#pragma once

namespace platform {

// Large blocks (a long list's row index, a list view's sections) are taken straight
// from the system and given back when freed, however often a list of that size is
// built again. Called once at start, before the first long list.
void KeepLargeBlocksMapped();

// The size from which a block is taken from the system (bytes).
inline constexpr int kMappedFrom = 256 * 1024;

}  // namespace platform
