/*
 * Ages smoke clouds, blast indicators and fire zones by one dt per call and writes the resulting
 * scale, turn, position and colour to their scene nodes and materials. Each step function advances
 * the effect's clocks first, derives the look from them, and on the step that ends the effect
 * removes its nodes and tells the caller. The shape depends on the clocks rather than on the
 * previous shape, except that smoke rotors accumulate their own phase.
 */
#include "client/fx/zone_ageing.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

using game::f32;

namespace zone_ageing_cpp {

// A quaternion and its negation are the same turn.
bool same_turn(const glm::quat& a, const glm::quat& b) { return a == b || a == -b; }

// The liveness check must precede graph[node], since an effect can outlast its node. Like the two
// setters below, it calls the transform's setter only when the value differs.
void set_scale(torvu::Graph& graph, torvu::Handle<torvu::Node> node, glm::vec3 scale) {
  if (!effect_node_lives(graph, node)) return;
  torvu::Transform& t = graph[node].base_mut().local_transform_mut();
  if (t.scale().get() != scale) t.set_scale(scale);
}
void set_rotation(torvu::Graph& graph, torvu::Handle<torvu::Node> node, const glm::quat& rotation) {
  if (!effect_node_lives(graph, node)) return;
  torvu::Transform& t = graph[node].base_mut().local_transform_mut();
  if (!same_turn(t.rotation().get(), rotation)) t.set_rotation(rotation);
}
void set_position(torvu::Graph& graph, torvu::Handle<torvu::Node> node, glm::vec3 position) {
  if (!effect_node_lives(graph, node)) return;
  torvu::Transform& t = graph[node].base_mut().local_transform_mut();
  if (t.position().get() != position) t.set_position(position);
}
// Clamps before the cast, because converting an out-of-range float to an integer is undefined. The
// fraction is dropped: 127.5 gives 127.
game::u8 byte_of(f32 v) { return static_cast<game::u8>(std::trunc(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace zone_ageing_cpp

void remove_smoke_cloud_nodes(torvu::Graph& graph, SmokeCloud& cloud) {
  for (auto& node : cloud.nodes) remove_effect_node(graph, node);
  for (SmokeRotor& rotor : cloud.rotors) remove_effect_node(graph, rotor.handle);
  cloud.fade_materials.clear();
}

bool step_smoke_cloud(torvu::Graph& graph, SmokeCloud& cloud, game::f32 dt) {
  using namespace zone_ageing_cpp;
  cloud.lifetime -= dt;
  cloud.age += dt;
  f32 s = cloud.final_scale;
  if (cloud.bloom_duration > 0.0f && cloud.age < cloud.bloom_duration) {
    const f32 t = std::clamp(cloud.age / cloud.bloom_duration, 0.0f, 1.0f);
    const f32 k = 1.0f - t;
    // Cubic ease-out: halfway through the bloom k is 0.5, so the cloud has already covered 1 -
    // 0.125 = 87.5% of the way to final_scale.
    s = cloud.bloom_start_scale + (cloud.final_scale - cloud.bloom_start_scale) * (1.0f - k * k * k);
  }
  // The extra dt keeps this true for the first step past the bloom, when s is already final_scale.
  // Without that write the nodes would stay at their last partial size.
  const bool blooming = cloud.bloom_duration > 0.0f && cloud.age <= cloud.bloom_duration + dt;
  if (blooming)
    for (const auto node : cloud.nodes) set_scale(graph, node, glm::vec3(s));
  if (cloud.age >= cloud.fade_alpha_start_age && !cloud.fade_materials.empty()) {
    // Age and lifetime move by the same dt in opposite directions, so their sum is the fixed
    // total. With a total of 18 and a fade start of 15, age 16.5 leaves 1.5 / 3 = 0.5. The 0.001
    // floor prevents division by zero when the fade starts at the very end.
    const f32 f = std::clamp(
        cloud.lifetime / std::max(cloud.age + cloud.lifetime - cloud.fade_alpha_start_age, 0.001f), 0.0f, 1.0f);
    for (const auto& [material, colour] : cloud.fade_materials) {
      // Scales the stored colour, not the last one written, so the fade does not compound.
      torvu::Color c = colour;
      c.a = byte_of(static_cast<f32>(colour.a) * f);
      (void)set_material_colour(material, c);
    }
  }
  for (SmokeRotor& rotor : cloud.rotors) {
    rotor.phase += rotor.angular_speed * dt;
    const f32 length = glm::length(rotor.axis);
    // A zero axis cannot be normalised, so it falls back to the vertical.
    const glm::vec3 axis = length > 0.0f ? rotor.axis / length : glm::vec3(0.0f, 1.0f, 0.0f);
    const f32 h = 0.5f * rotor.phase;
    set_rotation(graph, rotor.handle, glm::quat(std::cos(h), axis * std::sin(h)));
    if (blooming) set_scale(graph, rotor.handle, glm::vec3(s));
  }
  if (cloud.lifetime > 0.0f) return true;
  remove_smoke_cloud_nodes(graph, cloud);
  return false;
}

game::f32 blast_end_time(const BlastIndicator& indicator) {
  return indicator.curve == BlastCurve::BombShockWave ? 0.6f : indicator.duration;
}

bool step_blast_indicator(torvu::Graph& graph, BlastIndicator& indicator, game::f32 dt) {
  using namespace zone_ageing_cpp;
  indicator.age += dt;
  const BlastShape shape = blast_shape(indicator);
  // The floor keeps the scale above zero, which would make the node's transform impossible to
  // invert.
  set_scale(graph, indicator.node, glm::vec3(std::max(shape.radius, 0.001f)));
  (void)set_material_property(indicator.material, "alpha", torvu::MaterialProperty(shape.alpha));
  if (indicator.age < blast_end_time(indicator)) return true;
  remove_effect_node(graph, indicator.node);
  indicator.material = EffectMaterial();
  return false;
}

// Growth factor from 0.001 to 1, held at the minimum until the tile's own delay has passed. With a
// bloom of 0.5 and a delay of 0.2, age 0.45 gives k = 0.5 and a growth of 0.875.
game::f32 fire_tile_growth(const FireZone& zone, const FireTile& tile) {
  if (zone.bloom_duration <= 0.0f) return 1.0f;
  const f32 d = zone.age - tile.bloom_delay;
  if (d <= 0.0f) return 0.001f;
  const f32 k = 1.0f - std::min(d / zone.bloom_duration, 1.0f);
  return std::max(1.0f - k * k * k, 0.001f);
}

void remove_fire_zone_nodes(torvu::Graph& graph, FireZone& zone) {
  for (FireTile& tile : zone.tiles) remove_effect_node(graph, tile.handle);
  for (FlameBatch& flame : zone.flame_batches) remove_effect_node(graph, flame.handle);
  remove_effect_node(graph, zone.ambient_sound);
  zone.tiles.clear();
  zone.flame_batches.clear();
}

FireZoneStep step_fire_zone(torvu::Graph& graph, FireZone& zone, game::f32 dt, std::optional<glm::vec3> player) {
  using namespace zone_ageing_cpp;
  zone.lifetime -= dt;
  zone.spawn_timer += dt;
  zone.damage_timer += dt;
  zone.age += dt;
  // Fade progress u runs from 0 to 1. At u = 0.5 the cubic f3 is still 0.875 while the linear f1
  // is 0.5, so flames lose height sooner than width.
  const f32 u = zone.age <= kFireFadeStart ? 0.0f : std::clamp((zone.age - kFireFadeStart) / kFireFadeLength, 0.0f, 1.0f);
  const f32 f3 = std::max(1.0f - u * u * u, 0.001f);
  const f32 f1 = std::max(1.0f - u, 0.001f);
  const game::u8 alpha = byte_of((1.0f - u) * 255.0f);
  for (const FireTile& tile : zone.tiles) {
    set_scale(graph, tile.handle, glm::vec3(fire_tile_growth(zone, tile) * f3));
    if (u > 0.0f) (void)set_material_colour(tile.material, torvu::Color::from_rgba(255, 80, 0, alpha));
  }
  for (const FlameBatch& flame : zone.flame_batches) {
    if (flame.tile_idx >= zone.tiles.size()) continue;
    const FireTile& tile = zone.tiles[flame.tile_idx];
    const f32 b = fire_tile_growth(zone, tile);
    const f32 y = flame.base_y + flame.amplitude * std::sin(flame.frequency * zone.age + flame.phase);
    const f32 theta = tile.rotation_speed * zone.age + flame.phase;
    set_position(graph, flame.handle, {tile.center_x, y, tile.center_z});
    set_rotation(graph, flame.handle, glm::quat(std::cos(0.5f * theta), 0.0f, std::sin(0.5f * theta), 0.0f));
    set_scale(graph, flame.handle, {b * f3, b * f1, b * f3});
    if (u > 0.0f) {
      torvu::Color c = flame.base_color;
      c.a = alpha;
      (void)set_material_colour(flame.material, c);
    }
  }
  FireZoneStep out;
  // The timer restarts even without a player, and feedback stops once the fade begins.
  if (zone.damage_timer >= kFireFeedbackPeriod && zone.age <= kFireFadeStart) {
    zone.damage_timer = 0.0f;
    if (player) {
      const glm::vec3 p = *player;
      out.feedback = std::ranges::any_of(zone.tiles, [&](const FireTile& tile) {
        const f32 dx = p.x - tile.center_x, dz = p.z - tile.center_z;
        // 2.25 is 1.5 squared, which spares a square root: offsets of 1 and 1 give 2 and count as
        // inside.
        return dx * dx + dz * dz < 2.25f && std::fabs(p.y - tile.ground_y) < 1.5f;
      });
    }
  }
  // Tested after the feedback, because the removal clears the tiles that the feedback looks
  // through.
  if (zone.lifetime > 0.0f) return out;
  out.alive = false;
  remove_fire_zone_nodes(graph, zone);
  return out;
}

}  // namespace varlen::client
