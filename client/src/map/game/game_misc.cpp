/*
 * Takes a debug shot of the running game as a pair of files: a picture grabbed from the X11 window
 * by a separate `import` process, and a text file with the game state at that moment. The picture
 * is made in the background and may be skipped, while the text is written at once. One shared flag
 * lets a single import run at a time, and the game's counter numbers both files.
 */
#include "client/map/game/game_misc.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/app/screenshot.hpp"
#include "game/log.hpp"
#include "torvu-core/decimal_text.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"

namespace varlen::client {
namespace game_misc_cpp {

constexpr std::string_view kScreenshotTarget = "client::game_misc";

std::string world_pos_text(const game::WorldPos& p) {
  std::string out = "WorldPos([[";
  torvu::decimal_text::append_with_fraction(out, p.x);
  out += ", ";
  torvu::decimal_text::append_with_fraction(out, p.y);
  out += ", ";
  torvu::decimal_text::append_with_fraction(out, p.z);
  out += "]])";
  return out;
}

}  // namespace game_misc_cpp

std::string screenshot_state_text(const Game& game) {
  const game::PlayerState& s = game.player.state;
  std::string text = fmt::format(
      "Frame: {}\nTime: {:.2f}s\nPosition: {}\nYaw: {:.2f} Pitch: {:.2f}\nHealth: {}\nRemote players: {}\n"
      "Red spawns: {}\nBlue spawns: {}\n",
      game.frame_stats.frame_count, game.prediction.elapsed_time, game_misc_cpp::world_pos_text(s.position),
      s.yaw, s.pitch, torvu::decimal_text::positional(s.health.get()), game.remote.remote_players.size(),
      game.spawns_red.size(), game.spawns_blue.size());
  // Only the first remote sample is described, and the line is left out when there are no samples.
  if (!game.remote.scratch_remote_samples.empty()) {
    // The names bind by position, so they must keep the number and order of the sample's members.
    const auto& [id, position, animation, at, body_yaw, aim_pitch, aim_yaw, crouch] =
        game.remote.scratch_remote_samples.front();
    text += fmt::format("RemotePose: id={} body_yaw_deg={:.1f} aim_yaw_deg={:.1f} aim_pitch_rad={:.2f} crouch={}\n",
                        id.value, body_yaw, aim_yaw, aim_pitch, crouch);
  }
  return text;
}

std::optional<std::string> Game::capture_screenshot(torvu::GraphicsContext& graphics,
                                                    std::optional<std::string> label) {
  using namespace game_misc_cpp;
  const std::string& dir = config.debug_output_dir;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) torvu::panic(fmt::format("failed to create debug output directory: {}", error.message()));
  const std::string name = label.value_or(config.player_name);
  const std::string picture = fmt::format("{}/screenshot_{:04}_{}.png", dir, screenshot_count, name);
  // Both files share number and name, so they can be paired: count 7 and name "a" give
  // screenshot_0007_a.png and state_0007_a.txt.
  const std::string state = fmt::format("{}/state_{:04}_{}.txt", dir, screenshot_count, name);

  if (torvu::InitializedGraphicsContext* context = graphics.as_initialized()) {
    if (const std::optional<u64> window = context->window->x11_window_id(); !window) {
      VLOG_ERROR(kScreenshotTarget, "Could not get window handle for screenshot");
    } else if (screenshot_in_flight->exchange(true)) {
      // An `import` and a thread per frame would pile up at short intervals.
      VLOG_WARN(kScreenshotTarget, "Screenshot skipped: previous import still running");
    } else if (auto child = screenshot::spawn_import(std::to_string(*window), picture); !child) {
      // The exchange above has already claimed the flag. No import was started, so it must be
      // released here or later shots would be skipped as still running.
      screenshot_in_flight->store(false);
      VLOG_ERROR(kScreenshotTarget, "Failed to run import: {}", child.error());
    } else {
      // The flag stays set on this path and is handed over together with the child process.
      screenshot::watch_import(picture, *child, screenshot_in_flight);
    }
    // Written whatever became of the picture above, as long as the graphics context is
    // initialized.
    std::ofstream out(state, std::ios::binary | std::ios::trunc);
    out << screenshot_state_text(*this);
    out.close();
    // Checked after close, because buffered text may fail to reach the disk only then.
    if (!out) torvu::panic(fmt::format("failed to write debug file: {}", std::strerror(errno)));
  }
  // Stops at the largest u32 instead of wrapping to 0.
  if (screenshot_count != std::numeric_limits<u32>::max()) ++screenshot_count;
  // The path goes back only to callers that gave a label, and it does not tell whether an import
  // was started.
  if (!label) return std::nullopt;
  return picture;
}

}  // namespace varlen::client
