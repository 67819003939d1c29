#pragma once

// Shared by the physics nodes that push changed properties to their native counterparts.
#include "torvu-core/variable/variable_flags.hpp"

namespace torvu::scene_sync {

inline bool needs_sync(VariableFlags flags) { return flags.contains(VariableFlags::NEED_SYNC); }

}  // namespace torvu::scene_sync
