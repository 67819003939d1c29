#pragma once

// A burst of lines of one level and target written together (a trace of every bone, the once a
// second diagnostics): one time stamp, one lock and one write(2) for all of them rather than a
// system call a line. A sink still gets each line on its own. Callers check `enabled` first.
#include <span>
#include <string>
#include <string_view>

#include "game/log.hpp"

namespace varlen::game::log {

void write_lines(Level level, std::string_view target, std::span<const std::string> messages);

}  // namespace varlen::game::log
