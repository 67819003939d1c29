/*
 * Formats a snapshot of the game as labelled lines of text, one value group per line. The fixed
 * block covers the frame, the player and the map's spawn counts, and a line about one remote pose
 * follows only when there is a sample for it.
 */
#include "client/map/game/screenshot_state.hpp"

#include <fmt/format.h>

#include "client/state/connection/map_scene.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_samples.hpp"
#include "game/player.hpp"
#include "torvu-core/decimal_text.hpp"

namespace varlen::client {
namespace screenshot_state_cpp {

// Builds the nested-bracket form by hand so that each coordinate goes through append_with_fraction
// and not through fmt's own float formatting.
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

}  // namespace screenshot_state_cpp

std::string screenshot_state_text(const ScreenshotState& state) {
  const game::PlayerState& s = state.player;
  std::string text = fmt::format(
      "Frame: {}\nTime: {:.2f}s\nPosition: {}\nYaw: {:.2f} Pitch: {:.2f}\nHealth: {}\nRemote players: {}\n"
      "Red spawns: {}\nBlue spawns: {}\n",
      state.frame_count, state.elapsed_time, screenshot_state_cpp::world_pos_text(s.position), s.yaw, s.pitch,
      torvu::decimal_text::positional(s.health.get()), state.remote.remote_players.size(), state.map.spawns_red.size(),
      state.map.spawns_blue.size());
  if (!state.samples.scratch_remote_samples.empty()) {
    // The binding names follow the declaration order of the sample's fields, so reordering or
    // adding a field there must be matched here.
    const auto& [id, position, animation, at, body_yaw, aim_pitch, aim_yaw, crouch] =
        state.samples.scratch_remote_samples.front();
    text += fmt::format("RemotePose: id={} body_yaw_deg={:.1f} aim_yaw_deg={:.1f} aim_pitch_rad={:.2f} crouch={}\n",
                        id.value, body_yaw, aim_yaw, aim_pitch, crouch);
  }
  return text;
}

}  // namespace varlen::client
