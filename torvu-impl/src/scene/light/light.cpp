// The light nodes: base light, point, spot and directional lights.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"

namespace torvu {

namespace light_cpp {

// Translation times the rotation of the basis: a light's reach never follows the node's scale.
glm::mat4 transform_without_scale(const glm::mat4& m) {
  // Taking the upper-left 3x3 part drops the translation, which goes back in at the end. Each
  // column is then one axis of the node, and its length is the scale along that axis.
  glm::mat3 basis(m);
  for (int i = 0; i < 3; ++i) {
    const f32 len = glm::length(basis[i]);
    // An axis scaled to zero has no direction. Dividing by its length would give NaN, which would
    // spread through the quaternion into the whole matrix, so the axis becomes a zero vector
    // instead.
    basis[i] = len > 0.0f ? basis[i] / len : glm::vec3(0.0f);
  }
  // Unit columns may still be skewed against each other when a parent's scale was not uniform.
  // Going through a unit quaternion always gives a pure rotation back. A node scaled to zero on
  // all three axes ends up with no rotation.
  glm::mat4 r = glm::mat4_cast(glm::normalize(glm::quat_cast(basis)));
  r[3] = m[3];
  return r;
}

// Takes half the edge length: cube_of(2) runs from -2 to 2 on each axis. A negative value would
// swap the minimum and maximum corners.
AxisAlignedBoundingBox cube_of(f32 half) {
  return AxisAlignedBoundingBox{glm::vec3(-half), glm::vec3(half)};
}

const Color kGreen{0, 255, 0, 255};

}  // namespace light_cpp

// One method serves both directions: the visitor decides whether the fields are read or written.
// The strings are the names in the saved form, so renaming one cuts the link to data saved before.
// The first failure returns at once and the fields after it are not visited.
VisitResult BaseLight::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Color", color, visitor));
  TORVU_VISIT_TRY(torvu::visit("ScatterFactor", scatter, visitor));
  TORVU_VISIT_TRY(torvu::visit("ScatterEnabled", scatter_enabled, visitor));
  return torvu::visit("Intensity", intensity, visitor);
}

// Consumes the builder, since the inner base builder is moved from; a builder is good for one
// light. The values go in as newly made variables, not through replace_and_mark as the setters do.
BaseLight BaseLightBuilder::build() && {
  BaseLight light(std::move(base_builder_).build_base());
  light.color = InheritableVariable<Color>(color_);
  light.scatter = InheritableVariable<glm::vec3>(scatter_);
  light.scatter_enabled = InheritableVariable<bool>(scatter_enabled_);
  light.intensity = InheritableVariable<f32>(intensity_);
  return light;
}

// ---- Point light ---------------------------------------------------------------------------------

f32 PointLight::set_radius(f32 r) { return radius.replace_and_mark(std::abs(r)); }

// The radius serves as half the edge, so the cube just encloses the sphere the light reaches:
// radius 3 gives corners at -3 and 3.
AxisAlignedBoundingBox PointLight::local_bounding_box() const { return light_cpp::cube_of(radius.get()); }

// Uses the transform without scale, so a light of radius 5 on a node scaled by 2 is still boxed
// for radius 5, not 10.
AxisAlignedBoundingBox PointLight::world_bounding_box() const {
  return transform_bounding_box(local_bounding_box(), light_cpp::transform_without_scale(base().global_transform()));
}

// Takes the position alone from the node, because a sphere looks the same however the node is
// turned, and its scale must not change the radius shown. One circle is drawn unturned, the others
// after a quarter turn about x and about y.
void PointLight::debug_draw(SceneDrawingContext& context) {
  const glm::mat4 at = glm::translate(glm::mat4(1.0f), base().global_position());
  context.draw_circle(at, radius.get());
  context.draw_circle(glm::rotate(at, glm::half_pi<f32>(), glm::vec3(1, 0, 0)), radius.get());
  context.draw_circle(glm::rotate(at, glm::half_pi<f32>(), glm::vec3(0, 1, 0)), radius.get());
}

