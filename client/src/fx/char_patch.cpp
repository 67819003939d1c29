/*
 * Builds the visuals a blast leaves behind: streaks for flying fragments, a dark disc on the
 * ground and a growing sphere. Scatter and rotation are hashed from positions, so the same input
 * gives the same look and no random state is kept. A patch is spawned once and then stepped with
 * the frame time until the step returns false. The sphere is spawned here too, while its radius
 * and alpha at a given age come from a function that leaves the graph alone.
 */
#include "client/fx/char_patch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/scene_util.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

namespace char_patch_cpp {

using game::f32;
using game::u32;

constexpr f32 kTau = 2.0f * std::numbers::pi_v<f32>;
constexpr f32 kGoldenAngle = 2.39996314f;
constexpr u32 kRim = 16;
constexpr f32 kPatchLift = 0.008f;
constexpr f32 kGroundProbe = 100.0f;

u32 bits(f32 v) { return std::bit_cast<u32>(v); }
// Reads the bits as a signed integer and scales by 2^-31: 0x40000000 gives 0.5 and 0x80000000
// gives -1. The largest positive inputs round up to exactly 1 in float.
f32 signed_unit(u32 h) { return static_cast<f32>(std::bit_cast<game::i32>(h)) * (1.0f / 2147483648.0f); }

// A fan of radius 1 in the XZ plane, facing up, so the x and z scale of the node is the patch's
// radius. Vertex 0 is the centre and 1 to 16 are the rim.
torvu::SurfaceData patch_disc() {
  std::vector<torvu::StaticVertex> vertices;
  vertices.reserve(kRim + 1);
  torvu::StaticVertex centre{};
  centre.tex_coord = {0.5f, 0.5f};
  centre.normal = {0.0f, 1.0f, 0.0f};
  centre.tangent = {1.0f, 0.0f, 0.0f, 1.0f};
  vertices.push_back(centre);
  for (u32 i = 0; i < kRim; ++i) {
    const f32 a = static_cast<f32>(i) * kTau / static_cast<f32>(kRim);
    torvu::StaticVertex v = centre;
    v.position = {std::cos(a), 0.0f, std::sin(a)};
    v.tex_coord = {0.5f * std::cos(a) + 0.5f, 0.5f * std::sin(a) + 0.5f};
    vertices.push_back(v);
  }
  std::vector<torvu::TriangleDefinition> triangles;
  for (u32 i = 1; i < kRim; ++i) triangles.push_back({{0, i, i + 1}});
  // Closes the fan from rim vertex 16 back to 1; one more turn of the loop would index vertex 17,
  // which doesn't exist.
  triangles.push_back({{0, kRim, 1}});
  return effect_surface_data(vertices, std::move(triangles));
}

}  // namespace char_patch_cpp

// Spreads directions over the sphere on a golden-angle spiral: y runs from 1 down to -1 while phi
// turns, and hashed jitter breaks the pattern. With count 5, index 2 gets y = 1 - 4/4 = 0, give or
// take 0.04. A count of 1 divides by 1 instead of 0, and the clamp keeps the jitter from pushing y
// past the poles.
glm::vec3 fragment_direction(glm::vec3 centre, game::u32 index, game::u32 count) {
  using namespace char_patch_cpp;
  const u32 seed = bits(centre.x) ^ std::rotl(bits(centre.z), 22) ^ std::rotl(bits(centre.y), 11);
  const u32 a = index * 0x9E3779B9u, b = index * 0x85EBCA6Bu;
  const f32 u1 = signed_unit(seed_mix(a ^ seed));
  const f32 u2 = signed_unit(seed_mix(b ^ (seed + 1u)));
  const f32 y = std::clamp(
      1.0f - 2.0f * static_cast<f32>(index) / static_cast<f32>(std::max<u32>(count - 1, 1)) + 0.04f * u2, -1.0f, 1.0f);
  const f32 phi = static_cast<f32>(index) * kGoldenAngle + 0.35f * u1;
  const f32 r = std::sqrt(std::max(1.0f - y * y, 0.0f));
  return glm::normalize(glm::vec3(r * std::cos(phi), y, r * std::sin(phi)));
}

std::vector<BulletTracer> spawn_fragment_streaks(torvu::Graph& graph, glm::vec3 centre, game::u32 count,
                                                 torvu::Color color, game::f32 reach, game::f32 duration,
                                                 glm::vec2 length_and_width_x, game::f32 width_z) {
  std::vector<BulletTracer> streaks;
  streaks.reserve(count);
  for (game::u32 j = 0; j < count; ++j) {
    const glm::vec3 d = fragment_direction(centre, j, count);
    const auto hit = game::raycast_scene_and_get_hit_details(graph, centre, d, reach);
    // The direction has unit length, so the hit distance scales it directly; a fragment that hits
    // nothing flies the full reach.
    const glm::vec3 end = centre + d * (hit ? hit->distance : reach);
    BulletTracer streak;
    streak.node = create_streak_mesh(graph, centre, end - centre, length_and_width_x.x, length_and_width_x.y,
                                     width_z, color, "FragmentStreak", {});
    streak.start = centre;
    streak.end = end;
    streak.duration = duration;
    streaks.push_back(streak);
  }
  return streaks;
}

