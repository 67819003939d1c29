/*
 * Builds a shadowed, scattering directional light for a scene graph. The wanted direction becomes
 * a rotation that turns +Y onto it, which build_light stores in the node's local transform before
 * the light's own options are set.
 */
#include "client/menu/menu_scene.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::menu_scene {

glm::quat light_rotation(glm::vec3 direction) {
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  const float length = glm::length(direction);
  // A zero vector has no direction, and dividing by its length would fill the rotation with NaN.
  if (length == 0.0f) return identity;
  const glm::vec3 to = direction / length;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 axis = glm::cross(up, to);
  const float cosine = glm::dot(up, to);
  // Along ±Y the axis is undefined: (0, -1, 0) keeps the identity too.
  if (glm::dot(axis, axis) <= 1.4210855e-14f || std::abs(cosine) >= 1.0f) return identity;
  // The cosine is strictly between -1 and 1 here, so acos is defined. For (1, 0, 0) the axis is -Z
  // and the angle 90 degrees, which carries +Y to +X.
  return glm::angleAxis(std::acos(cosine), glm::normalize(axis));
}

torvu::Handle<torvu::Node> build_light(torvu::Graph& graph, std::string_view name, torvu::Color color,
                                       glm::vec3 direction, torvu::f32 intensity) {
  torvu::TransformBuilder transform;
  transform.with_local_position(glm::vec3(0.0f))
      .with_local_rotation(light_rotation(direction))
      .with_local_scale(glm::vec3(1.0f));
  torvu::BaseBuilder base;
  base.with_name(name).with_local_transform(transform.build());
  torvu::CsmOptions csm;
  // The shadow cascades split at fixed distances of 5, 25 and 64, not at fractions of the view
  // range.
  csm.split_options = torvu::FrustumSplitOptions::absolute({5.0f, 25.0f, 64.0f});
  csm.shadow_bias = 0.00025f;
  return torvu::DirectionalLightBuilder(torvu::BaseLightBuilder(std::move(base))
                                            .with_color(color)
                                            .with_intensity(intensity)
                                            .with_scatter_factor(glm::vec3(0.03f))
                                            .with_scatter_enabled(true))
      .with_csm_options(csm)
      .build(graph);
}

}  // namespace varlen::client::menu_scene
