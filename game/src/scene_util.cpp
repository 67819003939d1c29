#include "game/scene_util.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include <fmt/format.h>
#include <glm/common.hpp>

#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/time_units.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/native_shape.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {
namespace scene_util_detail {

using torvu::Intersection;

torvu::InteractionGroups groups_with_filter(u32 mask) {
  return torvu::InteractionGroups{torvu::BitMask::all(), torvu::BitMask{mask}};
}

// Every intersection up to `max_length`, sorted by distance, into a per-thread list that is
// reused from call to call. The direction must not be zero.
const std::vector<Intersection>& cast_sorted(const torvu::Graph& graph, glm::vec3 origin,
                                             glm::vec3 unit_direction, f32 max_length,
                                             torvu::InteractionGroups groups) {
  thread_local std::vector<Intersection> hits;
  torvu::RayCastOptions options;
  options.ray_origin = origin;
  options.ray_direction = unit_direction;
  options.max_len = max_length;
  options.groups = groups;
  options.sort_results = true;
  graph.physics.cast_ray(options, hits);
  return hits;
}

bool is_sensor(const torvu::Graph& graph, NodeHandle handle) {
  const torvu::Collider* collider = graph.try_get_as<torvu::Collider>(handle);
  return collider != nullptr && collider->is_sensor();
}

// A player's body is a capsule: round all round, it has no face and no edge, and the plane
// touching it where a sweep met it is the contact.
bool is_player_body(const torvu::Graph& graph, NodeHandle handle) {
  const torvu::Collider* collider = graph.try_get_as<torvu::Collider>(handle);
  return collider != nullptr && collider->shape().as<torvu::ColliderShape::Capsule>() != nullptr;
}

bool usable_direction(glm::vec3 d) { return d.x * d.x + d.y * d.y + d.z * d.z >= 0.0001f; }

glm::vec3 unit(glm::vec3 d) {
  const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {d.x / length, d.y / length, d.z / length};
}

}  // namespace scene_util_detail

using namespace scene_util_detail;

std::optional<HitDetails> raycast_scene_and_get_hit_details(const torvu::Graph& graph, glm::vec3 origin,
                                                            glm::vec3 direction, f32 max_distance) {
  if (!usable_direction(direction)) return std::nullopt;
  for (const Intersection& hit :
       cast_sorted(graph, origin, unit(direction), max_distance, groups_with_filter(kShotFilterMask)))
    if (!is_sensor(graph, hit.collider)) return HitDetails{hit.collider, hit.toi, hit.normal};
  return std::nullopt;
}

std::optional<HitDetails> raycast_scene_and_get_hit_details_for_player_collision(
    const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction, f32 max_length,
    std::optional<NodeHandle> ignore) {
  if (!usable_direction(direction)) return std::nullopt;
  for (const Intersection& hit : cast_sorted(graph, origin, unit(direction), max_length,
                                             groups_with_filter(kPlayerCollisionFilterMask))) {
    if (ignore && hit.collider == *ignore) continue;
    if (!is_sensor(graph, hit.collider)) return HitDetails{hit.collider, hit.toi, hit.normal};
  }
  return std::nullopt;
}

WallbangResult raycast_scene_walk_wallbangs(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                            const SoftnessTable& softness, f32 max_distance,
                                            f32 penetration_factor) {
  constexpr usize kMaxEntries = 8;
  WallbangResult result;
  if (!usable_direction(direction)) return result;
  for (const Intersection& hit :
       cast_sorted(graph, origin, unit(direction), max_distance, groups_with_filter(kShotFilterMask))) {
    if (is_sensor(graph, hit.collider)) continue;
    const HitDetails details{hit.collider, hit.toi, hit.normal};
    const auto soft = softness.find(hit.collider);
    if (soft == softness.end()) {
      result.blocking = details;
      break;
    }
    const f32 retention =
        std::clamp(static_cast<f32>(soft->second) / 100.0f * penetration_factor, 0.0f, 1.0f);
    result.entries.push_back(WallbangEntry{hit.collider, hit.toi, hit.normal, retention});
    result.remaining_factor *= retention;
    // The bullet died inside the surface, or this is the eighth it reached.
    if (result.remaining_factor < 0.005f || result.entries.size() == kMaxEntries) {
      result.blocking = details;
      break;
    }
  }
  return result;
}

