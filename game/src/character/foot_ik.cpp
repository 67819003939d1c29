/*
 * Works out how a leg must turn to keep its foot on the ground. A foot's height gives a plant
 * weight, the weight takes and releases a world-space lock, and the knee is solved for the target
 * and turned into local rotations for thigh, shin and foot. The state kept between calls is in the
 * caller's FootPlant; the rest is pure calculation on the values passed in.
 */
#include "game/character/foot_ik.hpp"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace varlen::game::foot_ik {

namespace foot_ik_detail {

constexpr u32 kMaxExtractionIterations = 64;
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// An entry is finite unless its exponent bits are all set. The block's three columns are tested
// at once; each column's fourth lane is the matrix's last row, which the rotation does not read.
bool finite_block(__m128 c0, __m128 c1, __m128 c2) {
  const __m128i exponent = _mm_set1_epi32(0x7f800000);
  const auto not_finite = [&](__m128 c) {
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(c), exponent), exponent);
  };
  const __m128i bad = _mm_or_si128(_mm_or_si128(not_finite(c0), not_finite(c1)), not_finite(c2));
  return (_mm_movemask_ps(_mm_castsi128_ps(bad)) & 0x7) == 0;
}

// A bone's transform is almost always a rotation with at most a scale per axis: its columns,
// normalised, are that rotation, with no iteration. Shear or a mirror leaves it to the search.
// The three columns are worked side by side (lane c holds column c), each lane with the very
// operations, in the same order, that glm's length, division and dot take one column at a time.
std::optional<glm::quat> rigid_rotation(__m128 c0, __m128 c1, __m128 c2) {
  constexpr f32 kOrthogonal = 1e-5f;
  __m128 x = c0, y = c1, z = c2, w = _mm_set1_ps(1.0f);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  // A NaN length fails the comparison as a tiny one does; both leave the matrix to the search,
  // before the division.
  if ((_mm_movemask_ps(_mm_cmpgt_ps(length, _mm_set1_ps(1e-12f))) & 0x7) != 0x7) return std::nullopt;
  const __m128 rx = _mm_div_ps(x, length), ry = _mm_div_ps(y, length), rz = _mm_div_ps(z, length);
  // The dots of columns (0, 1), (0, 2) and (1, 2), in lanes 0, 1 and 2.
  const auto firsts = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 0)); };
  const auto seconds = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 2, 1)); };
  const __m128 dots = _mm_add_ps(_mm_add_ps(_mm_mul_ps(firsts(rx), seconds(rx)), _mm_mul_ps(firsts(ry), seconds(ry))),
                                 _mm_mul_ps(firsts(rz), seconds(rz)));
  const __m128 magnitude = _mm_and_ps(dots, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  if (_mm_movemask_ps(_mm_cmpgt_ps(magnitude, _mm_set1_ps(kOrthogonal))) & 0x7) return std::nullopt;
  alignas(16) f32 lanes[3][4];
  _mm_store_ps(lanes[0], rx);
  _mm_store_ps(lanes[1], ry);
  _mm_store_ps(lanes[2], rz);
  const glm::mat3 r(lanes[0][0], lanes[1][0], lanes[2][0], lanes[0][1], lanes[1][1], lanes[2][1], lanes[0][2],
                    lanes[1][2], lanes[2][2]);
  // The triple product is about 1 for a rotation and -1 for a mirror, which no quaternion can
  // express.
  if (glm::dot(glm::cross(r[0], r[1]), r[2]) <= 0.0f) return std::nullopt;
  return glm::normalize(glm::quat_cast(r));
}

// A vector too short to have a direction, or with a NaN length, gives the fallback.
glm::vec3 normalized_or(glm::vec3 v, glm::vec3 fallback) {
  const f32 length = glm::length(v);
  return length > 1e-5f ? v / length : fallback;
}

}  // namespace foot_ik_detail

using namespace foot_ik_detail;

// Does not clamp: x must lie in 0 to 1, which the callers see to. 0.25 gives 0.15625.
f32 smoothstep(f32 x) { return x * x * (3.0f - 2.0f * x); }

