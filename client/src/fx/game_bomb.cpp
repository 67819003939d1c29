#include "client/fx/game_bomb.hpp"

#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

// Until the world effects land, the beacon is a small steady red light; its blinking is theirs.
torvu::Handle<torvu::Node> create_bomb_beacon_light(torvu::Scene& scene, glm::vec3 position) {
  return torvu::PointLightBuilder(
             torvu::BaseLightBuilder(torvu::BaseBuilder().with_name("BombBeacon").with_local_transform(
                                         torvu::TransformBuilder().with_local_position(position).build()))
                 .with_color(torvu::Color::from_rgba(255, 40, 30, 255))
                 .with_intensity(2.0f))
      .with_radius(1.5f)
      .build(scene.graph);
}

}  // namespace varlen::client