bool raycast_scene_hits_collider(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                 NodeHandle collider, f32 max_distance) {
  if (!usable_direction(direction)) return false;
  for (const Intersection& hit :
       cast_sorted(graph, origin, unit(direction), max_distance, torvu::InteractionGroups::all()))
    if (hit.collider == collider) return true;
  return false;
}

bool check_if_position_on_zone_collider(const torvu::Graph& graph, glm::vec3 feet, NodeHandle zone_collider) {
  if (!graph.try_get_node(zone_collider)) return false;
  return raycast_scene_hits_collider(graph, {feet.x, feet.y + 1.9f, feet.z}, {0.0f, -1.0f, 0.0f},
                                     zone_collider, 2.4f);
}

std::vector<glm::vec3> compute_molotov_fire_tiles(const torvu::Graph& graph, glm::vec3 impact) {
  struct Ring {
    f32 radius;
    u32 count;
  };
  constexpr std::array<Ring, 5> kRings = {{{0.0f, 1}, {1.3f, 6}, {3.5f, 12}, {4.3f, 12}, {5.1f, 12}}};
  constexpr f32 kTwoPi = 2.0f * std::numbers::pi_v<f32>;
  std::vector<glm::vec3> tiles;
  auto ground_below = [&](f32 x, f32 z) {
    const f32 start = impact.y + 1.5f;
    if (auto hit = raycast_scene_and_get_hit_details(graph, {x, start, z}, {0.0f, -1.0f, 0.0f}, 4.5f))
      tiles.push_back({x, start - hit->distance, z});
  };
  ground_below(impact.x, impact.z);
  for (usize k = 1; k < kRings.size(); ++k) {
    if (tiles.size() >= kMaxMolotovTiles) break;
    if (k >= 3 && tiles.size() > 7) break;
    const Ring ring = kRings[k];
    for (u32 j = 0; j < ring.count && tiles.size() < kMaxMolotovTiles; ++j) {
      const f32 theta = static_cast<f32>(j) * kTwoPi / static_cast<f32>(ring.count);
      const f32 px = impact.x + ring.radius * std::cos(theta);
      const f32 pz = impact.z + ring.radius * std::sin(theta);
      // Fire does not pass through walls.
      const glm::vec3 toward{px - impact.x, 0.0f, pz - impact.z};
      const f32 distance = std::sqrt(toward.x * toward.x + toward.z * toward.z);
      if (distance >= 0.01f) {
        const auto wall = raycast_scene_and_get_hit_details(graph, {impact.x, impact.y + 0.75f, impact.z},
                                                            toward, distance);
        if (wall && wall->distance <= distance - 0.1f) continue;
      }
      ground_below(px, pz);
    }
  }
  return tiles;
}

// ---- The collision pass ------------------------------------------------------------------------------

