#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "game/log.hpp"

namespace varlen::client {

// Until the frame captures land: the shot is counted and named, but no file is written.
std::optional<std::string> Game::capture_screenshot(std::optional<std::string> label) {
  if (screenshot_count != ~u32(0)) ++screenshot_count;
  const std::string path = fmt::format("{}/screenshot_{:04}_{}.png", config.debug_output_dir,
                                       screenshot_count - 1, label.value_or("interval"));
  VLOG_INFO("client::game_misc", "Screenshot not captured (no frame capture in this build): {}", path);
  return std::nullopt;
}

}  // namespace varlen::client