// The lambda makes a new node with the builder's defaults on each call. It leaves the graph
// argument unused: the node is handed back as owned, and adding it to a graph is up to the caller.
GraphNodeConstructor<Node, Graph> PointLight::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<PointLight>().with_group("Light").with_variant(
      "Point Light", [](Graph&) {
        return VariantResult<Node>::owned(
            PointLightBuilder(BaseLightBuilder(BaseBuilder().with_name("PointLight"))).build_node());
      });
}

VisitResult PointLight::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base_light.visit("BaseLight", visitor));
  TORVU_VISIT_TRY(torvu::visit("ShadowBias", shadow_bias, visitor));
  return torvu::visit("Radius", radius, visitor);
}

// Makes a node that belongs to no graph yet. constructor() needs it in this form, while build()
// goes on to add it to a graph.
Node PointLightBuilder::build_node() && {
  PointLight light(std::move(base_light_).build());
  light.shadow_bias = InheritableVariable<f32>(shadow_bias_);
  light.radius = InheritableVariable<f32>(radius_);
  return Node(std::move(light));
}

Handle<Node> PointLightBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

// ---- Spot light ----------------------------------------------------------------------------------

f32 SpotLight::set_hotspot_cone_angle(f32 angle) {
  return hotspot_cone_angle.replace_and_mark(std::abs(angle));
}
// The sign is dropped because the distance is used as half the edge of the bounding cube: -4 is
// stored as 4.
f32 SpotLight::set_distance(f32 d) { return distance.replace_and_mark(std::abs(d)); }

// A cube around the light, not a box fitted to the cone. It holds each point within the distance,
// so it stays valid for any cone angle, at the price of being larger than the lit space.
AxisAlignedBoundingBox SpotLight::local_bounding_box() const { return light_cpp::cube_of(distance.get()); }

AxisAlignedBoundingBox SpotLight::world_bounding_box() const {
  return transform_bounding_box(local_bounding_box(), light_cpp::transform_without_scale(base().global_transform()));
}

// The cone's base radius follows from half the full angle: at 90 degrees and distance 10 it is 10
// * tan(45 degrees) = 10. The shift is half the cone's height, here 5, down the light's own y
// axis, because glm::translate multiplies on the right and so works in the already rotated axes.
void SpotLight::debug_draw(SceneDrawingContext& context) {
  const f32 d = distance.get();
  const glm::mat4 m = glm::translate(light_cpp::transform_without_scale(base().global_transform()),
                                     glm::vec3(0.0f, -d / 2.0f, 0.0f));
  context.draw_cone(m, d * std::tan(full_cone_angle() / 2.0f), d, false);
}

GraphNodeConstructor<Node, Graph> SpotLight::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<SpotLight>().with_group("Light").with_variant(
      "Spot Light", [](Graph&) {
        return VariantResult<Node>::owned(
            SpotLightBuilder(BaseLightBuilder(BaseBuilder().with_name("SpotLight"))).build_node());
      });
}

VisitResult SpotLight::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base_light.visit("BaseLight", visitor));
  TORVU_VISIT_TRY(torvu::visit("HotspotConeAngle", hotspot_cone_angle, visitor));
  TORVU_VISIT_TRY(torvu::visit("FalloffAngleDelta", falloff_angle_delta, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShadowBias", shadow_bias, visitor));
  TORVU_VISIT_TRY(torvu::visit("Distance", distance, visitor));
  return torvu::visit("CookieTexture", cookie_texture, visitor);
}

Node SpotLightBuilder::build_node() && {
  SpotLight light(std::move(base_light_).build());
  light.hotspot_cone_angle = InheritableVariable<f32>(hotspot_);
  light.falloff_angle_delta = InheritableVariable<f32>(falloff_);
  light.shadow_bias = InheritableVariable<f32>(shadow_bias_);
  light.distance = InheritableVariable<f32>(distance_);
  // The cookie is moved out of the builder, while the plain numbers above are copied.
  light.cookie_texture = InheritableVariable<std::optional<UntypedResource>>(std::move(cookie_));
  return Node(std::move(light));
}

Handle<Node> SpotLightBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

// ---- Directional light ---------------------------------------------------------------------------

VisitResult FrustumSplitOptions::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Works on a copy, so that a read failing halfway leaves the current value untouched. When
  // reading, visit_variant_id may switch the copy to the other alternative, which is why the
  // branch below looks at the copy and not at the value.
  auto staged = value;
  TORVU_VISIT_TRY(visit_variant_id(staged, "FrustumSplitOptions", visitor));
  if (auto* a = std::get_if<frustum_split_case::Absolute>(&staged)) {
    TORVU_VISIT_TRY(torvu::visit("FarPlanes", a->far_planes, visitor));
  } else {
    // Whatever is not Absolute is taken to be Relative. With a further alternative in the variant,
    // std::get would throw here, so a new case needs its own branch.
    TORVU_VISIT_TRY(torvu::visit("Fractions", std::get<frustum_split_case::Relative>(staged).fractions, visitor));
  }
  value = staged;
  return {};
}