namespace scene_util_detail {

constexpr f32 kBodyRadius = 0.4f;
constexpr f32 kBodyLift = 0.15f;  // the body's bottom floats this far above the feet
constexpr f32 kProbeRadius = 0.28f;
constexpr f32 kProbeHalfHeight = 0.001f;
constexpr f32 kContactBand = 0.1f;
constexpr f32 kStepReach = kBodyRadius + kContactBand;
// How far a touched point may lie off the tangent plane's foot, or a ray from a face's plane,
// and still be read as that flat surface.
constexpr f32 kFaceTolerance = 1e-3f;
// A body swept straight at an edge meets it with a normal within 2.5 degrees of its path.
constexpr f32 kEdgeAlignment = 0.999f;
// The wall sweeps start 0.6 m behind the player and run 2.5 m; the step rays run 1.9 m.
constexpr f32 kSweepBack = 0.6f;
constexpr f32 kSweepLength = 2.5f;
constexpr f32 kStepRayLength = 1.9f;
// Room around the region the sweeps and step rays can reach, well beyond the sweeps' contact
// tolerance, so that the overlap test below never misses what they would touch.
constexpr f32 kReachRoom = 0.05f;

// The 16 horizontal directions in 22.5° steps, (x, z).
constexpr std::array<std::array<f32, 2>, 16> kDirections = {{{1.0f, 0.0f},
                                                             {0.92388f, 0.38268f},
                                                             {0.70711f, 0.70711f},
                                                             {0.38268f, 0.92388f},
                                                             {0.0f, 1.0f},
                                                             {-0.38268f, 0.92388f},
                                                             {-0.70711f, 0.70711f},
                                                             {-0.92388f, 0.38268f},
                                                             {-1.0f, 0.0f},
                                                             {-0.92388f, -0.38268f},
                                                             {-0.70711f, -0.70711f},
                                                             {-0.38268f, -0.92388f},
                                                             {0.0f, -1.0f},
                                                             {0.38268f, -0.92388f},
                                                             {0.70711f, -0.70711f},
                                                             {0.92388f, -0.38268f}}};

// Cylinders by half-height, made once per thread: the body's height changes only while crouching.
// A full cache starts over; the caller holds a share, so a shape it is still using outlives that.
torvu::physics::SharedShape cylinder(f32 half_height, f32 radius) {
  thread_local std::map<std::pair<f32, f32>, torvu::physics::SharedShape> shapes;
  const auto key = std::make_pair(half_height, radius);
  auto it = shapes.find(key);
  if (it == shapes.end()) {
    if (shapes.size() >= 256) shapes.clear();
    auto shape = torvu::physics::NativeShape::cylinder(half_height, radius);
    if (!shape) torvu::panic("assertion failed: half_height.is_sign_positive() && radius.is_sign_positive()");
    it = shapes.emplace(key, std::move(*shape)).first;
  }
  return it->second;
}

struct Sweep {
  f32 toi;
  glm::vec3 normal;
  glm::vec3 point;  // on the collider, where the shape first touched it
  NodeHandle collider;
  torvu::CastStatus status;
};

// What the pass collides with. A start inside something only makes the pass pass over the
// sweep: how deep does not matter.
torvu::ShapeCastFilter pass_filter(std::optional<NodeHandle> own) {
  torvu::ShapeCastFilter filter;
  filter.flags = torvu::query_filter_flags::kExcludeSensors;
  filter.groups = groups_with_filter(kPlayerCollisionFilterMask);
  filter.exclude = own;
  filter.penetration_depth = false;
  return filter;
}

std::optional<Sweep> sweep(const torvu::Graph& graph, const torvu::ShapeCastRegion& region,
                           const torvu::physics::NativeShape& shape, glm::vec3 center, glm::vec3 direction,
                           f32 max_toi) {
  const auto hit =
      graph.physics.cast_shape(region, shape, torvu::Isometry{center, glm::quat(1, 0, 0, 0)}, direction, max_toi, true);
  if (!hit) return std::nullopt;
  return Sweep{hit->toi, hit->normal_on_collider, hit->point_on_collider, hit->collider, hit->status};
}

}  // namespace scene_util_detail

