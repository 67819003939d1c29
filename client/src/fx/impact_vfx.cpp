/*
 * Builds and animates the short-lived visuals of a shot: a tracer flying to its end point, chips
 * bursting from the struck surface, and the mark left on it. Each effect has a function that
 * builds scene nodes and returns a small state struct, and a step function to be run with the
 * frame time until it returns false, by which point its nodes have been removed. Looks come from
 * tables indexed by weapon or surface material. Variation comes from hashes of the hit point and
 * tick, not from a running generator, so equal inputs give an equal burst.
 */
#include "client/fx/impact_vfx.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

using game::f32;
using game::usize;

namespace impact_vfx_cpp {

using game::u32;
using game::WeaponType;

constexpr f32 kTracerWidth = 0.035f;
constexpr f32 kMinTracerFlight = 0.04f;
// Geometry further away than this towards the sun does not darken the chips.
constexpr f32 kShadeRayLength = 60.0f;
// Factor on the chip colour in shade: a concrete red of 180 becomes 36.
constexpr f32 kShaded = 0.2f;

// Read by the numeric WeaponType value, so the entries must keep that enum's order.
constexpr std::array<f32, game::kWeaponTypeCount> kTracerLength = {0.5f, 0.35f, 0.4f, 0.3f, 0.2f, 0.8f,
                                                                   1.3f, 0.5f,  0.5f, 0.5f, 0.5f, 0.5f};

torvu::Color rgba(game::u8 r, game::u8 g, game::u8 b) { return torvu::Color::from_rgba(r, g, b, 255); }

const std::array<ImpactProfile, game::kSurfaceMaterialCount>& profiles() {
  // Built on the first call and then reused. Rows are picked by SurfaceMaterial value, so a new
  // material needs its row at the matching place. The two glowing rows set the last field and give
  // an emission strength; the others leave it empty.
  static const std::array<ImpactProfile, game::kSurfaceMaterialCount> table = {{
      {10, 0.01f, 0.024f, 2.0f, 4.5f, 0.4f, 9.8f, 0.55f, rgba(180, 172, 156), {}, false},          // concrete
      {12, 0.012f, 0.029f, 1.5f, 3.5f, 0.5f, 11.0f, 0.45f, rgba(93, 63, 36), {}, false},           // dirt
      {10, 0.011f, 0.03f, 2.0f, 4.5f, 0.45f, 8.0f, 0.55f, rgba(138, 95, 52), {}, false},           // wood
      {14, 0.007f, 0.021f, 3.0f, 6.5f, 0.3f, 9.8f, 0.5f, rgba(210, 228, 240), {}, false},          // glass
      {14, 0.005f, 0.012f, 4.0f, 8.5f, 0.45f, 11.0f, 0.35f, rgba(255, 215, 80), {6.0f, 4.5f, 1.5f}, true},  // metal
      {11, 0.004f, 0.01f, 5.0f, 9.0f, 0.5f, 11.0f, 0.3f, rgba(235, 240, 255), {4.0f, 4.5f, 5.5f}, true},    // steel
      {13, 0.008f, 0.02f, 3.0f, 5.5f, 0.35f, 9.8f, 0.5f, rgba(232, 228, 216), {}, false},          // tile
      {6, 0.008f, 0.017f, 0.8f, 2.0f, 0.6f, 13.0f, 0.3f, rgba(110, 96, 80), {}, false},            // carpet
      {16, 0.005f, 0.012f, 1.2f, 3.0f, 0.25f, 12.0f, 0.4f, rgba(207, 180, 124), {}, false},        // sand
      {9, 0.013f, 0.03f, 1.0f, 2.8f, 0.55f, 13.5f, 0.4f, rgba(64, 42, 26), {}, false},             // mud
      {12, 0.007f, 0.016f, 1.5f, 3.5f, 0.3f, 7.5f, 0.45f, rgba(90, 135, 50), {}, false},           // grass
      {14, 0.009f, 0.02f, 2.0f, 4.5f, 0.25f, 6.0f, 0.55f, rgba(72, 96, 42), {}, false},            // foliage
      {10, 0.01f, 0.024f, 2.2f, 4.2f, 0.4f, 8.5f, 0.45f, rgba(189, 151, 102), {}, false},          // cardboard
  }};
  return table;
}

const ImpactProfile kBlood{14, 0.013f, 0.033f, 3.0f, 6.5f, 0.35f, 7.0f, 0.45f, rgba(139, 19, 24), {}, false};
const ImpactProfile kHeadSparks{18,   0.006f, 0.014f, 5.5f, 10.0f, 0.3f, 9.0f, 0.28f, rgba(255, 235, 140),
                                {7.0f, 5.5f, 2.0f}, true};

struct SurfaceRow {
  game::u8 r, g, b;
};
constexpr std::array<SurfaceRow, game::kSurfaceMaterialCount> kSurfaceRows = {{
    {30, 28, 28}, {28, 20, 12}, {22, 12, 6},  {12, 12, 16}, {20, 20, 22}, {18, 18, 20}, {34, 30, 28},
    {20, 14, 10}, {36, 28, 18}, {22, 16, 10}, {18, 20, 10}, {16, 18, 10}, {26, 18, 10},
}};
const SurfaceRow& surface_row(game::SurfaceMaterial m) {
  // A value past the table takes the last row instead of reading out of bounds.
  return kSurfaceRows[std::min<usize>(static_cast<usize>(m), game::kSurfaceMaterialCount - 1)];
}

// Maps a hash onto 0 to 1 by dividing by 2^32. The division is done in double, but the cast back
// rounds the largest hashes up to exactly 1.0, so callers must accept both ends.
f32 fraction(u32 h) { return static_cast<f32>(static_cast<double>(h) / 4294967296.0); }

bool in_shade(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 towards_sun) {
  // What was hit does not matter: one hit within the ray length counts as shade.
  return nearest_ray_hit(graph, origin, towards_sun, kShadeRayLength).has_value();
}

}  // namespace impact_vfx_cpp

