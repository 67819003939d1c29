/*
 * Marks the volume of a point or spot light in the stencil buffer, decides by occlusion query
 * whether the light is worth drawing, and adds its scattered light to the frame. create builds the
 * shaders and meshes that mark_and_test and render_volumetric share. Both methods use the same
 * stencil: mark_and_test leaves its marks there for the caller, and render_volumetric clears them
 * before making its own, so anything that reads the first marks has to run before it.
 */
#include "torvu-impl/renderer/volumetric.hpp"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/gbuffer.hpp"
#include "torvu-impl/renderer/light.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/renderer/visibility.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-math/frustum.hpp"

namespace torvu {

namespace volumetric_cpp {

// The draw state of every pass is set in code: the marker program serves three passes.
constexpr std::string_view kMarkerShader = R"((
    name: "VolumeMarker",
    resources: [(name: "properties", kind: PropertyGroup([(name: "worldViewProjection", kind: Matrix4())]), binding: 0)],
    passes: [
        (
            name: "Primary",
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                void main()
                {
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
            "#,
            fragment_shader: r#"
                out vec4 FragColor;
                void main()
                {
                    FragColor = vec4(1.0);
                }
            "#,
        ),
    ],
))";

// Template for both light kinds; volumetric_text fills in the name and the Scatter body. The
// fragment shader turns depth into a view-space position, where the observer is the origin, so its
// length is the distance to the surface and its direction is the view ray. Intensity times scatter
// is clamped to 0..1 before the 2.2 power, and the light colour is multiplied in afterwards, so
// the colour itself is not clamped.
constexpr std::string_view kVolumetricShader = R"((
    name: "{name}",
    resources: [
        (name: "depthSampler", kind: Texture(kind: Sampler2D, fallback: White), binding: 0),
        (name: "properties", kind: PropertyGroup([
            (name: "worldViewProjection", kind: Matrix4()),
            (name: "invProj", kind: Matrix4()),
            (name: "lightPosition", kind: Vector3()),
            (name: "lightDirection", kind: Vector3()),
            (name: "lightColor", kind: Vector3()),
            (name: "scatterFactor", kind: Vector3()),
            (name: "intensity", kind: Float()),
            (name: "lightRadius", kind: Float()),
            (name: "coneAngleCos", kind: Float()),
        ]), binding: 0),
    ],
    passes: [
        (
            name: "Primary",
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                layout(location = 1) in vec2 vertexTexCoord;
                out vec2 texCoord;
                void main()
                {
                    texCoord = vertexTexCoord;
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
            "#,
            fragment_shader: r#"
                in vec2 texCoord;
                out vec4 FragColor;
                vec3 Scatter(vec3 viewRay, float fragmentDepth);
                void main()
                {
                    float depth = texture(depthSampler, texCoord).r;
                    vec3 fragmentPosition = S_UnProject(vec3(texCoord, depth), properties.invProj);
                    float fragmentDepth = length(fragmentPosition);
                    vec3 scatter = Scatter(fragmentPosition / fragmentDepth, fragmentDepth);
                    FragColor = vec4(properties.lightColor * pow(clamp(properties.intensity * scatter, 0.0, 1.0), vec3(2.2)), 1.0);
                }
                {scatter}
            "#,
        ),
    ],
))";

// Cuts the ray's path through the sphere to the part between the observer and the surface. With
// hits at 7 and 13 and a surface at 9, light is gathered from 7 over a length of 2. An observer
// inside the sphere has a negative tMin, which is raised to 0.
constexpr std::string_view kPointScatter = R"(
                vec3 Scatter(vec3 viewRay, float fragmentDepth)
                {
                    float tMin, tMax;
                    if (S_RaySphereIntersection(vec3(0.0), viewRay, properties.lightPosition, properties.lightRadius, tMin, tMax)
                        && (tMin > 0.0 || fragmentDepth > tMin))
                    {
                        tMin = max(tMin, 0.0);
                        tMax = clamp(tMax, 0.0, fragmentDepth);
                        return properties.scatterFactor * S_InScatter(viewRay * tMin, viewRay, properties.lightPosition, tMax - tMin);
                    }
                    return vec3(0.0);
                })";

