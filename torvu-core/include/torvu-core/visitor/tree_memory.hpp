#pragma once

// Memory that object trees map for themselves rather than take from the allocator: the field
// blocks and node chunks of large trees, in whole huge pages. The allocator's statistics do not
// see it, so it is counted here.
#include "torvu-core/types.hpp"

namespace torvu {

// Bytes mapped by the trees alive now, in every thread.
usize object_tree_mapped_bytes();

}  // namespace torvu