// Tries the cheap way first: identity for entries that are not finite, the normalised columns for
// a plain rotation with scale, and only then the iterative search for the rotation closest to the
// matrix.
glm::quat world_rot_from(const glm::mat4& matrix) {
  const __m128 c0 = _mm_loadu_ps(&matrix[0][0]), c1 = _mm_loadu_ps(&matrix[1][0]), c2 = _mm_loadu_ps(&matrix[2][0]);
  if (!finite_block(c0, c1, c2)) return kIdentity;
  if (auto rigid = rigid_rotation(c0, c1, c2)) return *rigid;
  const glm::mat3 a(matrix);
  glm::quat q = kIdentity;
  for (u32 i = 0; i < kMaxExtractionIterations; ++i) {
    const glm::mat3 r = glm::mat3_cast(q);
    const glm::vec3 torque = glm::cross(r[0], a[0]) + glm::cross(r[1], a[1]) + glm::cross(r[2], a[2]);
    const f32 align = std::fabs(glm::dot(r[0], a[0]) + glm::dot(r[1], a[1]) + glm::dot(r[2], a[2]));
    const glm::vec3 omega = torque * (1.0f / (align + 1e-9f));
    const f32 w = glm::length(omega);
    // Stops when the remaining turn is negligible or NaN, which also keeps the division by w below
    // away from zero.
    if (!(w >= 1e-9f)) break;
    q = glm::normalize(glm::angleAxis(w, omega / w) * q);
  }
  return glm::normalize(glm::quat_cast(glm::mat3_cast(q)));
}

// Normalising (1 + cos, cross product) halves the angle without trigonometry: at 90 degrees it is
// (1, axis), and w becomes 0.7071.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 down(0.0f, -1.0f, 0.0f);
  const glm::vec3 a = normalized_or(from, down);
  const glm::vec3 b = normalized_or(to, down);
  const f32 c = glm::dot(a, b);
  // Opposite directions have a vanishing cross product and so no axis to turn about; they give no
  // turn.
  if (c <= -1.0f + 1e-6f) return kIdentity;
  const glm::vec3 axis = glm::cross(a, b);
  const glm::quat q(1.0f + c, axis.x, axis.y, axis.z);
  return glm::normalize(q);
}

// Places the foot's height within the range it has recently covered: near the bottom the weight is
// 1, near the top 0, with a smooth ramp between.
f32 update_plant_weight(FootPlant& plant, f32 height, bool idle, f32 dt) {
  if (plant.initialized) {
    // Both ends move toward the middle, so old extremes fade. With a range of 0.2 and dt a quarter
    // of the decay time each end moves 0.025, leaving 0.15. The share is capped at 1, so a long dt
    // cannot make the ends cross.
    const f32 shrink = std::min(dt / kRangeDecayTime, 1.0f) * std::max(plant.max_y - plant.min_y, 0.0f) * 0.5f;
    plant.min_y += shrink;
    plant.max_y -= shrink;
    if (height < plant.min_y) plant.min_y = height;
    if (height > plant.max_y) plant.max_y = height;
  } else {
    plant.min_y = height;
    plant.max_y = height;
    plant.initialized = true;
  }
  const f32 range = plant.max_y - plant.min_y;
  // Too small a range tells nothing about a step, so standing still counts as planted and moving
  // as lifted. It also guards the division below.
  if (range < kMinimumRange) return idle ? 1.0f : 0.0f;
  const f32 n = std::clamp((height - plant.min_y) / range, 0.0f, 1.0f);
  if (n <= kPlantedBelow) return 1.0f;
  if (n >= kLiftedFrom) return 0.0f;
  return 1.0f - smoothstep((n - kPlantedBelow) / kRampWidth);
}

// Locking and releasing use two thresholds; a weight between them keeps the current state, so the
// lock does not flicker.
std::optional<glm::vec3> update_lock(FootPlant& plant, f32 weight, glm::vec3 foot, bool idle, f32 dt) {
  glm::vec3 target;
  if (!plant.world_lock) {
    if (weight < kLockAt) return std::nullopt;
    plant.world_lock = foot;
    target = foot;
  } else {
    if (weight <= kReleaseAt) {
      plant.world_lock.reset();
      return std::nullopt;
    }
    target = *plant.world_lock;
  }
  if (idle) {
    const glm::vec2 lag(foot.x - target.x, foot.z - target.z);
    const f32 d = glm::length(lag);
    if (d > kIdleSlack) {
      // Ends at the edge of the slack and never at the foot itself, so small sways leave the lock
      // alone. The speed limit makes a larger lag close gradually.
      f32 step = std::min(d - kIdleSlack, kIdleCatchUpSpeed * dt);
      if (std::isnan(d - kIdleSlack)) step = kIdleCatchUpSpeed * dt;
      target.x += lag.x / d * step;
      target.z += lag.y / d * step;
      target.y = foot.y;
      plant.world_lock = target;
    }
  }
  return target;
}

