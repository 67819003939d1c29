/*
 * Builds a muzzle flash from two layers of random spikes and a point light, then keeps it on the
 * weapon until its time is up. The spikes are modelled around local +Z, and a rotation turns that
 * axis to the firing direction. One seed from position and tick drives both layers, with a
 * different salt for each property, so the same shot gives the same shape. launch_muzzle_flash
 * creates the two nodes, and step_muzzle_flash moves them with the followed node and removes them
 * at the end.
 */
#include "client/fx/muzzle_flash.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

namespace muzzle_flash_cpp {

constexpr game::f32 kTau = 2.0f * std::numbers::pi_v<game::f32>;

// The length test comes first so that a near-zero vector gives the fallback and not a NaN.
glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const game::f32 length = glm::length(v);
  return length < 1e-6f ? fallback : v / length;
}

// One key serves many properties; the salt separates their draws. Two properties sharing key and
// salt would vary together.
game::f32 u(game::u32 key, game::u32 salt) { return seeded_fraction(key, salt); }

torvu::SurfaceData layer_surface(const FlashLayer& layer) {
  return effect_surface_data(layer.vertices, layer.triangles);
}

}  // namespace muzzle_flash_cpp

// Appends a three-sided pyramid: a base triangle around the origin and a tip at length along axis.
// The axis is expected to have unit length, since the tip position and the normals use it
// directly.
void push_spike(std::vector<torvu::StaticVertex>& vertices, std::vector<torvu::TriangleDefinition>& triangles,
                glm::vec3 axis, game::f32 length, game::f32 radius, game::f32 phase) {
  using namespace muzzle_flash_cpp;
  // Picks a helper that is not parallel to the axis, so the cross product has a usable length.
  const glm::vec3 h = std::fabs(axis.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 uu = unit_or(glm::cross(h, axis), glm::vec3(0.0f));
  const glm::vec3 w = unit_or(glm::cross(axis, uu), glm::vec3(0.0f, 1.0f, 0.0f));
  // Index of this spike's first vertex. The lists are shared by a whole layer, so indices must be
  // offset: the second spike starts at 4 and uses 4 to 7.
  const auto n = static_cast<game::u32>(vertices.size());
  constexpr glm::vec2 kBaseUv[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
  // Three corners a third of a turn apart, in radians.
  const game::f32 angles[3] = {phase, phase + 2.0944f, phase + 4.1888f};
  for (int k = 0; k < 3; ++k) {
    torvu::StaticVertex v{};
    v.position = radius * (std::cos(angles[k]) * uu + std::sin(angles[k]) * w);
    v.normal = -axis;
    v.tex_coord = kBaseUv[k];
    vertices.push_back(v);
  }
  torvu::StaticVertex tip{};
  tip.position = length * axis;
  tip.normal = axis;
  tip.tex_coord = {0.5f, 0.5f};
  vertices.push_back(tip);
  // The base runs in the opposite order to the sides, so all four faces are counter-clockwise seen
  // from outside. Swapping two indices would turn a face inward.
  triangles.push_back({{n, n + 2, n + 1}});
  triangles.push_back({{n, n + 1, n + 3}});
  triangles.push_back({{n + 1, n + 2, n + 3}});
  triangles.push_back({{n + 2, n, n + 3}});
}

// Takes hue in degrees and chroma directly, not saturation, which is why the callers multiply
// their saturation by the value first. Hue 30, chroma 0.8 and value 1 give h 0.5, x 0.4 and m 0.2,
// so the colour is (1.0, 0.6, 0.2).
torvu::Color hsv_colour(game::f32 hue, game::f32 chroma, game::f32 value) {
  game::f32 h = std::fmod(hue / 60.0f, 6.0f);
  // fmod keeps the sign of its input, so a hue of -30 gives -0.5 and is moved to 5.5.
  if (h < 0.0f) h += 6.0f;
  game::f32 h2 = std::fmod(h, 2.0f);
  if (h2 < 0.0f) h2 += 2.0f;
  const game::f32 x = chroma * (1.0f - std::fabs(h2 - 1.0f));
  const game::f32 m = value - chroma;
  glm::vec3 rgb;
  if (h < 1.0f) rgb = {chroma, x, 0.0f};
  else if (h < 2.0f) rgb = {x, chroma, 0.0f};
  else if (h < 3.0f) rgb = {0.0f, chroma, x};
  else if (h < 4.0f) rgb = {0.0f, x, chroma};
  else if (h < 5.0f) rgb = {x, 0.0f, chroma};
  else rgb = {chroma, 0.0f, x};
  // m lifts the three channels alike so that the largest equals value. The cast drops the fraction
  // and does not round.
  const auto channel = [m](game::f32 c) {
    return static_cast<game::u8>(std::clamp((c + m) * 255.0f, 0.0f, 255.0f));
  };
  return torvu::Color::from_rgba(channel(rgb.r), channel(rgb.g), channel(rgb.b), 255);
}

FlashLayer flash_core_layer(game::u32 seed, game::f32 length_scale, game::f32 width_scale) {
  using namespace muzzle_flash_cpp;
  FlashLayer layer;
  // The lowest hash bit chooses between 3 and 4 spikes.
  const game::u32 count = 3 + (seed_mix(seed ^ 0x11u) & 1u);
  for (game::u32 i = 0; i < count; ++i) {
    // The XOR gives each spike of the layer a key of its own.
    const game::u32 k = i ^ seed;
    const game::f32 alpha = u(k, 0xD1) * kTau;
    // beta is the tilt away from +Z and alpha the turn around it. The core stays within 0.21
    // radians, about 12 degrees, and its spikes are shorter and thicker than the outer ones.
    const game::f32 beta = u(k, 0xD2) * 0.21f;
    const glm::vec3 axis(std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha), std::cos(beta));
    push_spike(layer.vertices, layer.triangles, axis, lerp(0.04f, 0.09f, u(k, 0xD3)) * length_scale,
               lerp(0.03f, 0.05f, u(k, 0xD4)) * width_scale, u(k, 0xD5) * kTau);
  }
  const game::f32 v = lerp(0.95f, 1.0f, u(seed, 0xA6));
  // Low chroma makes the core a pale yellow, against the strong red to orange of the outer layer.
  layer.color = hsv_colour(lerp(40.0f, 60.0f, u(seed, 0xA4)), v * lerp(0.2f, 0.45f, u(seed, 0xA5)), v);
  layer.emission = {lerp(5.5f, 7.5f, u(seed, 0xB4)), lerp(4.0f, 6.0f, u(seed, 0xB5)), lerp(0.8f, 1.8f, u(seed, 0xB6))};
  return layer;
}

FlashLayer flash_outer_layer(game::u32 seed, game::f32 length_scale, game::f32 width_scale) {
  using namespace muzzle_flash_cpp;
  FlashLayer layer;
  // The remainder is 0 to 2, so the layer has 4 to 6 spikes.
  const game::u32 count = 4 + seed_mix(seed ^ 0x21u) % 3;
  for (game::u32 i = 0; i < count; ++i) {
    const game::u32 k = i ^ seed;
    const game::f32 alpha = u(k, 0xE1) * kTau;
    // The lower bound keeps these spikes off the centre line; the upper one lets them lean out to
    // about 22 degrees.
    const game::f32 beta = lerp(0.05f, 0.38f, u(k, 0xE2));
    const glm::vec3 axis(std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha), std::cos(beta));
    push_spike(layer.vertices, layer.triangles, axis, lerp(0.1f, 0.22f, u(k, 0xE3)) * length_scale,
               lerp(0.015f, 0.035f, u(k, 0xE4)) * width_scale, u(k, 0xE5) * kTau);
  }
  const game::f32 v = lerp(0.85f, 1.0f, u(seed, 0xA3));
  layer.color = hsv_colour(u(seed, 0xA1) * 45.0f, v * lerp(0.8f, 1.0f, u(seed, 0xA2)), v);
  layer.emission = {lerp(3.0f, 5.0f, u(seed, 0xB1)), lerp(1.2f, 2.5f, u(seed, 0xB2)), lerp(0.1f, 0.4f, u(seed, 0xB3))};
  return layer;
}

