#include "client/fx/game_bomb.hpp"

#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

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