glm::quat streak_rotation(glm::vec3 vector) {
  const f32 length = glm::length(vector);
  // A vector too short to have a direction falls back to +X, which also avoids dividing by zero.
  const glm::vec3 d = length < 1e-6f ? glm::vec3(1.0f, 0.0f, 0.0f) : vector / length;
  return shortest_rotation(glm::vec3(0.0f, 1.0f, 0.0f), d);
}

// Only the direction of vector is used. The size of the streak along it is length, applied as the
// Y scale because streak_rotation turns the Y axis onto the vector.
torvu::Handle<torvu::Node> create_streak_mesh(torvu::Graph& graph, glm::vec3 start, glm::vec3 vector, game::f32 length,
                                              game::f32 width_x, game::f32 width_z, torvu::Color color,
                                              std::string_view name, const StreakEmission& emission) {
  std::vector<EffectPart> parts;
  parts.emplace_back(shared_streak_rod(), effect_material(color, emission.texture, emission.strength));
  return build_effect_mesh(graph, name, std::move(parts),
                           {start, streak_rotation(vector), glm::vec3(width_x, length, width_z)});
}

game::f32 tracer_length(game::WeaponType weapon) {
  return impact_vfx_cpp::kTracerLength[std::min<usize>(static_cast<usize>(weapon), game::kWeaponTypeCount - 1)];
}

BulletTracer launch_tracer(torvu::Graph& graph, glm::vec3 start, glm::vec3 end, game::f32 speed,
                           game::WeaponType weapon, const EffectTexture& texture) {
  using namespace impact_vfx_cpp;
  const glm::vec3 d = end - start;
  const f32 distance = glm::length(d);
  // The streak starts 5 units along the path, or halfway if the path is under 10, so it does not
  // appear right at the shooter. Over 30 units it starts at 5; over 6 units it starts at 3. Paths
  // below 1e-4 keep the start, as the division by distance would blow up.
  const glm::vec3 from = distance >= 1e-4f ? start + d * (std::min(0.5f * distance, 5.0f) / distance) : start;
  const StreakEmission emission{{8.0f, 6.5f, 3.0f}, &texture};
  BulletTracer tracer;
  tracer.node = create_streak_mesh(graph, from, end - from, tracer_length(weapon), kTracerWidth, kTracerWidth,
                                   torvu::Color::from_rgba(255, 230, 160, 255), "BulletTracer", emission);
  tracer.start = from;
  tracer.end = end;
  // The flight time covers the shortened path and needs a speed above zero. With 25 units left at
  // speed 100 it is 0.25 s; at speed 1000 the quotient 0.025 is raised to 0.04, which keeps the
  // tracer visible and the divisor in step_tracer above zero.
  tracer.duration = std::max(glm::length(end - from) / speed, kMinTracerFlight);
  return tracer;
}