// Solves for the distances at which the view ray meets the cone with its apex at the light. The
// squared equation also describes the mirrored cone behind the light, so the signs of dt1 and dt2
// tell which half each hit is on. If just the first hit is on the lit half, the ray leaves the
// cone there and the path runs from 0 to tMin. If just the second is, the ray enters there and the
// path runs on to the surface.
constexpr std::string_view kSpotScatter = R"(
                vec3 Scatter(vec3 viewRay, float fragmentDepth)
                {
                    vec3 axis = properties.lightDirection;
                    vec3 co = -properties.lightPosition;
                    float cos2 = properties.coneAngleCos * properties.coneAngleCos;
                    float dDotV = dot(viewRay, axis);
                    float coDotV = dot(co, axis);
                    float a = dDotV * dDotV - cos2;
                    float b = 2.0 * (dDotV * coDotV - dot(viewRay, co) * cos2);
                    float c = coDotV * coDotV - dot(co, co) * cos2;
                    float tMin, tMax;
                    if (!S_SolveQuadraticEq(a, b, c, tMin, tMax)) return vec3(0.0);
                    float dt1 = dot(viewRay * tMin - properties.lightPosition, axis);
                    float dt2 = dot(viewRay * tMax - properties.lightPosition, axis);
                    if (!((dt1 > 0.0 || dt2 > 0.0) && (tMin > 0.0 || fragmentDepth > tMin))) return vec3(0.0);
                    if (dt1 > 0.0 && dt2 < 0.0)
                    {
                        tMax = tMin;
                        tMin = 0.0;
                    }
                    else if (dt1 < 0.0 && dt2 > 0.0)
                    {
                        tMin = tMax;
                        tMax = fragmentDepth;
                    }
                    tMin = max(tMin, 0.0);
                    tMax = clamp(tMax, 0.0, fragmentDepth);
                    return properties.scatterFactor * S_InScatter(viewRay * tMin, viewRay, properties.lightPosition, tMax - tMin);
                })";

std::string volumetric_text(std::string_view name, std::string_view scatter) {
  std::string text(kVolumetricShader);
  // The 6 and 9 are the lengths of the two markers and must change with them. A marker missing
  // from the template makes replace throw std::out_of_range.
  text.replace(text.find("{name}"), 6, name);
  text.replace(text.find("{scatter}"), 9, scatter);
  return text;
}

// Turns off colour, depth writes and blending, so that a pass drawn with these parameters changes
// nothing but the stencil.
DrawParameters stencil_only(std::optional<CullFace> cull, std::optional<CompareFunc> depth_test, StencilFunc test,
                            StencilOp op) {
  DrawParameters p;
  p.cull_face = cull;
  p.color_write = ColorMask::all(false);
  p.depth_write = false;
  p.depth_test = depth_test;
  p.stencil_test = test;
  p.stencil_op = op;
  p.blend = std::nullopt;
  return p;
}

