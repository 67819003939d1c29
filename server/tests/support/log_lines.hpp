#pragma once

// The game log's lines as a test reads them: each `take` returns the messages written since the
// last one.
#include <string>
#include <vector>

#include "game/log.hpp"

namespace varlen::server::testing {

using game::usize;

class LogLines {
 public:
  std::vector<std::string> take() {
    const auto lines = sink_.lines();
    std::vector<std::string> fresh;
    for (usize i = seen_; i < lines.size(); ++i) fresh.push_back(lines[i].message);
    seen_ = lines.size();
    return fresh;
  }

 private:
  game::log::CaptureSink sink_;
  usize seen_ = 0;
};

// Only WARN and ERROR pass while it lives, as on a server started without INFO.
struct GameLogInfoOff {
  GameLogInfoOff() { game::log::set_filter(*game::log::Filter::parse("warn")); }
  ~GameLogInfoOff() { game::log::set_filter(game::log::Filter()); }
};

}  // namespace varlen::server::testing
