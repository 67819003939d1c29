#pragma once

// The ragdoll of a dead player: eleven rigid bodies posed from the character's skeleton at death,
// ten joints between them, and the bones hung under the bodies so that the skinned model follows
// the physics. It is launched by the killing hit, knocks against the world, comes to rest,
// freezes, sinks during its last second and is removed six seconds after it appeared.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"
#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
class Scene;
struct ContactPair;
}  // namespace torvu

namespace varlen::client {

namespace ragdoll {
struct Limb {
  torvu::Handle<torvu::Node> body;
  friend bool operator==(const Limb&, const Limb&) = default;
};
}  // namespace ragdoll

// The sound group of an impact: bodies 0 and 1 sound as the chest, body 2 as the head, the rest
// as limbs.
enum class ImpactBank : game::u8 { Chest, Head, Limb };
std::string_view impact_bank_name(ImpactBank bank);
ImpactBank impact_bank_of_body(game::usize body_index);

struct Ragdoll {
  std::vector<torvu::Handle<torvu::Node>> bodies;  // in body order, 11
  std::vector<torvu::Handle<torvu::Node>> joints;  // in joint order, 10
  std::vector<ragdoll::Limb> limbs;                // one per body
  std::vector<bool> impact_fired;                  // a body that sounded stays silent
  torvu::Handle<torvu::Node> character_root;
  torvu::Handle<torvu::Node> weapon;
  game::f32 age = 0.0f;
  glm::vec3 spawn_position{0.0f};
  game::f32 settle_timer = 0.0f;
  game::f32 global_impact_cooldown = 0.0f;
  game::f32 sink_applied = 0.0f;
  bool frozen = false;
};

namespace ragdoll {

using game::f32;
using NodeHandle = torvu::Handle<torvu::Node>;

// The sixteen skeleton bones a ragdoll binds, in table order.
inline constexpr std::array<std::string_view, 16> kBoneNames = {
    "DEF-hips",        "DEF-spine.001", "DEF-spine.003",   "DEF-head",      "DEF-upper_arm.L", "DEF-forearm.L",
    "DEF-hand.L",      "DEF-upper_arm.R", "DEF-forearm.R", "DEF-hand.R",    "DEF-thigh.L",     "DEF-shin.L",
    "DEF-foot.L",      "DEF-thigh.R",   "DEF-shin.R",      "DEF-foot.R"};
inline constexpr game::usize kBodyCount = 11;
inline constexpr game::usize kJointCount = 10;
// Ragdoll colliders belong to group 2 and meet everything but group 2: two ragdolls pass through
// each other.
inline constexpr game::u32 kRagdollMemberships = 0x0000'0002u;
inline constexpr game::u32 kRagdollFilter = 0xFFFF'FFFDu;
// Every second of a ragdoll's life: at rest this long it freezes, from the last second it sinks
// this far, at the end it is removed.
inline constexpr f32 kSettleSeconds = 1.0f;
inline constexpr f32 kSinkDepth = 0.6f;
inline constexpr f32 kLifetime = 6.0f;

// The launch the killing hit gives: the speed s, the velocity every body shares before its own
// spread, and the spin of all eleven bodies. Non-finite input launches nothing rather than
// reaching the physics engine: a speed of 0, a zero direction, a still victim.
struct Launch {
  f32 speed = 0.0f;
  glm::vec3 direction{0.0f};
  glm::vec3 base_velocity{0.0f};
  glm::vec3 spin{0.0f};
};
Launch launch_values(glm::vec3 hit_direction, f32 impulse, glm::vec3 victim_velocity);
// The linear velocity of body `index` under `launch`.
glm::vec3 body_velocity(const Launch& launch, game::usize index);

// The ragdoll built from the character under `character_root` (which it takes over: the root ends
// up under the pelvis body) at the pose of the last animated frame. A bone missing under the root
// stops the program.
Ragdoll spawn(torvu::Scene& scene, NodeHandle character_root, NodeHandle weapon, glm::vec3 spawn_position,
              glm::vec3 hit_direction, f32 impulse, glm::vec3 victim_velocity);
// Removes the joints, the bodies (with the bones and meshes under them), the weapon and the
// character root, each only if it is still in the graph.
void despawn(torvu::Scene& scene, const Ragdoll& ragdoll);

NodeHandle make_limb_body(torvu::Graph& graph, std::string_view name, glm::vec3 position, glm::quat rotation,
                          glm::vec3 linear_velocity, f32 length, f32 radius, f32 mass, glm::vec3 angular_velocity);
NodeHandle make_sphere_body(torvu::Graph& graph, glm::vec3 position, glm::quat rotation, glm::vec3 linear_velocity,
                            glm::vec3 angular_velocity);
// `limits`: none for three free axes, else the half-angles of the x, y and z ranges.
NodeHandle make_ball_joint_at(torvu::Graph& graph, std::string_view name, NodeHandle first, NodeHandle second,
                              std::optional<glm::vec3> limits, glm::vec3 position);
NodeHandle make_hinge_joint(torvu::Graph& graph, std::string_view name, NodeHandle first, NodeHandle second,
                            std::pair<f32, f32> range);
void bind_bone_to_body_with_offset(torvu::Graph& graph, NodeHandle bone, NodeHandle body, glm::vec3 offset);
// The distance between two nodes' global positions; a node not in the graph stops the program.
f32 span(const torvu::Graph& graph, NodeHandle a, NodeHandle b);

// One impact a ragdoll's frame chose to sound.
struct Impact {
  glm::vec3 position{0.0f};
  f32 gain = 0.0f;
  ImpactBank bank = ImpactBank::Chest;
};
// What one frame did to a ragdoll.
struct FrameResult {
  std::optional<Impact> impact;
  bool expired = false;
};
// A frame of `dt` seconds for every ragdoll in `ragdolls`, in order: ageing, fading and sinking,
// settling, and the impact scan over the contacts of the physics world's last step (one pass for
// all of them). One result per ragdoll.
void advance(torvu::Graph& graph, std::span<Ragdoll* const> ragdolls, f32 dt, std::vector<FrameResult>& results);
// The impact step alone, over the contact pairs `pairs` hands its visitor: each ragdoll that is
// neither frozen nor cooling down sounds its strongest new manifold of at least 1 (the first of
// equal ones), with its body's position.
using ContactPairs = torvu::FunctionRef<void(torvu::FunctionRef<void(const torvu::ContactPair&)>)>;
void choose_impacts(const torvu::Graph& graph, std::span<Ragdoll* const> ragdolls, std::vector<FrameResult>& results,
                    ContactPairs pairs);
// The gain of a contact manifold's strongest normal impulse: none below 1, else min(s / 8, 1).
std::optional<f32> impact_gain(f32 strength);

}  // namespace ragdoll

}  // namespace varlen::client
