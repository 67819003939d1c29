#pragma once

// Debug screenshots: the picture of the window by `import`, and the state file beside it.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "game/scalars.hpp"

namespace torvu {
class GraphicsContext;
}

namespace varlen::client {

// Where a screenshot goes: "{dir}/screenshot_{count:04}_{label or player name}.png" with its
// state file; `count` counts every call, `in_flight` is set while a picture is being taken.
struct ScreenshotTarget {
  const std::string& dir;
  const std::string& player_name;
  game::u32& count;
  const std::shared_ptr<std::atomic<bool>>& in_flight;
};

// The picture's path when a label was given (a named capture), else none.
std::optional<std::string> capture_screenshot(const ScreenshotTarget& target, const std::string& state_text,
                                              torvu::GraphicsContext& graphics, std::optional<std::string> label);

}  // namespace varlen::client