// Tilts the disc from up to n, then spins it about n by an angle hashed from the position, so
// neighbouring patches differ. n must have unit length, or the spin is no unit quaternion.
glm::quat char_patch_rotation(glm::vec3 p, glm::vec3 n) {
  using namespace char_patch_cpp;
  const glm::quat align = shortest_rotation(glm::vec3(0.0f, 1.0f, 0.0f), n);
  // Dropping 8 bits leaves 24, which a float holds exactly, so theta stays below a full turn; k =
  // 8388608 gives half a turn.
  const u32 k = (bits(p.x) ^ (bits(p.z) << 7) ^ std::rotl(bits(p.y), 13)) >> 8;
  const f32 theta = static_cast<f32>(k) * (1.0f / 16777216.0f) * kTau;
  const f32 s = std::sin(0.5f * theta);
  const glm::quat turn(std::cos(0.5f * theta), n.x * s, n.y * s, n.z * s);
  return turn * align;
}

std::optional<CharPatch> spawn_char_patch_below(torvu::Graph& graph, glm::vec3 point, game::f32 size,
                                                torvu::Color color) {
  using namespace char_patch_cpp;
  // Starting one unit above the point still finds the surface when the point lies on it or
  // slightly inside it.
  const auto ground =
      nearest_ray_hit(graph, point + glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), kGroundProbe);
  if (!ground) return std::nullopt;
  const glm::vec3 p = ground->position;
  const f32 length = glm::length(ground->normal);
  // A degenerate normal falls back to straight up rather than being divided by a length near zero.
  const glm::vec3 n = length <= 1e-5f ? glm::vec3(0.0f, 1.0f, 0.0f) : ground->normal / length;
  CharPatch patch;
  patch.material = effect_material(color);
  patch.base_color = color;
  patch.full_scale = {size, 0.001f, size};
  std::vector<EffectPart> parts;
  parts.push_back({patch_disc(), patch.material});
  // The small lift along the normal keeps the disc from lying in the same plane as the ground and
  // flickering against it.
  patch.handle = build_effect_mesh(graph, "CharPatch", std::move(parts),
                                   {p + kPatchLift * n, char_patch_rotation(p, n), patch.full_scale}, false);
  return patch;
}

// Returns false once the patch has reached its full age and its node is removed; the patch should
// then be dropped.
bool step_char_patch(torvu::Graph& graph, CharPatch& patch, game::f32 dt) {
  patch.age += dt;
  if (patch.age >= kCharPatchLife) {
    remove_effect_node(graph, patch.handle);
    return false;
  }
  const game::f32 t = patch.age / kCharPatchLife;
  // Full size for the first 80% of the life, then a linear shrink: t = 0.9 gives about 0.5.
  const game::f32 f = t >= 0.8f ? std::clamp((1.0f - t) / 0.2f, 0.0f, 1.0f) : 1.0f;
  if (effect_node_lives(graph, patch.handle)) {
    torvu::Transform& transform = graph[patch.handle].base_mut().local_transform_mut();
    const glm::vec3 scale(patch.full_scale.x * f, patch.full_scale.y, patch.full_scale.z * f);
    if (transform.scale().get() != scale) transform.set_scale(scale);
  }
  // The fade starts from the stored base colour, not the material's current one, so it doesn't
  // compound from step to step.
  torvu::Color c = patch.base_color;
  c.a = static_cast<game::u8>(std::clamp(
      std::round(static_cast<game::f32>(patch.base_color.a) * std::clamp(1.0f - t, 0.0f, 1.0f)), 0.0f, 255.0f));
  (void)set_material_colour(patch.material, c);
  return true;
}

BlastIndicator spawn_blast_indicator(torvu::Graph& graph, const torvu::Resource<torvu::Shader>& shader,
                                     const torvu::Resource<torvu::SurfaceData>& sphere, glm::vec3 position,
                                     std::string_view name, BlastCurve curve, game::f32 target_radius,
                                     game::f32 duration, glm::vec3 color) {
  BlastIndicator indicator;
  torvu::Material material = torvu::Material::from_shader(shader);
  material.set_property("color", torvu::MaterialProperty(color));
  material.set_property("alpha", torvu::MaterialProperty(indicator.peak_alpha));
  indicator.material = EffectMaterial::new_embedded(std::move(material));
  torvu::TransformBuilder transform;
  transform.with_local_position(position).with_local_scale(glm::vec3(0.001f));
  indicator.node = torvu::MeshBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()))
                       .with_surfaces({torvu::Surface(sphere, indicator.material.untyped)})
                       .with_render_path(torvu::RenderPath::Forward)
                       .build(graph);
  graph[indicator.node].base_mut().set_cast_shadows(false);
  indicator.duration = duration;
  indicator.target_radius = target_radius;
  indicator.curve = curve;
  return indicator;
}

// The linear curve grows to target_radius over duration as alpha falls to zero; a duration of zero
// or less counts as finished. The other curve ignores both fields and takes half a second to reach
// 25: at age 0.25 the radius is about 21.8 and alpha about 0.33 of its peak.
BlastShape blast_shape(const BlastIndicator& b) {
  if (b.curve == BlastCurve::Linear) {
    const game::f32 p = b.duration > 0.0f ? std::clamp(b.age / b.duration, 0.0f, 1.0f) : 1.0f;
    return {p * b.target_radius, (1.0f - p) * b.peak_alpha};
  }
  if (b.age <= 0.0f) return {0.0f, b.peak_alpha};
  if (b.age >= 0.5f) return {25.0f, 0.0f};
  return {25.0f * std::pow(2.0f * b.age, 0.2f), b.peak_alpha * std::pow(1.0f - 2.0f * b.age, 1.6f)};
}

}  // namespace varlen::client