// Time runs on even if the node has been removed elsewhere, so the caller still gets false at the
// end of the flight.
bool step_tracer(torvu::Graph& graph, BulletTracer& tracer, game::f32 dt) {
  tracer.elapsed += dt;
  // Capped at 1 so that a long frame cannot carry the tracer past its end point.
  const f32 t = std::min(tracer.elapsed / tracer.duration, 1.0f);
  if (effect_node_lives(graph, tracer.node)) {
    torvu::Transform& transform = graph[tracer.node].base_mut().local_transform_mut();
    const glm::vec3 position = tracer.start + (tracer.end - tracer.start) * t;
    if (transform.position().get() != position) transform.set_position(position);
  }
  if (tracer.elapsed < tracer.duration) return true;
  remove_effect_node(graph, tracer.node);
  return false;
}

const ImpactProfile& impact_profile(game::SurfaceMaterial material) {
  return impact_vfx_cpp::profiles()[std::min<usize>(static_cast<usize>(material), game::kSurfaceMaterialCount - 1)];
}

const ImpactProfile& blood_profile() { return impact_vfx_cpp::kBlood; }
const ImpactProfile& head_spark_profile() { return impact_vfx_cpp::kHeadSparks; }

game::u32 impact_seed(glm::vec3 point, game::u64 tick) { return effect_seed(point, tick); }

// Mixes the raw bits of x and y with the low 32 bits of the tick; z takes no part. The
// multiplications wrap, as unsigned arithmetic does. The constants differ, so swapping x and y
// gives other products.
game::u32 blood_seed(glm::vec3 point, game::u64 tick) {
  const game::u32 x = std::bit_cast<game::u32>(point.x) * 0xC2B2AE35u;
  const game::u32 y = std::bit_cast<game::u32>(point.y) * 0x27D4EB2Fu;
  return seed_mix(x ^ y ^ static_cast<game::u32>(tick));
}

torvu::Color bullet_hole_colour(game::SurfaceMaterial material) {
  const auto& row = impact_vfx_cpp::surface_row(material);
  return torvu::Color::from_rgba(row.r, row.g, row.b, 255);
}

// The angle depends on the hit point alone, so a hole at the same point gets the same turn.
game::f32 bullet_hole_spin(glm::vec3 point) {
  const game::u32 y = std::rotl(std::bit_cast<game::u32>(point.y), 13);
  // Dropping 8 bits leaves 24, which an f32 holds exactly. Dividing by 2^24 then gives a value
  // from 0 to just under 1: bits of 8388608 give 0.5, a half turn.
  const game::u32 bits = (y ^ (std::bit_cast<game::u32>(point.z) << 7) ^ std::bit_cast<game::u32>(point.x)) >> 8;
  return static_cast<game::f32>(bits) * (1.0f / 16777216.0f) * 2.0f * std::numbers::pi_v<game::f32>;
}

glm::quat bullet_hole_rotation(glm::vec3 normal, game::f32 spin) {
  const glm::quat align = shortest_rotation(glm::vec3(0.0f, 1.0f, 0.0f), normal);
  // A turn about the Y axis, written with half angles as quaternions require. It stands on the
  // right of the product, so it acts before the tilt and spins the mark in its own plane; the
  // other order would turn it about world Y.
  const glm::quat turn(std::cos(0.5f * spin), 0.0f, std::sin(0.5f * spin), 0.0f);
  return align * turn;
}