// Unlike the split options, this is not staged: if the shadow bias fails to read, split options
// read before it stay in place.
VisitResult CsmOptions::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(split_options.visit("SplitOptions", visitor));
  return torvu::visit("ShadowBias", shadow_bias, visitor);
}

// Uses the full global transform, scale included, where the point and spot lights strip it: this
// light has no radius or distance that a scale could falsify.
AxisAlignedBoundingBox DirectionalLight::world_bounding_box() const {
  return transform_bounding_box(local_bounding_box(), base().global_transform());
}

// Draws an arrow made of a shaft and a cone. The half turn about x flips y, so the arrow, built
// towards +y, points along the node's own -y axis.
void DirectionalLight::debug_draw(SceneDrawingContext& context) {
  const glm::mat4 m = glm::rotate(base().global_transform(), glm::pi<f32>(), glm::vec3(1, 0, 0));
  constexpr int kSegments = 16;
  auto point = [&](f32 angle, f32 y) {
    return glm::vec3(m * glm::vec4(0.2f * std::cos(angle), y, 0.2f * std::sin(angle), 1.0f));
  };
  const glm::vec3 top(m * glm::vec4(0, 0.5f, 0, 1));
  const glm::vec3 bottom(m * glm::vec4(0, -0.5f, 0, 1));
  for (int i = 0; i < kSegments; ++i) {
    const f32 a0 = static_cast<f32>(i) * glm::two_pi<f32>() / kSegments;
    // For the last segment i + 1 is 16, which gives the full turn and closes the ring at the start
    // angle. Each segment covers 22.5 degrees.
    const f32 a1 = static_cast<f32>(i + 1) * glm::two_pi<f32>() / kSegments;
    const glm::vec3 t0 = point(a0, 0.5f), t1 = point(a1, 0.5f), b0 = point(a0, -0.5f), b1 = point(a1, -0.5f);
    // Four triangles for each segment: one in the top cap, one in the bottom cap and two that
    // split the side face. Each is drawn as its three edges, so the 16 segments give 16 * 4 * 3 =
    // 192 lines, with shared edges drawn twice.
    for (const auto& [a, b, c] : {std::array{top, t1, t0}, std::array{bottom, b1, b0}, std::array{t0, t1, b1},
                                  std::array{t0, b1, b0}}) {
      context.add_line({a, b, light_cpp::kGreen});
      context.add_line({b, c, light_cpp::kGreen});
      context.add_line({c, a, light_cpp::kGreen});
    }
  }
  // The centre height of 0.9 is the shaft's end at 0.5 plus half the cone's height of 0.8.
  context.draw_cone(glm::translate(m, glm::vec3(0.0f, 0.9f, 0.0f)), 0.4f, 0.8f, true);
}

GraphNodeConstructor<Node, Graph> DirectionalLight::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<DirectionalLight>().with_group("Light").with_variant(
      "Directional Light", [](Graph&) {
        return VariantResult<Node>::owned(
            DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("DirectionalLight"))).build_node());
      });
}

VisitResult DirectionalLight::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base_light.visit("BaseLight", visitor));
  return torvu::visit("CsmOptions", csm_options, visitor);
}

Node DirectionalLightBuilder::build_node() && {
  DirectionalLight light(std::move(base_light_).build());
  light.csm_options = InheritableVariable<CsmOptions>(csm_options_);
  return Node(std::move(light));
}

Handle<Node> DirectionalLightBuilder::build(Graph& graph) && {
  return graph.add_node(std::move(*this).build_node());
}

}  // namespace torvu