// Fades from 1 to 0 as the distance nears the leg's full length, so that a target almost out of
// reach does not pull the leg straight.
f32 reach_weight(f32 distance, f32 thigh_length, f32 shin_length) {
  const f32 x = std::clamp((distance / (thigh_length + shin_length) - kReachStart) / kReachWidth, 0.0f, 1.0f);
  return 1.0f - smoothstep(x);
}

// Applies the law of cosines to the triangle of hip, knee and target. With both segments 0.5 and a
// distance of 0.8 the cosine at the hip is 0.8, so the knee lies 0.4 along the line and 0.3 beside
// it.
std::optional<glm::vec3> solve_knee(glm::vec3 hip, glm::vec3 knee, glm::vec3 target, f32 l1, f32 l2) {
  const f32 lower = 1.001f * std::fabs(l1 - l2);
  const f32 upper = 0.999f * (l1 + l2);
  // Segment lengths of zero or not finite reach nowhere.
  if (!(lower <= upper) || !(l1 > 0.0f) || !(l2 > 0.0f)) return std::nullopt;
  const glm::vec3 to_target = target - hip;
  const f32 w = glm::length(to_target);
  const f32 d = std::clamp(w, lower, upper);
  const f32 a = std::acos(std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * d * l1), -1.0f, 1.0f));
  if (d <= kDegenerateDistance || !(w > kDegenerateDistance)) return std::nullopt;
  // The direction toward the target at unit length, also when the distance was clamped.
  const glm::vec3 dir = to_target / w;
  // The part of the present knee offset that is square to the line keeps the knee bending to its
  // own side. A straight leg has no such side and gives no solution.
  glm::vec3 bend = (knee - hip) - glm::dot(knee - hip, dir) * dir;
  const f32 bend_length = glm::length(bend);
  if (!(bend_length >= kDegenerateBend)) return std::nullopt;
  bend /= bend_length;
  return hip + l1 * (std::cos(a) * dir + std::sin(a) * bend);
}

glm::vec3 foot_up_target(glm::vec3 normal) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 n = normalized_or(normal, up);
  const f32 c = std::clamp(n.y, -1.0f, 1.0f);
  if (c >= kSlopeLimitCos) return n;
  const glm::quat r = shortest_arc(up, n);
  // Ground twice as steep as the limit gives a share of 0.5, so the foot tilts by exactly the
  // limit.
  const f32 share = std::min(kSlopeLimit / std::max(std::acos(c), 1e-5f), 1.0f);
  return glm::slerp(kIdentity, r, share) * up;
}

LegRotations leg_rotations(const LegPose& leg, glm::vec3 new_knee, glm::vec3 target, glm::vec3 normal,
                           f32 weight) {
  const glm::quat q1 = shortest_arc(leg.knee - leg.hip, new_knee - leg.hip);
  const glm::quat q2 = shortest_arc(leg.ankle - leg.knee, target - new_knee);
  const glm::quat qt = glm::slerp(kIdentity, q1, weight);
  const glm::quat qs = glm::slerp(kIdentity, q2, weight);
  const glm::quat rt = qt * leg.thigh_world;
  const glm::quat rs = qs * leg.shin_world;
  const glm::vec3 up_target = foot_up_target(normal);
  // The foot is carried along by the shin, so its up direction is taken after the shin's turn;
  // otherwise that turn would be corrected twice.
  const glm::vec3 up_now = qs * (leg.foot_world * leg.foot_local_up);
  const glm::quat qf = glm::slerp(kIdentity, shortest_arc(up_now, up_target), weight);
  const glm::quat rf = qf * qs * leg.foot_world;
  // Each rotation is expressed in its parent's new world rotation, so the three must be written
  // together. At weight 0 they equal the incoming pose.
  return LegRotations{glm::inverse(leg.parent_world) * rt, glm::inverse(rt) * rs, glm::inverse(rs) * rf};
}

}  // namespace varlen::game::foot_ik