glm::quat flash_rotation(glm::vec3 direction) {
  const glm::vec3 z(0.0f, 0.0f, 1.0f);
  const game::f32 length = glm::length(direction);
  const glm::vec3 d = length < 1e-6f ? z : direction / length;
  const glm::vec3 axis = glm::cross(z, d);
  const game::f32 dot = glm::dot(z, d);
  // When the direction lies along the Z axis the cross product vanishes and gives no axis to turn
  // about. Straight ahead then needs no rotation, and straight back takes a half turn about Y.
  if (glm::dot(axis, axis) <= 1.42108547e-14f || std::fabs(dot) >= 1.0f)
    return dot < 0.0f ? glm::quat(0.0f, 0.0f, 1.0f, 0.0f) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return shortest_rotation(z, d);
}

EffectMaterial build_flash_material(torvu::Color color, glm::vec3 emission_strength, const EffectTexture& texture) {
  return effect_material(color, &texture, emission_strength);
}

torvu::Handle<torvu::Node> build_flash_mesh(torvu::Graph& graph, glm::vec3 position, glm::vec3 direction,
                                            game::f32 length_scale, game::f32 width_scale, game::u32 seed,
                                            const EffectTexture& texture) {
  using namespace muzzle_flash_cpp;
  // Both layers take the same seed, and their salts do not overlap except by design of separate
  // ranges, so neither copies the other's draws.
  const FlashLayer outer = flash_outer_layer(seed, length_scale, width_scale);
  const FlashLayer core = flash_core_layer(seed, length_scale, width_scale);
  std::vector<EffectPart> parts;
  parts.push_back({layer_surface(outer), build_flash_material(outer.color, outer.emission, texture)});
  parts.push_back({layer_surface(core), build_flash_material(core.color, core.emission, texture)});
  // The node scale stays 1 because the length and width scales are already in the vertices.
  return build_effect_mesh(graph, "MuzzleFlash", std::move(parts), {position, flash_rotation(direction), glm::vec3(1.0f)});
}

