/*
 * Takes a debug shot without needing the whole game object: the caller passes the folder, names,
 * counter and flag in a target, and the state as ready text. The text file is written at once,
 * while the picture comes from a separate `import` process that is watched in the background. The
 * target's flag keeps a second import from starting while one runs.
 */
#include "client/map/game/screenshot_capture.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "client/map/screenshot.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"

namespace varlen::client {
namespace screenshot_capture_cpp {

constexpr std::string_view kScreenshotTarget = "client::game_misc";

}  // namespace screenshot_capture_cpp

std::optional<std::string> capture_screenshot(const ScreenshotTarget& target, const std::string& state_text,
                                              torvu::GraphicsContext& graphics, std::optional<std::string> label) {
  using namespace screenshot_capture_cpp;
  const std::string& dir = target.dir;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) torvu::panic(fmt::format("failed to create debug output directory: {}", error.message()));
  // The player's name stands in when no label is given.
  const std::string name = label.value_or(target.player_name);
  const std::string picture = fmt::format("{}/screenshot_{:04}_{}.png", dir, target.count, name);
  const std::string state = fmt::format("{}/state_{:04}_{}.txt", dir, target.count, name);

  if (torvu::InitializedGraphicsContext* context = graphics.as_initialized()) {
    if (const std::optional<game::u64> window = context->window->x11_window_id(); !window) {
      VLOG_ERROR(kScreenshotTarget, "Could not get window handle for screenshot");
    } else if (target.in_flight->exchange(true)) {
      // An `import` and a thread per frame would pile up at short intervals.
      VLOG_WARN(kScreenshotTarget, "Screenshot skipped: previous import still running");
    } else if (auto child = screenshot::spawn_import(std::to_string(*window), picture); !child) {
      // The flag was claimed by the exchange above; with no child running it has to be released
      // here, or later pictures would be skipped.
      target.in_flight->store(false);
      VLOG_ERROR(kScreenshotTarget, "Failed to run import: {}", child.error());
    } else {
      screenshot::watch_import(picture, *child, target.in_flight);
    }
    // Also written when the picture was skipped or failed; an existing file of that name is
    // replaced.
    std::ofstream out(state, std::ios::binary | std::ios::trunc);
    out << state_text;
    out.close();
    // Tested after close, so that a failed final flush is noticed too.
    if (!out) torvu::panic(fmt::format("failed to write debug file: {}", std::strerror(errno)));
  }
  // The target is const, yet its counter moves on, also when no picture was taken. It stays at the
  // largest u32 instead of wrapping to 0.
  if (target.count != std::numeric_limits<game::u32>::max()) ++target.count;
  // Unlabelled shots return nothing, even if a picture is on its way.
  if (!label) return std::nullopt;
  return picture;
}

}  // namespace varlen::client