void resolve_player_collision(PlayerState& s, const torvu::Graph& graph,
                              std::optional<NodeHandle> own_collider, bool was_grounded_before) {
  const auto started = std::chrono::steady_clock::now();
  const WorldPos moved = s.position;
  const f32 height = s.body_height();
  const f32 half_height = (height - kBodyLift) / 2.0f;
  if (!(half_height >= 0.0f))
    torvu::panic("assertion failed: half_height.is_sign_positive() && radius.is_sign_positive()");
  const torvu::physics::SharedShape body_share = cylinder(half_height, kBodyRadius);
  const torvu::physics::SharedShape probe_share = cylinder(kProbeHalfHeight, kProbeRadius);
  const torvu::physics::NativeShape& body = *body_share;
  const torvu::physics::NativeShape& probe = *probe_share;

  const f32 py = moved.y;
  f32 x = moved.x, z = moved.z, feet = py;
  const f32 vx = s.velocity.x, vz = s.velocity.z;
  f32 cx = 0.0f, cz = 0.0f;  // the velocity correction
  // The last tick's list gives its capacity: a player against walls does not allocate each tick.
  std::vector<WorldVec> contacts = std::move(s.wall_contact_normals);
  contacts.clear();
  bool stepped = false;

  // Walls and steps. Every wall sweep and step ray stays inside the body's column widened to
  // the sweeps' reach (the step's down ray is cast only after a low ray hit): when nothing
  // overlaps that column, none of them can hit, and the pass skips them all.
  constexpr f32 kColumnRadius = kSweepLength - kSweepBack + kBodyRadius;
  static_assert(kStepRayLength <= kColumnRadius);
  const glm::vec3 column_centre{x, py + kBodyLift + half_height, z};
  // The candidates of the column test, the wall sweeps and the ground and ceiling probes, found
  // once: around the column, from below the ground probe's reach (up to half a metre of fall a
  // tick) to above the ceiling probe's. A cast that goes farther is cast on its own.
  constexpr f32 kAround = kColumnRadius + 2.0f * kReachRoom;
  const glm::vec3 region_low{x - kAround, py - 1.1f, z - kAround};
  const glm::vec3 region_high{x + kAround, py + height + 0.75f + std::max(s.velocity.y, 0.0f) / 192.0f, z + kAround};
  thread_local torvu::ShapeCastRegion region;
  graph.physics.prepare_shape_casts(graph, region_low, region_high, pass_filter(own_collider), region);
  const bool near_anything = sweep(graph, region, *cylinder(half_height + kReachRoom, kColumnRadius + kReachRoom),
                                   column_centre, glm::vec3(0.0f), 0.0f)
                                 .has_value();
  // Whether the surface the sweep touched lies along its normal at the tangent plane's
  // distance `along` from the axis, as a flat surface does: a ray from the axis, at the touched
  // point's height, tells a face met at a slant from an edge. The sweeps on either side of the
  // normal often touch one face: the last answer is kept for it.
  struct FaceAnswer {
    NodeHandle collider;
    f32 nx = 0.0f, nz = 0.0f, along = -1.0f;
    bool face = false;
  };
  FaceAnswer last_face;
  const auto surface_along_normal = [&](const Sweep& hit, f32 nx, f32 nz, f32 along) {
    if (hit.collider == last_face.collider && std::fabs(nx - last_face.nx) < 1e-4f &&
        std::fabs(nz - last_face.nz) < 1e-4f && std::fabs(along - last_face.along) < kFaceTolerance)
      return last_face.face;
    const auto ray = raycast_scene_and_get_hit_details_for_player_collision(
        graph, {x, hit.point.y, z}, {-nx, 0.0f, -nz}, along + 2.0f * kFaceTolerance, own_collider);
    last_face = FaceAnswer{hit.collider, nx, nz, along, ray && std::fabs(ray->distance - along) <= kFaceTolerance};
    return last_face.face;
  };
  // Whether the edge the body sees in the direction (rx, rz) is the nearest part of its wall:
  // the body swept straight at it then meets it head on, where it would otherwise meet a face
  // beside it first.
  const auto edge_nearest = [&](f32 rx, f32 rz) {
    const glm::vec3 from{x + kSweepBack * rx, py + kBodyLift + half_height, z + kSweepBack * rz};
    const auto hit = sweep(graph, region, body, from, {-rx, 0.0f, -rz}, kSweepLength);
    if (!hit || (hit->status != torvu::CastStatus::Converged && hit->status != torvu::CastStatus::OutOfIterations))
      return false;
    const f32 length = std::sqrt(hit->normal.x * hit->normal.x + hit->normal.z * hit->normal.z);
    return length >= 0.01f && std::fabs(hit->normal.x * rx + hit->normal.z * rz) >= kEdgeAlignment * length;
  };
  for (const auto& dir : kDirections) {
    if (!near_anything) break;
    const f32 dx = dir[0], dz = dir[1];
    const glm::vec3 d{dx, 0.0f, dz};
    // A surface that only the low ray meets is tested as a step first, as far out as the wall
    // test below would stop the player (the body's radius and the contact band): a walking
    // player is held 0.07 m to 0.1 m short of a wall, never within 0.43 m of its centre. The rays
    // are cast only as far as the test needs them; they change nothing.
    std::optional<HitDetails> low;
    bool candidate = vx * dx + vz * dz > 0.05f;
    // Nothing the region holds reaching into the first 0.5 m of the low ray: no hit there, and a
    // farther one would decide nothing.
    const glm::vec3 low_from{x, py + 0.15f, z}, low_to = low_from + kStepReach * d;
    constexpr glm::vec3 kRounding{1e-3f};
    if (candidate && !region.meets(glm::min(low_from, low_to) - kRounding, glm::max(low_from, low_to) + kRounding))
      candidate = false;
    if (candidate) {
      low = raycast_scene_and_get_hit_details_for_player_collision(graph, low_from, d, kStepRayLength, own_collider);
      candidate = low && low->distance < kStepReach;
    }
    if (candidate) {
      const auto high = raycast_scene_and_get_hit_details_for_player_collision(graph, {x, py + 0.6f, z}, d,
                                                                               kStepRayLength, own_collider);
      candidate = !high || high->distance >= 0.4f;
    }
    if (candidate) {
      // The top is looked for past the face: a player held in the contact band has it up to
      // 0.5 m ahead, beyond the 0.45 m a closer one is stepped.
      const f32 ahead = std::max(0.45f, low->distance + 0.02f);
      const glm::vec3 from{x + ahead * dx, py + 0.6f, z + ahead * dz};
      if (auto down = raycast_scene_and_get_hit_details_for_player_collision(graph, from, {0.0f, -1.0f, 0.0f},
                                                                             0.7f, own_collider)) {
        const f32 h = from.y - down->distance;
        if (py + 0.01f < h && h <= py + 0.52f) {
          x += ahead * dx;
          z += ahead * dz;
          feet = h;
          stepped = true;
          break;
        }
      }
    }
    const glm::vec3 center{x - kSweepBack * dx, py + kBodyLift + half_height, z - kSweepBack * dz};
    const auto hit = sweep(graph, region, body, center, d, kSweepLength);
    if (!hit ||
        (hit->status != torvu::CastStatus::Converged && hit->status != torvu::CastStatus::OutOfIterations))
      continue;
    f32 nx = hit->normal.x, nz = hit->normal.z;
    const f32 length_sq = nx * nx + nz * nz;
    if (length_sq < 0.0001f) continue;
    const f32 length = std::sqrt(length_sq);
    nx /= length;
    nz /= length;
    if (nx * dx + nz * dz > 0.0f) {
      nx = -nx;
      nz = -nz;
    }
    // The distance to the tangent plane at the touched point is the body's gap to a flat
    // surface. Where a wall ends, the sweeps touch its edge, and that plane passes close by
    // while the edge itself is far: met at a glancing angle, or from the sweep's start behind
    // the player. A contact with its normal would hold the player up or push it off a wall it
    // does not touch. A player's body is taken as met: a walker pressed into a teammate head on is
    // held by the contacts on either side of it, where the nearest point alone would let it slide off.
    f32 gap = (hit->toi - kSweepBack) * std::fabs(dx * nx + dz * nz);
    const f32 ax = x - hit->point.x, az = z - hit->point.z;
    const f32 along = ax * nx + az * nz;
    if (gap < kContactBand && along >= 0.0f && !is_player_body(graph, hit->collider)) {
      const f32 axis_distance = std::sqrt(ax * ax + az * az);
      const f32 reach = axis_distance - kBodyRadius;
      if (reach > gap + kFaceTolerance && !surface_along_normal(*hit, nx, nz, along)) {
        // Not a face: a contact only when the touched point is an edge nearer than the faces
        // beside it, holding the body off along the line from that edge.
        const f32 rx = ax / axis_distance, rz = az / axis_distance;
        if (!edge_nearest(rx, rz)) continue;
        gap = reach;
        nx = rx;
        nz = rz;
      }
    }
    if (gap < 0.0f) {
      x += nx * (-gap + 0.02f);
      z += nz * (-gap + 0.02f);
    }
    if (gap < kContactBand) {
      contacts.push_back(WorldVec{nx, 0.0f, nz});
      const f32 into = (vx + cx) * nx + (vz + cz) * nz;
      if (into < 0.0f) {
        cx -= into * nx;
        cz -= into * nz;
      }
    }
  }

  f32 vy = s.velocity.y;
  const bool rising = vy > 0.0f;

  // Ground.
  const f32 fall = std::max(-vy, 0.0f) / 192.0f;
  const f32 base = stepped ? feet : py;
  const f32 ground_start = base + 0.5f + fall;
  std::optional<f32> ground;
  if (const auto hit = sweep(graph, region, probe, {x, ground_start, z}, {0.0f, -1.0f, 0.0f}, fall + 1.0f))
    ground = ground_start - hit->toi - 0.001f;
  bool grounded = false;
  if (stepped) {
    grounded = true;
    if (vy < 0.0f) vy = 0.0f;
  } else if (ground) {
    const f32 above = feet - *ground;
    const f32 snap = was_grounded_before && !rising ? 0.5f : !rising ? 0.15f : 0.0f;
    if (-(fall + 0.05f) <= above && above < snap) {
      grounded = true;
      feet = snap == 0.5f ? *ground : std::max(*ground, feet);
      if (vy < 0.0f) vy = 0.0f;
    }
  }

  // Ceiling.
  const f32 reach = height - 0.1f + std::max(vy, 0.0f) / 192.0f + 0.05f;
  if (const auto hit = sweep(graph, region, probe, {x, feet + 0.1f, z}, {0.0f, 1.0f, 0.0f}, reach)) {
    const f32 top = feet + 0.1f + hit->toi + 0.001f;
    if (feet + height > top) {
      feet = ground ? std::max(*ground, top - height) : top - height;
      if (vy > 0.0f) vy = 0.0f;
    }
  }

  s.position = WorldPos(x, feet, z);
  s.is_grounded = grounded;
  s.velocity = WorldVec(vx + cx, vy, vz + cz);
  s.wall_contact_normals = std::move(contacts);

  const auto now = std::chrono::steady_clock::now();
  const f64 ms = std::chrono::duration<f64, std::milli>(now - started).count();
  if (ms > 1.0) log_slow_resolve(ms, moved.vec(), now);
}

void log_slow_resolve(f64 ms, const glm::vec3& position, std::chrono::steady_clock::time_point now) {
  // Every movement tick of every player may be slow on a loaded machine, the server's and the
  // client's alike (a hosting client runs both): one line a second for the process.
  static std::mutex mutex;
  static log::LogGate gate;
  u32 held = 0;
  {
    const std::lock_guard lock(mutex);
    if (!gate.pass("SLOW_RESOLVE", now, held)) return;
  }
  VLOG_WARN("game::scene_util", "[SLOW_RESOLVE] resolve_player_collision={:.2f}ms pos=({:.2f},{:.2f},{:.2f}){}", ms,
            position.x, position.y, position.z, log::held_back_note(held));
}

}  // namespace varlen::game
