/*
 * Creates engine light nodes for the glTF nodes that refer to a light and links them into the
 * graph. `import_lights` walks the document's nodes, resolves each light index and name, and has
 * `import_light` convert units, angles and range into a node. The light becomes a separate graph
 * node linked to the one already made for its glTF node, so `families` must be filled first and be
 * indexed like `document.nodes`.
 */
#include "torvu-impl/import/gltf/light.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"

namespace torvu::gltf {

namespace gltf_light_cpp {

// 4π as the float the intensity conversion multiplies by.
constexpr f32 kFourPi = 12.566371f;

// Truncated, so 0.5 is 127 and only a full 1.0 is 255.
u8 color_byte(f32 channel) {
  // Converting NaN or an out-of-range float to an integer is undefined, so both ends are clamped
  // before the cast.
  if (!(channel > 0.0f)) return 0;  // NaN too
  return static_cast<u8>(std::min(channel, 1.0f) * 255.0f);
}

// Turns the engine light's -Y axis onto the glTF node's -Z axis.
glm::quat light_axis_rotation() { return glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)); }

BaseLightBuilder base_light(const Light& light, std::string name, f32 intensity) {
  // The axis correction sits on the light's own node, leaving the transform of the glTF node it is
  // linked to untouched.
  BaseBuilder base = BaseBuilder().with_name(name).with_local_transform(
      TransformBuilder().with_local_rotation(light_axis_rotation()).build());
  return BaseLightBuilder(std::move(base))
      .with_color(Color{color_byte(light.color.r), color_byte(light.color.g), color_byte(light.color.b), 255})
      .with_intensity(intensity);
}

}  // namespace gltf_light_cpp

std::optional<torvu::Node> import_light(const Light& light, std::string name) {
  using namespace gltf_light_cpp;
  // Negative or non-finite intensities would poison the lighting sums.
  const f32 stored = std::isfinite(light.intensity) ? std::max(light.intensity, 0.0f) : 0.0f;
  const f32 candela_intensity = stored * kFourPi / kLumensPerLightIntensity;
  // A missing, zero, negative or non-finite range leaves the builder's radius or distance unset.
  const bool has_range = light.range && std::isfinite(*light.range) && *light.range > 0.0f;
  switch (light.type) {
    case LightType::Directional:
      return DirectionalLightBuilder(base_light(light, std::move(name), stored / kLumensPerLightIntensity))
          .build_node();
    case LightType::Point: {
      PointLightBuilder builder(base_light(light, std::move(name), candela_intensity));
      if (has_range) return std::move(builder).with_radius(*light.range).build_node();
      return std::move(builder).build_node();
    }
    case LightType::Spot: {
      const f32 inner = std::max(light.inner_cone_angle, 0.0f);
      // Raising `outer` to at least `inner` keeps the falloff delta from going negative.
      const f32 outer = std::max(light.outer_cone_angle, inner);
      // glTF measures cone angles from the axis, hence the doubling: inner 0.2 and outer 0.5 give
      // a hotspot of 0.4 and a delta of 0.6, together the full outer cone of 1.0.
      SpotLightBuilder builder = SpotLightBuilder(base_light(light, std::move(name), candela_intensity))
                                     .with_hotspot_cone_angle(2.0f * inner)
                                     .with_falloff_angle_delta(2.0f * (outer - inner));
      if (has_range) return std::move(builder).with_distance(*light.range).build_node();
      return std::move(builder).build_node();
    }
    case LightType::Unknown:
      break;
  }
  return std::nullopt;
}

std::expected<void, GltfLoadError> import_lights(const Document& document, Graph& graph,
                                                 std::span<const NodeFamily> families) {
  for (usize i = 0; i < document.nodes.size(); ++i) {
    const gltf::Node& gltf_node = document.nodes[i];
    if (!gltf_node.light) continue;
    // A light index out of range, or a node without a family entry, fails the import instead of
    // being skipped.
    if (*gltf_node.light >= document.lights.size() || i >= families.size()) {
      return std::unexpected(GltfLoadError::invalid_index());
    }
    const Light& light = document.lights[*gltf_node.light];
    // The light's own name wins, then the node's, then an empty string.
    std::string name = light.name.value_or(gltf_node.name.value_or(std::string()));
    std::optional<torvu::Node> node = import_light(light, std::move(name));
    // An unknown light type is not an error: it is logged, and the remaining nodes are still
    // processed.
    if (!node) {
      Log::warn(fmt::format("glTF: Light {} of node {} has a type the importer does not know; it is left out.",
                            *gltf_node.light, i));
      continue;
    }
    // Adding comes first because linking needs the handle it returns.
    const Handle<torvu::Node> handle = graph.add_node(std::move(*node));
    if (!graph.link_nodes(handle, families[i].node)) return std::unexpected(GltfLoadError::invalid_index());
  }
  return {};
}

}  // namespace torvu::gltf
