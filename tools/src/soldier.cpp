#include "varlen-tools/soldier.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "varlen-tools/det_math.hpp"
#include "varlen-tools/gltf_builder.hpp"

namespace varlen::tools {

namespace soldier_detail {

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr usize kBones = kSoldierBones.size();

enum Bone : int {
  kHips, kSpine, kSpine1, kSpine2, kSpine3, kNeck, kHead,
  kShoulderL, kUpperArmL, kForearmL, kHandL, kShoulderR, kUpperArmR, kForearmR, kHandR,
  kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
};

constexpr std::array<int, kBones> kParents = {-1, 0, 1, 2, 3, 4, 5, 4, 7, 8, 9, 4, 11, 12, 13, 0, 15, 16, 0, 18, 19};

// Joint positions of the bind pose (model space, metres): the head of each bone. A hit takes the
// zone of the nearest hit bone, so the upper chest and the neck are placed for the chest/head
// boundary, halfway between them (1.48 m), to lie above the shoulders (1.45 m) at the base of the
// neck: a shot into the top of the chest is a chest hit, not a head shot.
constexpr std::array<glm::vec3, kBones> kHeads = {{
    {0, 0.95f, 0},     {0, 1.02f, 0},      {0, 1.12f, 0},     {0, 1.24f, 0},    {0, 1.42f, 0},
    {0, 1.54f, 0},     {0, 1.58f, 0},      {0.03f, 1.45f, 0}, {0.18f, 1.45f, 0}, {0.47f, 1.45f, 0},
    {0.73f, 1.45f, 0}, {-0.03f, 1.45f, 0}, {-0.18f, 1.45f, 0}, {-0.47f, 1.45f, 0}, {-0.73f, 1.45f, 0},
    {0.10f, 0.92f, 0}, {0.10f, 0.50f, 0},  {0.10f, 0.09f, 0}, {-0.10f, 0.92f, 0}, {-0.10f, 0.50f, 0},
    {-0.10f, 0.09f, 0},
}};
constexpr glm::vec3 kHeadTop{0, 1.82f, 0};
constexpr f32 kHandLength = 0.09f;
constexpr glm::vec3 kToeOffset{0, -0.07f, 0.17f};  // from the ankle

// A rotation whose +Y is `y` and whose +Z is as near `z_hint` as it can be.
glm::quat frame(glm::vec3 y, glm::vec3 z_hint) {
  y = glm::normalize(y);
  glm::vec3 z = z_hint - y * glm::dot(z_hint, y);
  if (glm::dot(z, z) < 1e-8f) {
    const glm::vec3 other = std::abs(y.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    z = other - y * glm::dot(other, y);
  }
  z = glm::normalize(z);
  const glm::vec3 x = glm::cross(y, z);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat about(glm::vec3 axis, f32 angle) { return det::axis_angle(axis, angle); }
const glm::vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// The bind pose's world rotation of each bone.
std::array<glm::quat, kBones> rest_world() {
  std::array<glm::quat, kBones> out;
  for (int b : {kHips, kSpine, kSpine1, kSpine2, kSpine3, kNeck, kHead}) out[b] = glm::quat(1, 0, 0, 0);
  for (int b : {kShoulderL, kUpperArmL, kForearmL, kHandL}) out[b] = frame(kX, kZ);
  for (int b : {kShoulderR, kUpperArmR, kForearmR, kHandR}) out[b] = frame(-kX, kZ);
  for (int b : {kThighL, kShinL, kThighR, kShinR}) out[b] = frame(-kY, kZ);
  out[kFootL] = out[kFootR] = frame(kToeOffset, kY);
  return out;
}

const std::array<glm::quat, kBones>& kRestWorld() {
  static const std::array<glm::quat, kBones> rest = rest_world();
  return rest;
}

std::array<glm::vec3, kBones> local_offsets() {
  std::array<glm::vec3, kBones> out;
  const auto& rest = kRestWorld();
  for (usize b = 0; b < kBones; ++b) {
    const int p = kParents[b];
    out[b] = p < 0 ? kHeads[b] : glm::inverse(rest[p]) * (kHeads[b] - kHeads[p]);
  }
  return out;
}

const std::array<glm::vec3, kBones>& kOffsets() {
  static const std::array<glm::vec3, kBones> offsets = local_offsets();
  return offsets;
}

// ---- Poses ----------------------------------------------------------------------------------------

// What a pose asks of the body; the limbs reach their targets by two-bone solutions.
struct Body {
  glm::vec3 hips{0, 0.93f, 0};
  bool hips_from_feet = true;  // lower the hips until both legs reach their feet
  f32 hips_max = 0.93f;
  glm::quat hips_rotation{1, 0, 0, 0};
  f32 lean = 0.0f;        // forward bend of the lower spine (spine, spine.001), radians
  f32 chest_bend = 0.0f;  // forward bend of spine.002 and spine.003
  f32 twist = 0.0f;       // turn of the chest about +Y, radians, spread over the spine
  f32 head_pitch = 0.0f;  // further forward bend of neck and head
  glm::vec3 foot[2] = {{0.12f, 0.09f, 0.02f}, {-0.12f, 0.09f, 0.02f}};  // ankles, left then right
  f32 foot_pitch[2] = {0.0f, 0.0f};                                    // toes down, radians
  glm::vec3 knee_pole[2] = {kZ, kZ};
  // Hands: the wrist, the hand's +Y (toward the fingers) and its +Z, in the chest's frame
  // relative to the chest (spine.003's head) when `hands_on_chest`, else in model space.
  bool hands_on_chest = false;
  glm::vec3 wrist[2] = {{0.24f, 0.86f, 0.02f}, {-0.24f, 0.86f, 0.02f}};
  glm::vec3 hand_y[2] = {-kY, -kY};
  glm::vec3 hand_z[2] = {kZ, kZ};
  glm::vec3 elbow_pole[2] = {{0.4f, -0.2f, -1}, {-0.4f, -0.2f, -1}};
};

// The joint `mid` of a two-bone chain from `root` toward `target`, bending toward `pole`.
glm::vec3 two_bone(glm::vec3 root, glm::vec3 target, f32 l1, f32 l2, glm::vec3 pole) {
  glm::vec3 to = target - root;
  f32 d = glm::length(to);
  const glm::vec3 u = d > 1e-6f ? to / d : glm::vec3(0, -1, 0);
  d = std::clamp(d, std::abs(l1 - l2) * 1.001f + 1e-4f, (l1 + l2) * 0.999f);
  const f32 cos_a = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
  glm::vec3 v = pole - u * glm::dot(pole, u);
  if (glm::dot(v, v) < 1e-10f) v = glm::vec3(0, 0, 1) - u * u.z;
  v = glm::normalize(v);
  return root + l1 * (cos_a * u + std::sqrt(1 - cos_a * cos_a) * v);
}

// Turns a body into the bones' world rotations and the hips' position.
struct WorldPose {
  std::array<glm::quat, kBones> rotation;
  std::array<glm::vec3, kBones> position;  // bone heads
};

WorldPose solve(Body body) {
  const auto& offsets = kOffsets();
  const auto& rest = kRestWorld();
  WorldPose w;
  auto place = [&](int b) { w.position[b] = w.position[kParents[b]] + w.rotation[kParents[b]] * offsets[b]; };
  auto length = [&](int a, int b) { return glm::distance(kHeads[a], kHeads[b]); };

  // Hips low enough that both legs reach their feet (with a little bend left).
  const f32 reach = (length(kThighL, kShinL) + length(kShinL, kFootL)) * 0.97f;
  if (body.hips_from_feet) {
    f32 y = body.hips_max;
    for (int side = 0; side < 2; ++side) {
      const glm::vec3 hip = body.hips_rotation * offsets[side == 0 ? kThighL : kThighR];
      const glm::vec3 foot = body.foot[side];
      const glm::vec2 flat(foot.x - (body.hips.x + hip.x), foot.z - (body.hips.z + hip.z));
      const f32 span = std::sqrt(std::max(reach * reach - glm::dot(flat, flat), 0.01f));
      y = std::min(y, foot.y + span - hip.y);
    }
    body.hips.y = y;
  }
  w.rotation[kHips] = body.hips_rotation;
  w.position[kHips] = body.hips;

  const f32 lower[] = {0.45f, 0.55f}, upper[] = {0.5f, 0.5f}, turn[] = {0.15f, 0.25f, 0.3f, 0.3f};
  const int spine[] = {kSpine, kSpine1, kSpine2, kSpine3};
  for (int i = 0; i < 4; ++i) {
    const f32 bend = i < 2 ? body.lean * lower[i] : body.chest_bend * upper[i - 2];
    w.rotation[spine[i]] = w.rotation[kParents[spine[i]]] * about(kX, bend) * about(kY, body.twist * turn[i]);
    place(spine[i]);
  }
  // Neck and head keep the eyes up: they take back the spine's bend, then the head's own pitch.
  const f32 level = -(body.lean + body.chest_bend) + body.head_pitch;
  w.rotation[kNeck] = w.rotation[kSpine3] * about(kX, level * 0.4f) * about(kY, -body.twist * 0.3f);
  place(kNeck);
  w.rotation[kHead] = w.rotation[kNeck] * about(kX, level * 0.6f) * about(kY, -body.twist * 0.2f);
  place(kHead);

  // Arms.
  const int shoulder[] = {kShoulderL, kShoulderR}, upper_arm[] = {kUpperArmL, kUpperArmR},
            forearm[] = {kForearmL, kForearmR}, hand[] = {kHandL, kHandR};
  for (int side = 0; side < 2; ++side) {
    const int s = shoulder[side], ua = upper_arm[side], fa = forearm[side], h = hand[side];
    w.rotation[s] = w.rotation[kSpine3] * (glm::inverse(rest[kSpine3]) * rest[s]);
    place(s);
    place(ua);
    glm::vec3 wrist = body.wrist[side], hy = body.hand_y[side], hz = body.hand_z[side];
    if (body.hands_on_chest) {
      const glm::quat chest = w.rotation[kSpine3];
      wrist = w.position[kSpine3] + chest * wrist;
      hy = chest * hy;
      hz = chest * hz;
    }
    const glm::vec3 elbow =
        two_bone(w.position[ua], wrist, length(ua, fa), length(fa, h), body.elbow_pole[side]);
    const glm::vec3 ua_z = w.rotation[kSpine3] * kZ;
    w.rotation[ua] = frame(elbow - w.position[ua], ua_z);
    place(fa);
    w.rotation[fa] = frame(wrist - w.position[fa], ua_z);
    place(h);
    w.rotation[h] = frame(hy, hz);
  }

  // Legs.
  const int thigh[] = {kThighL, kThighR}, shin[] = {kShinL, kShinR}, foot[] = {kFootL, kFootR};
  const glm::vec3 forward = body.hips_rotation * kZ;
  for (int side = 0; side < 2; ++side) {
    const int t = thigh[side], sh = shin[side], f = foot[side];
    place(t);
    const glm::vec3 ankle = body.foot[side];
    const glm::vec3 knee =
        two_bone(w.position[t], ankle, length(t, sh), length(sh, f), body.knee_pole[side]);
    w.rotation[t] = frame(knee - w.position[t], forward);
    place(sh);
    w.rotation[sh] = frame(ankle - w.position[sh], forward);
    place(f);
    const glm::vec3 flat = glm::normalize(glm::vec3(forward.x, 0, forward.z));
    const glm::quat pitch = about(glm::normalize(glm::cross(kY, flat)), body.foot_pitch[side]);
    w.rotation[f] = pitch * frame(flat * kToeOffset.z + kY * kToeOffset.y, kY);
  }
  return w;
}

SoldierPose to_local(const WorldPose& w) {
  SoldierPose out;
  for (usize b = 0; b < kBones; ++b) {
    const int p = kParents[b];
    out.local_rotations[b] = glm::normalize(p < 0 ? w.rotation[b] : glm::inverse(w.rotation[p]) * w.rotation[b]);
  }
  out.hips_position = w.position[kHips];
  return out;
}

f32 smooth(f32 x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}
// 0 → 1 over [a, b], then back to 0 over [c, d].
f32 bump(f32 t, f32 a, f32 b, f32 c, f32 d) { return smooth((t - a) / (b - a)) * (1 - smooth((t - c) / (d - c))); }

glm::vec3 lerp(glm::vec3 a, glm::vec3 b, f32 t) { return a + (b - a) * t; }

// ---- Locomotion --------------------------------------------------------------------------------------

struct Gait {
  f32 stride;     // half the foot's travel relative to the hips
  f32 lift;       // swing height
  f32 hips_max;   // hips height at the highest
  f32 lean;       // forward bend
  f32 arm_swing;  // hands' travel
  bool crouched;
};

constexpr Gait kWalk{0.30f, 0.09f, 0.93f, 0.04f, 0.14f, false};
constexpr Gait kJog{0.36f, 0.16f, 0.92f, 0.14f, 0.22f, false};
constexpr Gait kSprint{0.44f, 0.24f, 0.9f, 0.32f, 0.3f, false};
constexpr Gait kCrouch{0.24f, 0.08f, 0.64f, 0.35f, 0.08f, true};

// Directions of the eight stride loops in the body's frame (+Z ahead, -X to the right),
// numbered clockwise from straight ahead as the rig's blend numbers them.
glm::vec3 direction(int sector) {
  const f32 a = static_cast<f32>(sector) * kPi / 4;
  return {-det::sinf(a), 0.0f, det::cosf(a)};
}

Body standing() {
  Body b;
  b.hips_max = 0.93f;
  return b;
}

Body crouching() {
  Body b;
  b.hips_max = 0.64f;
  b.lean = 0.35f;
  b.foot[0] = {0.15f, 0.09f, 0.08f};
  b.foot[1] = {-0.15f, 0.09f, -0.06f};
  b.wrist[0] = {0.22f, 0.72f, 0.22f};
  b.wrist[1] = {-0.22f, 0.72f, 0.22f};
  return b;
}

// One stride cycle at phase p (0..1): the left foot touches down in front at 0, the right at 0.5.
Body stride(const Gait& g, glm::vec3 m, f32 p) {
  Body b = g.crouched ? crouching() : standing();
  b.hips_max = g.hips_max;
  // Lean into the travel: forward for forward moves, a little back for backward ones.
  b.lean = (g.crouched ? 0.35f : 0.0f) + g.lean * std::max(m.z, 0.0f) - 0.05f * std::max(-m.z, 0.0f);
  // Side steps are shorter and wider apart, so that the feet do not cross.
  const f32 sideways = std::abs(m.x);
  for (int side = 0; side < 2; ++side) {
    const f32 q = p + (side == 0 ? 0.0f : 0.5f);
    const f32 s = g.stride * (1.0f - 0.5f * sideways) * det::cosf(2 * kPi * q);
    const f32 lift = g.lift * std::max(0.0f, -det::sinf(2 * kPi * q));
    const f32 apart = 0.12f + 0.08f * sideways;
    const glm::vec3 base{side == 0 ? apart : -apart, 0.09f, 0.02f};
    b.foot[side] = base + m * s + glm::vec3(0, lift, 0);
    b.foot_pitch[side] = 0.5f * lift / std::max(g.lift, 1e-3f) * (m.z >= 0 ? 1.0f : -0.4f);
    // Arms swing against the legs.
    const f32 swing = -g.arm_swing * det::cosf(2 * kPi * q);
    if (!g.crouched) b.wrist[side] = glm::vec3(side == 0 ? 0.24f : -0.24f, 0.86f, 0.02f) + m * swing;
  }
  b.twist = 0.12f * det::sinf(2 * kPi * p) * m.z;
  b.hips_rotation = about(kY, -0.08f * det::sinf(2 * kPi * p) * m.z);
  return b;
}

// ---- Upper body --------------------------------------------------------------------------------------

// The pistol held in both hands, aimed `elevation` radians above level.
Body aiming(f32 elevation, f32 breath) {
  Body b = standing();
  b.hands_on_chest = false;
  b.chest_bend = -0.25f * elevation;
  b.head_pitch = -0.55f * elevation;
  // Relative to the chest point, whatever the chest bend: the arms carry the rest of the pitch.
  const WorldPose chest = solve(b);
  const glm::vec3 centre = chest.position[kSpine3] + glm::vec3(0, 0.06f, 0);
  const glm::vec3 aim{0, det::sinf(elevation), det::cosf(elevation)};
  const glm::vec3 up{0, det::cosf(elevation), -det::sinf(elevation)};
  b.wrist[1] = centre + glm::vec3(-0.06f, 0.0f, 0.0f) + aim * 0.42f - up * (0.04f + breath);
  b.wrist[0] = centre + glm::vec3(0.02f, 0.0f, 0.0f) + aim * 0.37f - up * (0.08f + breath);
  // The right hand tilted up by the grip's 0.18 rad, so that the weapon's barrel follows the aim.
  const f32 grip = elevation + 0.18f;
  b.hand_y[1] = {0, det::sinf(grip), det::cosf(grip)};
  b.hand_z[1] = {0, det::cosf(grip), -det::sinf(grip)};
  b.hand_y[0] = aim;
  b.hand_z[0] = glm::vec3(-0.7f, 0, 0) + up * 0.7f;
  b.elbow_pole[0] = {0.6f, -1, 0};
  b.elbow_pole[1] = {-0.6f, -1, 0};
  return b;
}

Body knife_ready(f32 breath) {
  Body b = standing();
  b.wrist[1] = {-0.2f, 1.05f + breath, 0.3f};
  b.hand_y[1] = glm::normalize(glm::vec3(0, 0.5f, 0.87f));
  b.hand_z[1] = glm::normalize(glm::vec3(0, 0.87f, -0.5f));
  b.wrist[0] = {0.2f, 1.1f + breath, 0.2f};
  b.hand_y[0] = glm::normalize(glm::vec3(0, 0.3f, 1));
  b.elbow_pole[1] = {-0.7f, -1, -0.3f};
  return b;
}

// ---- The clips ------------------------------------------------------------------------------------

using PoseFunction = Body (*)(f32 t, f32 duration);

struct ClipSpec {
  SoldierClip clip;
  PoseFunction pose;
};

Body idle(f32 t, f32 d) {
  Body b = standing();
  const f32 breath = 0.5f + 0.5f * det::sinf(2 * kPi * t / d);
  b.chest_bend = -0.02f * breath;
  b.wrist[0].x += 0.01f * breath;
  b.wrist[1].x -= 0.01f * breath;
  return b;
}

Body crouch_idle(f32 t, f32 d) {
  Body b = crouching();
  b.chest_bend = -0.02f * (0.5f + 0.5f * det::sinf(2 * kPi * t / d));
  return b;
}

template <int Sector>
Body jog(f32 t, f32 d) { return stride(kJog, direction(Sector), t / d); }
template <int Sector>
Body crouch_walk(f32 t, f32 d) { return stride(kCrouch, direction(Sector), t / d); }
Body walk(f32 t, f32 d) { return stride(kWalk, direction(0), t / d); }
Body sprint(f32 t, f32 d) { return stride(kSprint, direction(0), t / d); }

Body jump_start(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = standing();
  const f32 squat = bump(u, 0.0f, 0.45f, 0.55f, 1.0f);
  b.hips_from_feet = false;
  b.hips.y = 0.93f - 0.16f * squat + 0.06f * smooth((u - 0.6f) / 0.4f);
  b.lean = 0.25f * squat;
  for (int side = 0; side < 2; ++side) {
    b.foot[side].y += 0.04f * smooth((u - 0.7f) / 0.3f);
    b.foot_pitch[side] = 0.6f * smooth((u - 0.55f) / 0.45f);
    b.wrist[side] = lerp(b.wrist[side], {side == 0 ? 0.3f : -0.3f, 1.2f, 0.15f}, smooth((u - 0.5f) / 0.5f));
  }
  return b;
}

Body jump_loop(f32 t, f32 d) {
  Body b = standing();
  const f32 wave = det::sinf(2 * kPi * t / d);
  b.hips_from_feet = false;
  b.hips.y = 0.97f;
  b.lean = 0.1f;
  b.foot[0] = {0.12f, 0.36f + 0.02f * wave, 0.12f};
  b.foot[1] = {-0.12f, 0.32f - 0.02f * wave, 0.06f};
  b.foot_pitch[0] = b.foot_pitch[1] = 0.4f;
  b.wrist[0] = {0.32f, 1.2f + 0.02f * wave, 0.12f};
  b.wrist[1] = {-0.32f, 1.2f - 0.02f * wave, 0.12f};
  return b;
}

Body jump_land(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = standing();
  const f32 impact = bump(u, 0.0f, 0.3f, 0.35f, 1.0f);
  b.hips_from_feet = false;
  b.hips.y = 0.93f - 0.2f * impact;
  b.lean = 0.3f * impact;
  for (int side = 0; side < 2; ++side) b.foot[side].z += 0.04f;
  return b;
}

Body death(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = standing();
  const f32 buckle = smooth(u / 0.35f), fall = smooth((u - 0.3f) / 0.7f);
  b.hips_from_feet = false;
  b.hips = {0, 0.93f - 0.35f * buckle - 0.45f * fall, -0.35f * fall};
  b.hips_rotation = about(kX, -1.35f * fall);
  b.lean = 0.3f * buckle * (1 - fall);
  b.head_pitch = -0.4f * fall;
  b.foot[0] = {0.14f, 0.09f, 0.1f + 0.45f * fall};
  b.foot[1] = {-0.12f, 0.09f, 0.05f + 0.5f * fall};
  b.wrist[0] = lerp(b.wrist[0], {0.6f, 0.35f, -0.3f}, fall);
  b.wrist[1] = lerp(b.wrist[1], {-0.55f, 0.4f, -0.25f}, fall);
  return b;
}

Body kneeling(f32 t, f32 d) {
  Body b = standing();
  const f32 work = det::sinf(2 * kPi * t / d * 2);
  b.hips_from_feet = false;
  b.hips = {0, 0.54f, -0.05f};
  b.lean = 0.45f;
  b.chest_bend = 0.2f;
  b.foot[0] = {0.13f, 0.09f, 0.34f};
  b.foot[1] = {-0.12f, 0.09f, -0.42f};
  b.knee_pole[1] = {0, -1, 0.5f};
  b.foot_pitch[1] = 1.1f;
  b.wrist[0] = {0.12f, 0.45f + 0.03f * work, 0.5f};
  b.wrist[1] = {-0.1f, 0.45f - 0.03f * work, 0.52f};
  b.hand_y[0] = b.hand_y[1] = glm::normalize(glm::vec3(0, -0.7f, 1));
  return b;
}

Body pistol_idle(f32 t, f32 d) { return aiming(0.0f, 0.006f * det::sinf(2 * kPi * t / d)); }
Body pistol_aim_up(f32 t, f32 d) { return aiming(1.5f, 0.004f * det::sinf(2 * kPi * t / d)); }
Body pistol_aim_down(f32 t, f32 d) { return aiming(-1.5f, 0.004f * det::sinf(2 * kPi * t / d)); }
Body sword_idle(f32 t, f32 d) { return knife_ready(0.01f * det::sinf(2 * kPi * t / d)); }

Body pistol_reload(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = aiming(0.0f, 0.0f);
  const Body aim = b;
  const f32 lowered = bump(u, 0.0f, 0.15f, 0.85f, 1.0f);
  b.wrist[1] = lerp(aim.wrist[1], {-0.12f, 1.2f, 0.3f}, lowered);
  b.hand_y[1] = glm::normalize(lerp(aim.hand_y[1], glm::vec3(0.3f, 0.2f, 1.0f), lowered));
  b.hand_z[1] = glm::normalize(lerp(aim.hand_z[1], glm::vec3(-0.6f, 0.8f, 0.0f), lowered));
  // The left hand fetches a magazine from the belt and pushes it in under the pistol.
  const f32 to_belt = bump(u, 0.1f, 0.3f, 0.45f, 0.65f);
  const f32 to_gun = bump(u, 0.5f, 0.7f, 0.8f, 0.95f);
  glm::vec3 left = lerp(aim.wrist[0], {0.15f, 0.95f, 0.08f}, to_belt);
  left = lerp(left, b.wrist[1] + glm::vec3(0.03f, -0.1f, 0.06f), to_gun);
  b.wrist[0] = left;
  b.hand_y[0] = glm::normalize(lerp(aim.hand_y[0], glm::vec3(0, 1, 0.2f), std::max(to_belt, to_gun)));
  b.head_pitch = 0.3f * lowered;
  return b;
}

Body pistol_shoot(f32 t, f32 d) {
  const f32 kick = bump(t / d, 0.0f, 0.15f, 0.2f, 1.0f);
  Body b = aiming(0.0f, 0.0f);
  for (int side = 0; side < 2; ++side) b.wrist[side] += glm::vec3(0, 0.035f, -0.045f) * kick;
  const f32 grip = 0.18f + 0.2f * kick;
  b.hand_y[1] = {0, det::sinf(grip), det::cosf(grip)};
  b.hand_z[1] = {0, det::cosf(grip), -det::sinf(grip)};
  return b;
}

Body punch_cross(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = standing();
  const glm::vec3 guard{-0.15f, 1.35f, 0.2f}, back{-0.24f, 1.42f, -0.05f}, out{-0.04f, 1.45f, 0.56f};
  const f32 draw = bump(u, 0.0f, 0.25f, 0.25f, 0.5f), hit = bump(u, 0.25f, 0.5f, 0.6f, 1.0f);
  b.wrist[1] = lerp(lerp(guard, back, draw), out, hit);
  b.hand_y[1] = glm::normalize(lerp(glm::vec3(0, 0.3f, 1), glm::vec3(0, 0, 1), hit));
  b.hand_z[1] = kY;
  b.wrist[0] = {0.13f, 1.38f, 0.2f};
  b.hand_y[0] = glm::normalize(glm::vec3(0, 0.4f, 1));
  b.twist = 0.35f * hit - 0.15f * draw;
  b.elbow_pole[1] = {-1, -0.5f, -0.3f};
  return b;
}

Body sword_attack(f32 t, f32 d) {
  const f32 u = t / d;
  Body b = knife_ready(0.0f);
  const f32 wind = bump(u, 0.0f, 0.3f, 0.3f, 0.5f), slash = bump(u, 0.3f, 0.5f, 0.65f, 1.0f);
  const glm::vec3 ready = b.wrist[1];
  b.wrist[1] = lerp(lerp(ready, {-0.36f, 1.5f, 0.12f}, wind), {0.16f, 1.05f, 0.5f}, slash);
  b.hand_y[1] = glm::normalize(lerp(lerp(b.hand_y[1], glm::vec3(-0.3f, 0.9f, 0.4f), wind),
                                    glm::vec3(0.6f, -0.3f, 0.8f), slash));
  b.twist = -0.3f * wind + 0.35f * slash;
  return b;
}

Body hit_chest(f32 t, f32 d) {
  const f32 jolt = bump(t / d, 0.0f, 0.2f, 0.3f, 1.0f);
  Body b = aiming(0.0f, 0.0f);
  b.chest_bend = -0.3f * jolt;
  b.head_pitch = -0.25f * jolt;
  for (int side = 0; side < 2; ++side) b.wrist[side] += glm::vec3(0, 0.06f, -0.12f) * jolt;
  return b;
}

const std::vector<ClipSpec>& clip_specs() {
  static const std::vector<ClipSpec> specs = {
      {{"Idle_Loop", 2.0f, true}, idle},
      {{"Jog_Fwd_Loop", 0.75f, true}, jog<0>},
      {{"Jog_Fwd_R_Loop", 0.75f, true}, jog<1>},
      {{"Jog_Right_Loop", 0.75f, true}, jog<2>},
      {{"Jog_Bwd_R_Loop", 0.75f, true}, jog<3>},
      {{"Jog_Bwd_Loop", 0.75f, true}, jog<4>},
      {{"Jog_Bwd_L_Loop", 0.75f, true}, jog<5>},
      {{"Jog_Left_Loop", 0.75f, true}, jog<6>},
      {{"Jog_Fwd_L_Loop", 0.75f, true}, jog<7>},
      {{"Walk_Loop", 1.1f, true}, walk},
      {{"Sprint_Loop", 0.6f, true}, sprint},
      {{"Crouch_Idle_Loop", 2.0f, true}, crouch_idle},
      {{"Crouch_Fwd_Loop", 1.2f, true}, crouch_walk<0>},
      {{"Crouch_Fwd_R_Loop", 1.2f, true}, crouch_walk<1>},
      {{"Crouch_Right_Loop", 1.2f, true}, crouch_walk<2>},
      {{"Crouch_Bwd_R_Loop", 1.2f, true}, crouch_walk<3>},
      {{"Crouch_Bwd_Loop", 1.2f, true}, crouch_walk<4>},
      {{"Crouch_Bwd_L_Loop", 1.2f, true}, crouch_walk<5>},
      {{"Crouch_Left_Loop", 1.2f, true}, crouch_walk<6>},
      {{"Crouch_Fwd_L_Loop", 1.2f, true}, crouch_walk<7>},
      {{"Jump_Start", 0.3f, false}, jump_start},
      {{"Jump_Loop", 0.6f, true}, jump_loop},
      {{"Jump_Land", 0.35f, false}, jump_land},
      {{"Death01", 1.2f, false}, death},
      {{"Fixing_Kneeling", 2.0f, true}, kneeling},
      {{"Pistol_Idle_Loop", 2.0f, true}, pistol_idle},
      {{"Pistol_Aim_Up", 1.0f, true}, pistol_aim_up},
      {{"Pistol_Aim_Down", 1.0f, true}, pistol_aim_down},
      {{"Sword_Idle", 2.0f, true}, sword_idle},
      {{"Pistol_Reload", 1.6f, false}, pistol_reload},
      {{"Pistol_Shoot", 0.2f, false}, pistol_shoot},
      {{"Punch_Cross", 0.6f, false}, punch_cross},
      {{"Sword_Attack_Standing", 0.5f, false}, sword_attack},
      {{"Hit_Chest", 0.4f, false}, hit_chest},
  };
  return specs;
}

const ClipSpec* find_clip(std::string_view name) {
  for (const ClipSpec& c : clip_specs())
    if (c.clip.name == name) return &c;
  return nullptr;
}

// ---- The mesh ----------------------------------------------------------------------------------------

struct Influence {
  int bone;
  f32 weight;
};

struct MeshPart {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> tex;
  std::vector<std::array<u16, 4>> joints;
  std::vector<glm::vec4> weights;
  std::vector<u32> indices;

  void vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv, std::initializer_list<Influence> influences) {
    std::array<u16, 4> j{0, 0, 0, 0};
    glm::vec4 w(0.0f);
    int k = 0;
    f32 total = 0.0f;
    for (const Influence& i : influences) {
      if (i.weight <= 0.0f || k == 4) continue;
      j[k] = static_cast<u16>(i.bone);
      w[k] = i.weight;
      total += i.weight;
      ++k;
    }
    positions.push_back(p);
    normals.push_back(glm::normalize(n));
    tex.push_back(uv);
    joints.push_back(j);
    weights.push_back(w / total);
  }
};

// A tube of elliptical rings around the axis from `a` to `b`; `x` and `z` span the rings.
// Radii (along x, along z) vary linearly from `r0` to `r1`; `weights(t)` binds each ring.
template <class Weights>
void add_tube(MeshPart& part, glm::vec3 a, glm::vec3 b, glm::vec3 x, glm::vec3 z, glm::vec2 r0, glm::vec2 r1,
              int sides, int rings, Weights weights, bool caps = true) {
  const u32 first = static_cast<u32>(part.positions.size());
  const glm::vec3 axis = glm::normalize(b - a);
  for (int ring = 0; ring <= rings; ++ring) {
    const f32 t = static_cast<f32>(ring) / rings;
    const glm::vec3 c = lerp(a, b, t);
    const glm::vec2 r = r0 + (r1 - r0) * t;
    for (int s = 0; s <= sides; ++s) {
      const f32 angle = 2 * kPi * static_cast<f32>(s) / sides;
      const f32 cs = det::cosf(angle), sn = det::sinf(angle);
      const glm::vec3 p = c + x * (r.x * cs) + z * (r.y * sn);
      const glm::vec3 n = x * (cs / r.x) + z * (sn / r.y);
      weights(t, [&](std::initializer_list<Influence> in) {
        part.vertex(p, n, {static_cast<f32>(s) / sides, t}, in);
      });
    }
  }
  // x × z points along the axis or against it; wind the quads outward either way.
  const bool flip = glm::dot(glm::cross(x, z), axis) < 0.0f;
  const u32 row = static_cast<u32>(sides + 1);
  for (int ring = 0; ring < rings; ++ring)
    for (int s = 0; s < sides; ++s) {
      const u32 i0 = first + ring * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      if (!flip) {
        part.indices.insert(part.indices.end(), {i0, i1, i2, i1, i3, i2});
      } else {
        part.indices.insert(part.indices.end(), {i0, i2, i1, i1, i2, i3});
      }
    }
  if (!caps) return;
  for (int end = 0; end < 2; ++end) {
    const f32 t = static_cast<f32>(end);
    const glm::vec3 c = end == 0 ? a : b;
    const glm::vec2 r = end == 0 ? r0 : r1;
    const glm::vec3 n = end == 0 ? -axis : axis;
    const u32 centre = static_cast<u32>(part.positions.size());
    weights(t, [&](std::initializer_list<Influence> in) { part.vertex(c, n, {0.5f, t}, in); });
    for (int s = 0; s < sides; ++s) {
      const f32 angle = 2 * kPi * static_cast<f32>(s) / sides;
      const glm::vec3 p = c + x * (r.x * det::cosf(angle)) + z * (r.y * det::sinf(angle));
      weights(t, [&](std::initializer_list<Influence> in) { part.vertex(p, n, {0.5f, t}, in); });
    }
    const bool outward_ccw = (end == 1) != flip;
    for (int s = 0; s < sides; ++s) {
      const u32 p0 = centre + 1 + s, p1 = centre + 1 + (s + 1) % sides;
      if (outward_ccw) {
        part.indices.insert(part.indices.end(), {centre, p0, p1});
      } else {
        part.indices.insert(part.indices.end(), {centre, p1, p0});
      }
    }
  }
}

// An ellipsoid of radii `r`, centred at `c`, from latitude `from` (radians below the equator,
// up to pi/2) to the top; bound by `weights` of its height fraction.
template <class Weights>
void add_ellipsoid(MeshPart& part, glm::vec3 c, glm::vec3 r, f32 from, int sides, int rings, Weights weights) {
  const u32 first = static_cast<u32>(part.positions.size());
  for (int ring = 0; ring <= rings; ++ring) {
    const f32 lat = -from + (kPi / 2 + from) * static_cast<f32>(ring) / rings;
    for (int s = 0; s <= sides; ++s) {
      const f32 lon = 2 * kPi * static_cast<f32>(s) / sides;
      const glm::vec3 unit{det::cosf(lat) * det::cosf(lon), det::sinf(lat), det::cosf(lat) * det::sinf(lon)};
      const f32 t = static_cast<f32>(ring) / rings;
      weights(t, [&](std::initializer_list<Influence> in) {
        part.vertex(c + unit * r, unit / r, {static_cast<f32>(s) / sides, t}, in);
      });
    }
  }
  const u32 row = static_cast<u32>(sides + 1);
  for (int ring = 0; ring < rings; ++ring)
    for (int s = 0; s < sides; ++s) {
      const u32 i0 = first + ring * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      part.indices.insert(part.indices.end(), {i0, i2, i1, i1, i2, i3});
    }
}

using Emit = std::function<void(std::initializer_list<Influence>)>;

// Binds a limb segment to its bone, blending half into the parent at the start and half into
// the child at the end, so that joints bend smoothly.
auto limb_weights(int bone, int parent, int child) {
  return [=](f32 t, const auto& emit) {
    const f32 to_parent = parent >= 0 ? 0.5f * (1 - smooth(t / 0.2f)) : 0.0f;
    const f32 to_child = child >= 0 ? 0.5f * smooth((t - 0.8f) / 0.2f) : 0.0f;
    emit({{bone, 1.0f - to_parent - to_child}, {parent, to_parent}, {child, to_child}});
  };
}

auto rigid(int bone) {
  return [=](f32, const auto& emit) { emit({{bone, 1.0f}}); };
}

// The torso between heights `low` and `high`, bound along the spine by height.
auto torso_weights(f32 low, f32 high) {
  return [=](f32 t, const auto& emit) {
    const f32 y = low + (high - low) * t;
    const int chain[] = {kHips, kSpine, kSpine1, kSpine2, kSpine3, kNeck};
    for (int i = 0; i + 1 < 6; ++i) {
      const f32 y0 = kHeads[chain[i]].y, y1 = kHeads[chain[i + 1]].y;
      if (y < y1 || i == 4) {
        const f32 f = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
        emit({{chain[i], 1 - f}, {chain[i + 1], f}});
        return;
      }
    }
  };
}

struct SoldierMesh {
  MeshPart uniform, skin, boots, gear;
};

// The segment counts of the tubes and ellipsoids: the full body's, the far body's few, or the
// fewest of the body drawn a few pixels tall.
struct Detail {
  enum Level : u8 { Full, Far, Tiny } level = Full;
  int operator()(int full, int few, int fewest) const { return level == Full ? full : level == Far ? few : fewest; }
};

SoldierMesh build_mesh(Detail n) {
  SoldierMesh m;
  // The far body leaves out the caps of the parts whose ends lie inside the next part; the
  // tiniest also the torso's every other ring, the caps of the hands and boots, the helmet and
  // the backpack.
  const bool inner_caps = n.level == Detail::Full;
  const bool tiny = n.level == Detail::Tiny;
  // Torso: stacked elliptical rings from the pelvis to the base of the neck.
  struct Ring {
    f32 y, rx, rz;
  };
  const Ring torso[] = {{0.84f, 0.15f, 0.11f}, {0.92f, 0.165f, 0.115f}, {1.0f, 0.16f, 0.11f},
                        {1.08f, 0.15f, 0.105f}, {1.18f, 0.155f, 0.11f}, {1.28f, 0.175f, 0.12f},
                        {1.38f, 0.19f, 0.125f}, {1.45f, 0.185f, 0.12f}, {1.5f, 0.09f, 0.075f}};
  const usize step = tiny ? 2 : 1;
  for (usize i = 0; i + 1 < std::size(torso); i += step) {
    const Ring& a = torso[i];
    const Ring& b = torso[i + step];
    add_tube(m.uniform, {0, a.y, 0}, {0, b.y, 0}, kX, kZ, {a.rx, a.rz}, {b.rx, b.rz}, n(16, 6, 4), n(2, 1, 1),
             [&](f32 t, const auto& emit) { torso_weights(a.y, b.y)(t, emit); },
             i == 0 || i + step + 1 == std::size(torso));
  }
  // Neck and head.
  add_tube(m.skin, {0, 1.47f, 0}, {0, 1.62f, 0}, kX, kZ, {0.055f, 0.05f}, {0.052f, 0.048f}, n(12, 5, 3), n(3, 1, 1),
           limb_weights(kNeck, kSpine3, kHead), inner_caps);
  add_ellipsoid(m.skin, {0, 1.69f, 0.015f}, {0.095f, 0.12f, 0.11f}, kPi / 2, n(16, 6, 4), n(12, 3, 2),
                [](f32, const auto& emit) { emit({{kHead, 1.0f}}); });
  // Helmet and backpack.
  if (!tiny) {
    add_ellipsoid(m.gear, {0, 1.72f, 0.01f}, {0.108f, 0.1f, 0.125f}, 0.15f, n(16, 6, 0), n(6, 2, 0), rigid(kHead));
    add_tube(m.gear, {0, 1.1f, -0.16f}, {0, 1.42f, -0.16f}, kX, kZ, {0.14f, 0.05f}, {0.13f, 0.05f}, n(12, 4, 0),
             n(4, 1, 0), [](f32 t, const auto& emit) { emit({{kSpine2, 1 - t}, {kSpine3, t}}); });
  }

  // Arms: shoulder pads, upper arms, forearms, hands. In the bind pose the bones lie along ±X.
  for (int side = 0; side < 2; ++side) {
    const f32 s = side == 0 ? 1.0f : -1.0f;
    const int shoulder = side == 0 ? kShoulderL : kShoulderR, ua = side == 0 ? kUpperArmL : kUpperArmR,
              fa = side == 0 ? kForearmL : kForearmR, hand = side == 0 ? kHandL : kHandR;
    const glm::vec3 along = kX * s;
    add_tube(m.uniform, kHeads[shoulder], kHeads[ua] + along * 0.03f, kY, kZ, {0.07f, 0.07f}, {0.065f, 0.065f},
             n(10, 5, 3), n(2, 1, 1), limb_weights(shoulder, kSpine3, ua), inner_caps);
    add_tube(m.uniform, kHeads[ua] - along * 0.02f, kHeads[fa] + along * 0.02f, kY, kZ, {0.056f, 0.056f},
             {0.046f, 0.046f}, n(12, 5, 3), n(7, 1, 1), limb_weights(ua, shoulder, fa), inner_caps);
    add_tube(m.uniform, kHeads[fa] - along * 0.02f, kHeads[hand] + along * 0.01f, kY, kZ, {0.046f, 0.046f},
             {0.036f, 0.036f}, n(12, 5, 3), n(7, 1, 1), limb_weights(fa, ua, hand), inner_caps);
    add_tube(m.skin, kHeads[hand], kHeads[hand] + along * kHandLength, kY, kZ, {0.02f, 0.042f}, {0.016f, 0.04f},
             n(8, 4, 3), n(3, 1, 1), limb_weights(hand, fa, -1), !tiny);
  }
  // Legs: thighs, shins, boots.
  for (int side = 0; side < 2; ++side) {
    const int thigh = side == 0 ? kThighL : kThighR, shin = side == 0 ? kShinL : kShinR,
              foot = side == 0 ? kFootL : kFootR;
    add_tube(m.uniform, kHeads[thigh] + kY * 0.03f, kHeads[shin] - kY * 0.02f, kX, kZ, {0.085f, 0.085f},
             {0.06f, 0.06f}, n(12, 5, 4), n(7, 1, 1), limb_weights(thigh, kHips, shin), inner_caps);
    add_tube(m.uniform, kHeads[shin] + kY * 0.02f, kHeads[foot] + kY * 0.02f, kX, kZ, {0.058f, 0.058f},
             {0.045f, 0.045f}, n(12, 5, 3), n(7, 1, 1), limb_weights(shin, thigh, foot), inner_caps);
    const glm::vec3 ankle = kHeads[foot];
    const glm::vec3 dir = glm::normalize(glm::vec3(0, 0, 1));
    add_tube(m.boots, ankle + glm::vec3(0, -0.04f, -0.07f), ankle + glm::vec3(0, -0.05f, 0.17f), kX, kY,
             {0.048f, 0.045f}, {0.042f, 0.03f}, n(10, 5, 3), n(4, 1, 1), limb_weights(foot, shin, -1), !tiny);
    (void)dir;
  }
  return m;
}

// ---- The document ----------------------------------------------------------------------------------

constexpr f32 kFramesPerSecond = 24.0f;

}  // namespace soldier_detail

using namespace soldier_detail;

const std::vector<SoldierClip>& soldier_clips() {
  static const std::vector<SoldierClip> clips = [] {
    std::vector<SoldierClip> out;
    for (const ClipSpec& c : clip_specs()) out.push_back(c.clip);
    return out;
  }();
  return clips;
}

const std::array<glm::vec3, kSoldierBones.size()>& soldier_bone_offsets() { return kOffsets(); }
const std::array<int, kSoldierBones.size()>& soldier_bone_parents() { return kParents; }

SoldierPose soldier_bind_pose() {
  WorldPose w;
  w.rotation = kRestWorld();
  w.position = kHeads;
  return to_local(w);
}

SoldierPose soldier_pose(std::string_view clip, f32 time) {
  const ClipSpec* spec = find_clip(clip);
  if (spec == nullptr) return soldier_bind_pose();
  const f32 d = spec->clip.duration;
  f32 t = spec->clip.loops ? std::fmod(time, d) : std::clamp(time, 0.0f, d);
  if (t < 0.0f) t += d;
  return to_local(solve(spec->pose(t, d)));
}

namespace soldier_detail {

// The armature with its bones in table order, and the skin over them.
GltfDocument skeleton_document() {
  GltfDocument doc;
  doc.scene_name = "Soldier";
  const SoldierPose bind = soldier_bind_pose();
  const auto& offsets = kOffsets();
  doc.nodes.push_back({.name = "Armature", .children = {1}});
  for (usize b = 0; b < kBones; ++b) {
    GltfNode node;
    node.name = std::string(kSoldierBones[b]);
    node.translation = offsets[b];
    node.rotation = bind.local_rotations[b];
    doc.nodes.push_back(std::move(node));
  }
  for (usize b = 0; b < kBones; ++b)
    if (kParents[b] >= 0) doc.nodes[static_cast<usize>(kParents[b]) + 1].children.push_back(b + 1);

  // The skin: inverse bind matrices of the bones' rest transforms (the armature is at the origin).
  GltfSkin skin{"Soldier_Skin", {}, {}, 0};
  const auto& rest = kRestWorld();
  for (usize b = 0; b < kBones; ++b) {
    skin.joints.push_back(b + 1);
    glm::mat4 world = glm::translate(glm::mat4(1.0f), kHeads[b]) * glm::mat4_cast(rest[b]);
    skin.inverse_bind_matrices.push_back(glm::inverse(world));
  }
  doc.skins.push_back(std::move(skin));
  return doc;
}

GltfPrimitive primitive_of(const MeshPart& part, usize material) {
  GltfPrimitive primitive;
  primitive.positions = part.positions;
  primitive.normals = part.normals;
  primitive.tex0 = part.tex;
  primitive.joints = part.joints;
  primitive.weights = part.weights;
  primitive.indices = part.indices;
  primitive.material = material;
  return primitive;
}

// The skinned mesh node after the armature, a root beside it.
void add_body(GltfDocument& doc, GltfMesh body) {
  doc.meshes.push_back(std::move(body));
  doc.nodes.push_back({.name = doc.meshes.back().name, .mesh = doc.meshes.size() - 1, .skin = 0});
  doc.roots = {0, doc.nodes.size() - 1};
}

}  // namespace soldier_detail

std::expected<std::vector<u8>, std::string> build_soldier_glb() {
  // Nodes: the armature, its bones in table order, then the body mesh.
  GltfDocument doc = skeleton_document();
  const SoldierMesh mesh = build_mesh(Detail{});
  struct Named {
    const MeshPart* part;
    std::string_view material;
    glm::vec4 color;
  };
  const Named parts[] = {{&mesh.uniform, "Soldier_Uniform", {0.28f, 0.31f, 0.22f, 1}},
                         {&mesh.skin, "Soldier_Skin", {0.78f, 0.6f, 0.48f, 1}},
                         {&mesh.boots, "Soldier_Boots", {0.09f, 0.08f, 0.07f, 1}},
                         {&mesh.gear, "Soldier_Gear", {0.22f, 0.22f, 0.19f, 1}}};
  GltfMesh body{"Soldier_Body", {}};
  for (const Named& p : parts) {
    doc.materials.push_back({.name = std::string(p.material), .base_color = p.color, .metallic = 0.0f,
                             .roughness = 0.85f});
    body.primitives.push_back(primitive_of(*p.part, doc.materials.size() - 1));
  }
  add_body(doc, std::move(body));

  // Clips: every bone's rotation and the hips' position, keyed at a fixed rate.
  for (const ClipSpec& spec : clip_specs()) {
    const f32 d = spec.clip.duration;
    const usize frames = static_cast<usize>(std::ceil(d * kFramesPerSecond));
    std::vector<f32> times;
    std::vector<SoldierPose> poses;
    for (usize k = 0; k <= frames; ++k) {
      const f32 t = k == frames ? d : d * static_cast<f32>(k) / static_cast<f32>(frames);
      times.push_back(t);
      // A loop's last key repeats its first exactly.
      poses.push_back(soldier_pose(spec.clip.name, spec.clip.loops && k == frames ? 0.0f : t));
    }
    GltfAnimation clip{std::string(spec.clip.name), {}};
    for (usize b = 0; b < kBones; ++b) {
      GltfChannel channel{b + 1, GltfChannel::Path::Rotation, times, {}};
      glm::quat previous(1, 0, 0, 0);
      for (usize k = 0; k < poses.size(); ++k) {
        glm::quat q = poses[k].local_rotations[b];
        // Keep neighbouring keys in one hemisphere, so that the interpolation takes the short way.
        if (k > 0 && glm::dot(q, previous) < 0.0f) q = -q;
        previous = q;
        channel.values.emplace_back(q.x, q.y, q.z, q.w);
      }
      clip.channels.push_back(std::move(channel));
    }
    GltfChannel hips{1, GltfChannel::Path::Translation, times, {}};
    for (const SoldierPose& pose : poses) hips.values.emplace_back(pose.hips_position, 0.0f);
    clip.channels.push_back(std::move(hips));
    doc.animations.push_back(std::move(clip));
  }
  return to_glb(doc);
}

namespace soldier_detail {

// A coarse body of `level` in one primitive of one material named `name`, over the armature.
std::expected<std::vector<u8>, std::string> coarse_body_glb(Detail::Level level, std::string_view name) {
  GltfDocument doc = skeleton_document();
  const SoldierMesh mesh = build_mesh(Detail{.level = level});
  MeshPart whole;
  for (const MeshPart* part : {&mesh.uniform, &mesh.skin, &mesh.boots, &mesh.gear}) {
    const u32 first = static_cast<u32>(whole.positions.size());
    whole.positions.insert(whole.positions.end(), part->positions.begin(), part->positions.end());
    whole.normals.insert(whole.normals.end(), part->normals.begin(), part->normals.end());
    whole.tex.insert(whole.tex.end(), part->tex.begin(), part->tex.end());
    whole.joints.insert(whole.joints.end(), part->joints.begin(), part->joints.end());
    whole.weights.insert(whole.weights.end(), part->weights.begin(), part->weights.end());
    for (const u32 i : part->indices) whole.indices.push_back(first + i);
  }
  doc.materials.push_back({.name = std::string(name), .base_color = {0.28f, 0.31f, 0.22f, 1}, .metallic = 0.0f,
                           .roughness = 0.85f});
  GltfMesh body{std::string(name) + "_Body", {}};
  body.primitives.push_back(primitive_of(whole, 0));
  add_body(doc, std::move(body));
  return to_glb(doc);
}

}  // namespace soldier_detail

std::expected<std::vector<u8>, std::string> build_soldier_far_glb() {
  return coarse_body_glb(Detail::Far, "Soldier_Far");
}

std::expected<std::vector<u8>, std::string> build_soldier_tiny_glb() {
  return coarse_body_glb(Detail::Tiny, "Soldier_Tiny");
}

}  // namespace varlen::tools