// The three actions stand for stencil test failed, depth test failed and both passed, in that
// order. Keeping all of them lets the counting quad read the marks without changing them.
const StencilOp kKeep{StencilAction::Keep, StencilAction::Keep, StencilAction::Keep, 0xFFFF'FFFFu};

DrawParameters volumetric_parameters() {
  DrawParameters p;
  p.cull_face = std::nullopt;
  p.color_write = ColorMask::all(true);
  p.depth_write = false;
  p.depth_test = std::nullopt;
  // 0xFF is the value that the marking pass in render_volumetric writes.
  p.stencil_test = StencilFunc{CompareFunc::Equal, 0xFF, 0xFFFF'FFFFu};
  // Each shaded pixel is set back to 0, so one draw cannot add light to it twice and the marks are
  // used up.
  p.stencil_op = StencilOp{StencilAction::Keep, StencilAction::Keep, StencilAction::Zero, 0xFFFF'FFFFu};
  // One plus One adds the scattered light to what the frame already holds.
  p.blend = BlendParameters{BlendFunc{BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendFactor::One},
                            BlendEquation{BlendMode::Add, BlendMode::Add}};
  return p;
}

// The rotation of a node's transform without its scale and shear: its Y axis (the axis the
// light shines against) kept, X made orthogonal to it.
glm::mat4 rotation_of(const glm::mat4& m) {
  glm::vec3 y(m[1]), x(m[0]);
  // The limit is the float epsilon. A zero or NaN axis fails the comparison and falls back to
  // world Y instead of being divided by its length.
  y = glm::length(y) > 1.1920929e-7f ? glm::normalize(y) : glm::vec3(0, 1, 0);
  // Removes the part of X that lies along Y, which is what takes out the shear.
  x -= glm::dot(x, y) * y;
  // X was zero or parallel to Y, so a world axis that is not close to Y replaces it. For y = (1,
  // 0, 0) the first choice would vanish, and the Z axis is taken.
  if (!(glm::length(x) > 1.1920929e-7f)) x = std::abs(y.x) < 0.9f ? glm::vec3(1, 0, 0) - y.x * y : glm::vec3(0, 0, 1) - y.z * y;
  x = glm::normalize(x);
  // Taking Z from the cross product, not from the matrix, makes the result a right-handed rotation
  // even when the transform mirrors.
  const glm::vec3 z = glm::cross(x, y);
  glm::mat4 r(1.0f);
  r[0] = glm::vec4(x, 0.0f);
  r[1] = glm::vec4(y, 0.0f);
  r[2] = glm::vec4(z, 0.0f);
  return r;
}

// A singular or non-finite matrix gives the zero matrix, so that no division by a zero determinant
// reaches the shader.
glm::mat4 inverse_or_zero(const glm::mat4& m) {
  const f32 det = glm::determinant(m);
  return det != 0.0f && std::isfinite(det) ? glm::inverse(m) : glm::mat4(0.0f);
}

}  // namespace volumetric_cpp

// False means the sphere lies wholly behind one plane. True means it may be visible: the first
// plane that cuts the sphere ends the search, and later planes are not looked at. With radius 2, a
// distance of -3 rejects, -1 accepts, and 5 moves on to the next plane.
bool light_sphere_in_frustum(const Frustum& frustum, glm::vec3 centre, f32 radius) {
  for (const Plane& plane : frustum.planes()) {
    const f32 d = plane.signed_distance(centre);
    if (d < -radius) return false;
    if (std::abs(d) < radius) return true;
  }
  return true;
}

// Range before scaling. A directional light has no limit, so it gets the largest float, and any
// other kind without a range gets 0.
f32 light_base_range(const LightSource& light) {
  if (const auto* s = std::get_if<LightSourceKind::Spot>(&light.kind.value)) return s->distance;
  if (const auto* p = std::get_if<LightSourceKind::Point>(&light.kind.value)) return p->radius;
  if (std::holds_alternative<LightSourceKind::Directional>(light.kind.value)) return std::numeric_limits<f32>::max();
  return 0.0f;
}

// The largest scale component that is not NaN stretches the range: radius 3 with scale (1, 2, 0.5)
// gives 6. For a directional light a scale clearly above 1 overflows to infinity.
f32 light_range(const LightSource& light) {
  f32 largest = -std::numeric_limits<f32>::infinity();
  for (usize i = 0; i < 3; ++i)
    if (!std::isnan(light.scale[i])) largest = std::max(largest, light.scale[i]);
  if (!std::isfinite(largest) && largest < 0.0f) largest = 1.0f;  // every component NaN
  return light_base_range(light) * largest;
}

glm::vec3 light_marker_scale(const LightSource& light) {
  const f32 range = light_range(light);
  if (const auto* s = std::get_if<LightSourceKind::Spot>(&light.kind.value)) {
    // The 0.034906585 radians widen the half angle by 2 degrees, and dividing by nearly 0.5 makes
    // up for light_cone_ being built with 0.5 where volume_cone_ has 1. A 60 degree cone with
    // range 10 gives tan(32 degrees) / 0.49988979 * 10, about 12.5, and a height of 10.5.
    const f32 side = std::tan(s->full_cone_angle * 0.5f + 0.034906585f) / 0.49988979f * range;
    return {side, 1.05f * range, side};
  }
  if (std::holds_alternative<LightSourceKind::Point>(light.kind.value)) return glm::vec3(1.05f * range);
  return glm::vec3(1.0f);
}

// Scale applies first, then rotation, then translation. The node's own scale is stripped from the
// rotation because light_range has already put the light's scale into the marker size; keeping
// both would count scale twice.
glm::mat4 light_marker_matrix(const LightSource& light) {
  return glm::translate(glm::mat4(1.0f), light.position) * volumetric_cpp::rotation_of(light.global_transform) *
         glm::scale(glm::mat4(1.0f), light_marker_scale(light));
}

std::expected<LightVolumeRenderer, FrameworkError> LightVolumeRenderer::create(GraphicsServer& server) {
  using volumetric_cpp::volumetric_text;
  // The members are filled after everything has been built, so a failure on the way returns its
  // error and no half-filled renderer.
  LightVolumeRenderer r;
  auto marker = RenderPassContainer::from_str(server, volumetric_cpp::kMarkerShader);
  if (!marker) return std::unexpected(marker.error());
  auto point = RenderPassContainer::from_str(server, volumetric_text("PointVolumetric", volumetric_cpp::kPointScatter));
  if (!point) return std::unexpected(point.error());
  auto spot = RenderPassContainer::from_str(server, volumetric_text("SpotVolumetric", volumetric_cpp::kSpotScatter));
  if (!spot) return std::unexpected(spot.error());
  // Moves the cones down by their height of 1, so that they reach from the light's origin along
  // -Y, the way the light shines.
  const glm::mat4 down = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
  auto light_sphere = geometry_buffer_from_surface_data("Sphere", make_sphere(10, 10, 1.0f, glm::mat4(1.0f)), server);
  if (!light_sphere) return std::unexpected(light_sphere.error());
  auto light_cone = geometry_buffer_from_surface_data("Cone", make_cone(16, 0.5f, 1.0f, down), server);
  if (!light_cone) return std::unexpected(light_cone.error());
  // These meshes serve render_volumetric. The cone is built with 1.0, not 0.5, and each cone goes
  // with its own scale formula, so the two cannot be swapped.
  auto volume_sphere = geometry_buffer_from_surface_data("Sphere", make_sphere(8, 8, 1.0f, glm::mat4(1.0f)), server);
  if (!volume_sphere) return std::unexpected(volume_sphere.error());
  auto volume_cone = geometry_buffer_from_surface_data("Cone", make_cone(16, 1.0f, 1.0f, down), server);
  if (!volume_cone) return std::unexpected(volume_cone.error());
  r.marker_ = std::move(*marker);
  r.point_volumetric_ = std::move(*point);
  r.spot_volumetric_ = std::move(*spot);
  r.light_sphere_ = std::move(*light_sphere);
  r.light_cone_ = std::move(*light_cone);
  r.volume_sphere_ = std::move(*volume_sphere);
  r.volume_cone_ = std::move(*volume_cone);
  return r;
}

// Returns whether the light should be drawn, and leaves non-zero stencil where a surface lies
// inside its volume. Nothing is cleared here, so the stencil must be zero on entry. Statistics are
// added to the caller's as each pass succeeds.
std::expected<bool, FrameworkError> LightVolumeRenderer::mark_and_test(const LightVolumeInputs& in,
                                                                       const LightSource& light,
                                                                       ObserverVisibilityCache* cache,
                                                                       bool occlusion_culling,
                                                                       RenderPassStatistics& stats) const {
  using namespace volumetric_cpp;
  const bool spot = std::holds_alternative<LightSourceKind::Spot>(light.kind.value);
  const bool point = std::holds_alternative<LightSourceKind::Point>(light.kind.value);
  // Other light kinds have no volume to mark and count as visible.
  if (!spot && !point) return true;
  const Rect<i32> viewport(0, 0, in.gbuffer.width, in.gbuffer.height);
  const ImmutableString primary("Primary");
  const glm::mat4 wvp = in.observer.position.view_projection_matrix * light_marker_matrix(light);
  const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&wvp}}});
  const RenderMaterial<1> material(
      {NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
  const StencilFunc always{CompareFunc::Always, 0, 0xFFFF'FFFFu};
  // Back faces behind the scene count up, front faces behind it count down: a pixel whose
  // surface lies inside the volume ends non-zero.
  const DrawParameters marks[] = {
      stencil_only(CullFace::Front, CompareFunc::Less, always,
                   StencilOp{StencilAction::Keep, StencilAction::Incr, StencilAction::Keep, 0xFFFF'FFFFu}),
      stencil_only(CullFace::Back, CompareFunc::Less, always,
                   StencilOp{StencilAction::Keep, StencilAction::Decr, StencilAction::Keep, 0xFFFF'FFFFu}),
  };
  const GpuGeometryBuffer& geometry = spot ? light_cone_ : light_sphere_;
  // A surface inside the volume has just the back face behind it and ends at 1. One in front of
  // the volume has both behind it, +1 then -1, and one beyond it has neither, so both end at 0.
  // Counting up comes first: a decrement that stops at zero would otherwise leave 1 in front of
  // the volume.
  for (const DrawParameters& params : marks) {
    auto drawn = marker_.run_pass(primary, in.frame_buffer, *geometry, viewport, material, in.server,
                                  in.uniform_buffer_cache, ElementRange::full(), &params);
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
  }
  // Without culling or a cache the marks are still made, but no query is spent.
  if (!occlusion_culling || cache == nullptr) return true;
  const glm::vec3 position = in.observer.position.translation;
  const Visibility* state = cache->visibility_info(position, light.handle);
  // Undetermined means a query was already issued from this cell, and Visible needs no more. An
  // Invisible light is queried again, as that is its way back to Visible while the cell lives.
  if (state == nullptr || *state == Visibility::Invisible) {
    if (auto begun = cache->begin_query(in.server, position, light.handle); !begun)
      return std::unexpected(begun.error());
    // The second draw is a quad over the whole viewport, so it uses the viewport matrix and not
    // the light's.
    const glm::mat4 frame = make_viewport_matrix(viewport);
    const PropertyGroup<1> quad_group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&frame}}});
    const RenderMaterial<1> quad_material(
        {NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(quad_group)}});
    // Samples pass just where the marks are non-zero, so the query asks whether any pixel's
    // surface lies inside the volume.
    const DrawParameters counter =
        stencil_only(std::nullopt, std::nullopt, StencilFunc{CompareFunc::NotEqual, 0, 0xFFFF'FFFFu}, kKeep);
    auto drawn = marker_.run_pass(primary, in.frame_buffer, *in.renderer_resources.quad, viewport, quad_material,
                                  in.server, in.uniform_buffer_cache, ElementRange::full(), &counter);
    // Ended before the draw's error is looked at, so that a failed draw does not leave the query
    // open.
    cache->end_query();
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
    // Read again because begin_query may have just added the entry. A light new to the cell is now
    // Undetermined and gets drawn until a result arrives; one known as Invisible remains hidden.
    state = cache->visibility_info(position, light.handle);
  }
  return state != nullptr && *state != Visibility::Invisible;
}

// Marks the pixels the light's volume covers, then shades those pixels with a viewport-sized quad.
// A light with scattering off, or one that is neither point nor spot, returns empty statistics and
// leaves the frame untouched.
std::expected<RenderPassStatistics, FrameworkError> LightVolumeRenderer::render_volumetric(
    const LightVolumeInputs& in, const LightSource& light) const {
  using namespace volumetric_cpp;
  RenderPassStatistics stats;
  if (!light.scatter_enabled) return stats;
  auto scope = in.server.begin_scope("LightVolume");
  const auto* point = std::get_if<LightSourceKind::Point>(&light.kind.value);
  const auto* spot = std::get_if<LightSourceKind::Spot>(&light.kind.value);
  if (point == nullptr && spot == nullptr) return stats;
  const Rect<i32> viewport(0, 0, in.gbuffer.width, in.gbuffer.height);
  const ImmutableString primary("Primary");
  const ObserverView& view = in.observer.position;
  const glm::mat4 frame = make_viewport_matrix(viewport);
  const glm::vec3 color(linear_light_color(light.color));
  // The shader works in view space, with the observer at the origin, so the light's position and
  // direction are both moved there.
  const glm::vec3 light_position(view.view_matrix * glm::vec4(light.position, 1.0f));
  const glm::mat4 inv_proj = inverse_or_zero(view.projection_matrix);

  glm::mat4 volume;
  glm::vec3 direction(0.0f);
  f32 radius = 0.0f, cone_cos = 0.0f;
  if (point != nullptr) {
    radius = point->radius;
    // The mesh's flat faces lie inside the true sphere, so it is drawn 5 percent larger. The
    // shader gets the plain radius, and neither uses the light scale that light_range applies.
    volume = glm::translate(glm::mat4(1.0f), light.position) * glm::scale(glm::mat4(1.0f), glm::vec3(radius * 1.05f));
  } else {
    const glm::vec3 up = glm::length(light.up_vector) > 1.1920929e-7f ? glm::normalize(light.up_vector) : glm::vec3(0, 0, 1);
    // The light shines against its up vector. The mat3 drops the translation, which must not
    // affect a direction, and the cone equation needs unit length.
    direction = glm::normalize(glm::mat3(view.view_matrix) * -up);
    cone_cos = std::cos(spot->full_cone_angle * 0.5f);
    // Widens the half angle by 0.017453292 radians, or 1 degree. A 90 degree cone of length 10
    // gets tan(46 degrees) * 10, about 10.36, where the exact value is 10.
    const f32 t = std::tan(spot->full_cone_angle * 0.5f + 0.017453292f);
    volume = glm::translate(glm::mat4(1.0f), light.position) *
             rotation_of(in.graph.global_transform_no_scale(light.handle)) *
             glm::scale(glm::mat4(1.0f), glm::vec3(t * spot->distance, spot->distance, t * spot->distance));
  }
  // Resets the stencil to 0, since marks left by mark_and_test would mix with the ones made next.
  in.frame_buffer.clear(viewport, std::nullopt, std::nullopt, 0);
  {
    const glm::mat4 wvp = view.view_projection_matrix * volume;
    const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&wvp}}});
    const RenderMaterial<1> material(
        {NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
    // On a stencil just cleared the test fails everywhere: every pixel a face covers becomes 0xFF.
    const DrawParameters mark = stencil_only(
        std::nullopt, CompareFunc::Less, StencilFunc{CompareFunc::Equal, 0xFF, 0xFFFF'FFFFu},
        StencilOp{StencilAction::Replace, StencilAction::Keep, StencilAction::Replace, 0xFFFF'FFFFu});
    auto drawn = marker_.run_pass(primary, in.frame_buffer, point ? *volume_sphere_ : *volume_cone_, viewport, material,
                                  in.server, in.uniform_buffer_cache, ElementRange::full(), &mark);
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
  }
  // Names must match the property group in kVolumetricShader. Values that the chosen light kind
  // does not set stay 0: the direction and cone cosine for a point light, the radius for a spot
  // light. Its Scatter body does not read them.
  const PropertyGroup<9> group({
      NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&frame}},
      {ImmutableString("invProj"), {&inv_proj}},
      {ImmutableString("lightPosition"), {&light_position}},
      {ImmutableString("lightDirection"), {&direction}},
      {ImmutableString("lightColor"), {&color}},
      {ImmutableString("scatterFactor"), {&light.scatter}},
      {ImmutableString("intensity"), {&light.intensity}},
      {ImmutableString("lightRadius"), {&radius}},
      {ImmutableString("coneAngleCos"), {&cone_cos}},
  });
  // Depth is sampled without filtering, because a blend of two depths across an edge would
  // describe a surface that is not there.
  const RenderMaterial<2> material(
      {NamedValue<GpuResourceBinding>{ImmutableString("depthSampler"),
                                      GpuResourceBinding::texture(in.gbuffer.depth_texture(),
                                                                  in.renderer_resources.nearest_clamp_sampler)},
       NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
  const DrawParameters params = volumetric_parameters();
  const RenderPassContainer& shader = point ? point_volumetric_ : spot_volumetric_;
  // The quad covers the whole viewport, and the stencil test limits it to the marked pixels.
  auto drawn = shader.run_pass(primary, in.frame_buffer, *in.renderer_resources.quad, viewport, material, in.server,
                               in.uniform_buffer_cache, ElementRange::full(), &params);
  if (!drawn) return std::unexpected(drawn.error());
  stats += *drawn;
  return stats;
}

}  // namespace torvu
