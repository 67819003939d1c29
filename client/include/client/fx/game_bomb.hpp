#pragma once

// The bomb in the world: the labels floating above the bomb sites and spawns, and the planted
// bomb's beacon.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "game/team.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct SkyLabel {
  torvu::Handle<torvu::Node> sprite;
  glm::vec3 base{0.0f};  // the site centre or spawn centroid; the sprite floats above it
  bool is_blue = false;
  bool is_spawn = false;
  std::optional<char32_t> letter;  // the site letter (A is 65); none for a spawn
  // The text last drawn into the sprite, so that a redraw happens only on change.
  std::string last_text;

  friend bool operator==(const SkyLabel&, const SkyLabel&) = default;
};

// What decides the labels' texts this frame.
struct SkyLabelView {
  game::Team local_team = game::Team::Spectator;
  bool sides_swapped = false;
  bool planted = false;
  std::optional<game::Team> planted_by_team;
  // The team carrying the bomb now, else the last one known to carry it.
  std::optional<game::Team> carrier_team;
};

// The label's text for this viewer; none hides it. A site label without a letter stops the
// program (the map data is broken).
std::optional<std::string> sky_label_text(const SkyLabel& label, const SkyLabelView& view);
// The sprite's size: it grows with distance so that labels far off stay readable, 6 without a
// camera.
float sky_label_size(const std::optional<glm::vec3>& camera, const glm::vec3& sprite_position);

// The planted bomb's beacon light at `position`.
torvu::Handle<torvu::Node> create_bomb_beacon_light(torvu::Scene& scene, glm::vec3 position);

}  // namespace varlen::client