BulletHole spawn_bullet_hole(torvu::Graph& graph, glm::vec3 point, glm::vec3 normal, torvu::Color colour) {
  BulletHole hole;
  hole.base_color = colour;
  // The material is kept in the hole because step_bullet_hole fades it there.
  hole.material = effect_material(colour);
  hole.full_scale = kBulletHoleScale;
  std::vector<EffectPart> parts;
  parts.emplace_back(shared_unit_cube(), hole.material);
  // The centre is moved 0.008 along the normal, off the hit point; this distance holds for a
  // normal of unit length.
  hole.handle = build_effect_mesh(graph, "BulletHole", std::move(parts),
                                  {point + 0.008f * normal, bullet_hole_rotation(normal, bullet_hole_spin(point)),
                                   hole.full_scale},
                                  false);
  return hole;
}

bool step_bullet_hole(torvu::Graph& graph, BulletHole& hole, game::f32 dt) {
  hole.age += dt;
  if (hole.age >= kBulletHoleLife) {
    remove_effect_node(graph, hole.handle);
    return false;
  }
  const f32 t = hole.age / kBulletHoleLife;
  // Nothing changes for the first 70% of the life. After that f falls in a straight line to 0 and
  // drives the alpha, while its cube drives the size. At 85% f is 0.5, so the mark has half its
  // alpha and an eighth of its scale.
  const f32 f = t >= 0.7f ? 1.0f - std::clamp((t - 0.7f) / 0.3f, 0.0f, 1.0f) : 1.0f;
  const f32 s = t >= 0.7f ? f * f * f : 1.0f;
  if (effect_node_lives(graph, hole.handle)) {
    torvu::Transform& transform = graph[hole.handle].base_mut().local_transform_mut();
    if (transform.scale().get() != hole.full_scale * s) transform.set_scale(hole.full_scale * s);
  }
  torvu::Color c = hole.base_color;
  c.a = static_cast<game::u8>(std::clamp(std::round(static_cast<f32>(hole.base_color.a) * f), 0.0f, 255.0f));
  (void)set_material_colour(hole.material, c);
  return true;
}

