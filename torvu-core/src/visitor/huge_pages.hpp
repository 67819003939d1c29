#pragma once

// Mappings in whole huge pages for a tree's large stores. A first load faults each such page in
// once instead of 512 pages of 4 KiB, which was most of its cost; where the system gives no huge
// pages the memory is faulted in as any other.
#include "torvu-core/types.hpp"

namespace torvu::huge_pages {

inline constexpr usize kPageBytes = usize{2} << 20;

inline constexpr usize round_up(usize bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

// `bytes` (a multiple of kPageBytes) at an address aligned to it; throws std::bad_alloc.
void* map(usize bytes);
void unmap(void* at, usize bytes);
// Gives back the whole small pages of the mapping of `bytes` at `at` past its first `used` bytes;
// the size the mapping keeps.
usize trim(void* at, usize bytes, usize used);

}  // namespace torvu::huge_pages
