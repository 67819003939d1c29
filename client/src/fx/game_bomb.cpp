/*
 * Decides the wording and size of the labels in the sky and builds the bomb's beacon light. The
 * two label functions are pure calculations on their arguments, and an empty text means this
 * viewer gets no label; the light is added to the scene graph.
 */
#include "client/fx/game_bomb.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

std::optional<std::string> sky_label_text(const SkyLabel& label, const SkyLabelView& view) {
  using game::Team;
  // The side of the map the viewer holds now. A Red viewer after a swap is on the blue side, so
  // the blue spawn is his own and gets no label, while the red one reads ENEMY SPAWN.
  const bool viewer_blue_side = (view.local_team == Team::Blue) != view.sides_swapped;
  if (label.is_spawn) {
    if (view.local_team == Team::Spectator || viewer_blue_side == label.is_blue) return std::nullopt;
    return std::string("ENEMY SPAWN");
  }
  if (!label.letter) torvu::panic("bomb-site sky label must carry a letter");
  std::string letter;
  torvu::utf8::append(letter, *label.letter);
  if (view.local_team == Team::Spectator)
    return fmt::format("{} {}", label.is_blue == view.sides_swapped ? "RED" : "BLUE", letter);
  // A planted bomb outranks the carrier rules below, so the planting team loses its label here.
  if (view.planted) {
    if (view.planted_by_team == view.local_team) return std::nullopt;
    return std::string("DEFUSE BOMB");
  }
  if (!view.carrier_team) return fmt::format("BOMB SITE {}", letter);
  // Whether the viewer's team holds this site after any swap. The carrier's team sees the sites it
  // does not hold, to plant there; the other team sees those it holds, to defend.
  const bool own = (view.local_team == Team::Blue) == (label.is_blue != view.sides_swapped);
  if (*view.carrier_team == view.local_team) {
    if (own) return std::nullopt;
    return fmt::format("PLANT BOMB SITE {}", letter);
  }
  if (!own) return std::nullopt;
  return fmt::format("DEFEND BOMB SITE {}", letter);
}

float sky_label_size(const std::optional<glm::vec3>& camera, const glm::vec3& sprite_position) {
  if (!camera) return 6.0f;
  // Growing with distance keeps the apparent size steady between the limits: 1 away gives 0.5, 10
  // gives 3.2, and 250 or more gives 80.
  return std::min(std::max(0.32f * glm::distance(*camera, sprite_position), 0.5f), 80.0f);
}

// The beep pass brightens it after each beep; between beeps it glows dimly.
torvu::Handle<torvu::Node> create_bomb_beacon_light(torvu::Scene& scene, glm::vec3 position) {
  return torvu::PointLightBuilder(
             torvu::BaseLightBuilder(torvu::BaseBuilder().with_name("bomb_beacon").with_local_transform(
                                         torvu::TransformBuilder().with_local_position(position).build()))
                 .with_color(torvu::Color::from_rgba(255, 190, 60, 255))
                 .with_intensity(0.5f)
                 .with_scatter_enabled(true)
                 .with_scatter_factor(glm::vec3(0.03f)))
      .with_shadow_bias(0.025f)
      .with_radius(10.0f)
      .build(scene.graph);
}

}  // namespace varlen::client