// The light is a node of its own, so step_muzzle_flash has to move it and remove it separately
// from the mesh.
torvu::Handle<torvu::Node> create_muzzle_flash_effect(torvu::Graph& graph, glm::vec3 position) {
  return torvu::PointLightBuilder(
             torvu::BaseLightBuilder(torvu::BaseBuilder().with_local_transform(
                                         torvu::TransformBuilder().with_local_position(position).build()))
                 .with_color(torvu::Color::from_rgba(255, 200, 100, 255))
                 .with_intensity(1.0f)
                 .with_scatter_enabled(true)
                 .with_scatter_factor(glm::vec3(0.03f)))
      .with_radius(5.0f)
      .with_shadow_bias(0.025f)
      .build(graph);
}

MuzzleFlash launch_muzzle_flash(torvu::Graph& graph, glm::vec3 position, glm::vec3 direction, const FlashParams& params,
                                game::u64 tick, const EffectTexture& texture, torvu::Handle<torvu::Node> follow_node) {
  const game::u32 seed = effect_seed(position, tick);
  MuzzleFlash flash;
  flash.mesh_handle =
      build_flash_mesh(graph, position, direction, params.length_scale, params.width_scale, seed, texture);
  flash.light_handle = create_muzzle_flash_effect(graph, position);
  flash.follow_node = follow_node;
  flash.duration = params.lifetime;
  return flash;
}

bool step_muzzle_flash(torvu::Graph& graph, MuzzleFlash& flash, game::f32 dt) {
  flash.age += dt;
  // If the followed node is gone, the flash stays at its last pose and still runs out on time.
  if (effect_node_lives(graph, flash.follow_node)) {
    const glm::mat4& world = graph[flash.follow_node].base().global_transform();
    const glm::vec3 position(world[3]);
    // The columns of the world matrix carry scale, and quat_cast needs a pure rotation, so each is
    // brought to unit length first.
    const glm::quat rotation = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(world[0])),
                                                                       glm::normalize(glm::vec3(world[1])),
                                                                       glm::normalize(glm::vec3(world[2])))));
    // From here the followed node's rotation replaces the launch direction, so the spikes point
    // along that node's +Z. World values are written as local ones, which is right while the flash
    // nodes sit under a parent without a transform.
    for (const torvu::Handle<torvu::Node> node : {flash.mesh_handle, flash.light_handle}) {
      if (!effect_node_lives(graph, node)) continue;
      torvu::Transform& t = graph[node].base_mut().local_transform_mut();
      if (t.position().get() != position) t.set_position(position);
      if (t.rotation().get() != rotation) t.set_rotation(rotation);
    }
  }
  if (flash.age < flash.duration) return true;
  remove_effect_node(graph, flash.mesh_handle);
  remove_effect_node(graph, flash.light_handle);
  return false;
}

}  // namespace varlen::client