namespace impact_vfx {

// Makes profile.count chips that share one material, so a single colour change fades the whole
// cluster. The order of the hash draws is part of the look: adding or moving one changes the chips
// that follow.
ImpactCluster spawn(torvu::Graph& graph, glm::vec3 point, const ImpactProfile& profile, game::u32 seed,
                    const EffectTexture& texture, glm::vec3 normal, glm::vec3 sun_dir) {
  using namespace impact_vfx_cpp;
  const f32 normal_length = glm::length(normal);
  // A zero normal becomes straight up, since the basis below needs a unit vector.
  const glm::vec3 n = normal_length <= 1e-6f ? glm::vec3(0.0f, 1.0f, 0.0f) : normal / normal_length;
  const f32 sun_length = glm::length(sun_dir);
  // Glowing chips keep their full colour, and a missing sun direction means no shade; both cases
  // skip the ray. sun_dir points the way the light travels, hence the minus sign. The ray starts
  // 0.02 off the surface so that it does not hit the surface it leaves.
  const f32 shade = profile.emissive || sun_length <= 1e-4f ? 1.0f
                    : in_shade(graph, point + 0.02f * n, -sun_dir / sun_length) ? kShaded
                                                                                 : 1.0f;
  const auto shaded = [shade](game::u8 c) {
    return static_cast<game::u8>(std::clamp(std::round(static_cast<f32>(c) * shade), 0.0f, 255.0f));
  };
  ImpactCluster cluster;
  cluster.base_color = torvu::Color::from_rgba(shaded(profile.color.r), shaded(profile.color.g),
                                               shaded(profile.color.b), profile.color.a);
  cluster.material = effect_material(cluster.base_color, profile.emissive ? &texture : nullptr, profile.emission);
  cluster.lifetime = profile.lifetime;
  cluster.gravity = profile.gravity;

  // The helper axis must not be parallel to n, or the cross product would be zero and normalize
  // would divide by zero. Up serves until n itself is nearly vertical.
  const glm::vec3 h = std::fabs(n.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 t1 = glm::normalize(glm::cross(n, h));
  const glm::vec3 t2 = glm::normalize(glm::cross(t1, n));
  cluster.chips.reserve(profile.count);
  u32 s = seed;
  for (u32 i = 0; i < profile.count; ++i) {
    u32 hs[7];
    hs[0] = seed_mix(s);
    // Each hash feeds the next, giving seven linked draws per chip; the last one seeds the
    // following chip.
    for (int k = 1; k < 7; ++k) hs[k] = seed_mix(hs[k - 1]);
    s = hs[6];
    // The cosine of the angle to the normal, from spread up to 1, so a smaller spread makes a
    // wider cone. With spread 0.55 and a draw of 0.5, c is 0.775 and the sine about 0.632.
    const f32 c = profile.spread + (1.0f - profile.spread) * fraction(hs[0]);
    // Rounding can push c * c just over 1, and the square root of a negative number would be NaN.
    const f32 sine = std::sqrt(std::max(1.0f - c * c, 0.0f));
    const f32 phi = fraction(hs[1]) * 2.0f * std::numbers::pi_v<f32>;
    const f32 speed = profile.speed_min + (profile.speed_max - profile.speed_min) * fraction(hs[2]);
    const f32 size = profile.size_min + (profile.size_max - profile.size_min) * fraction(hs[3]);
    // Scatters the start by up to 0.02 either way on each axis.
    const glm::vec3 start = point + (glm::vec3(fraction(hs[4]), fraction(hs[5]), fraction(hs[6])) - 0.5f) * 0.04f;
    const glm::vec3 velocity = speed * (c * n + sine * (std::sin(phi) * t1 + std::cos(phi) * t2));
    std::vector<EffectPart> parts;
    parts.emplace_back(shared_unit_cube(), cluster.material);
    const auto node = build_effect_mesh(graph, "ImpactChip", std::move(parts),
                                        {start, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(size)}, false);
    // The previous position begins at the start, so the first streak spans the first step's
    // movement.
    cluster.chips.push_back({node, start, start, velocity, size});
  }
  return cluster;
}

bool step(torvu::Graph& graph, ImpactCluster& cluster, game::f32 dt) {
  cluster.elapsed += dt;
  // Checked ahead of the division by lifetime below.
  if (cluster.elapsed >= cluster.lifetime) {
    for (Chip& chip : cluster.chips) remove_effect_node(graph, chip.handle);
    return false;
  }
  const f32 t = std::clamp(cluster.elapsed / cluster.lifetime, 0.0f, 1.0f);
  const f32 g = std::clamp((t - 0.7f) / 0.3f, 0.0f, 1.0f);
  // Size holds until 70% of the life, then drops with the cube of g: at 85% g is 0.5 and k is
  // 0.875. The floor keeps the scale from reaching zero.
  const f32 k = std::max(1.0f - g * g * g, 0.001f);
  const f32 e = cluster.elapsed;
  for (Chip& chip : cluster.chips) {
    // Computed from the launch values and total time, so frame length does not change the arc.
    // Rising at 4 with gravity 9.8, a chip is 0.351 up after 0.1 s.
    const glm::vec3 pos = chip.start_pos + chip.velocity * e - glm::vec3(0.0f, 0.5f * cluster.gravity * e * e, 0.0f);
    const glm::vec3 m = pos - chip.prev_pos;
    const f32 moved = glm::length(m);
    const glm::vec3 dir = moved <= 1e-5f ? glm::vec3(1.0f, 0.0f, 0.0f) : m / moved;
    // The cube is stretched along X from the last position to the new one and centred between
    // them. A move of 0.05 with size 0.02 gives a streak 0.07 long. A chip that has not moved
    // stays a cube.
    set_effect_pose(graph, chip.handle,
                    {0.5f * (chip.prev_pos + pos), shortest_rotation(glm::vec3(1.0f, 0.0f, 0.0f), dir),
                     glm::vec3((moved + chip.size) * k, chip.size * k, chip.size * k)});
    chip.prev_pos = pos;
  }
  torvu::Color c = cluster.base_color;
  // The alpha starts to fall at 60% of the life, sooner than the size, and is about half at 80%.
  c.a = static_cast<game::u8>(
      std::clamp(255.0f * (1.0f - std::clamp((t - 0.6f) / 0.4f, 0.0f, 1.0f)), 0.0f, 255.0f));
  (void)set_material_colour(cluster.material, c);
  return true;
}

}  // namespace impact_vfx

}  // namespace varlen::client
