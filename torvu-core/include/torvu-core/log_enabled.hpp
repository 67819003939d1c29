#pragma once

// Apart from log.hpp so that asking for it rebuilds only the units that format costly lines.
#include "torvu-core/log.hpp"

namespace torvu::log {

// Whether a line at `level` would be written now: callers skip formatting lines of many numbers
// otherwise. Lock-free, so cheap enough for a per-pellet check.
bool enabled(LogLevel level);

}  // namespace torvu::log
