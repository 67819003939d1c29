/*
 * Turns a posed character into a physics ragdoll and runs it until it expires. spawn creates one
 * rigid body per limb at the current bone poses, hangs the bones under the bodies, joins the
 * bodies, and finally puts the character root under the pelvis. advance then ages a set of
 * ragdolls, freezes those that have come to rest, sinks them in their last second and picks
 * contacts to report as impacts. It flags expiry in its results and leaves the removal to despawn.
 * Body order is shared by several tables and by the bodies vector.
 */
#include "client/fx/ragdoll.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "game/character/bones.hpp"
#include "game/character/foot_ik.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

namespace ragdolls_cpp {

using game::f32;
using game::usize;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr f32 kMaxLaunchSpeed = 30.0f;
// Reached at a launch speed of 25, since the spin is 1 + 0.2 times the speed.
constexpr f32 kMaxSpin = 6.0f;
constexpr f32 kHeadRadius = 0.11f;
constexpr f32 kHeadMass = 10.3698f;
// Keeps a capsule's inner segment above zero length when the limb is shorter than its two round
// ends.
constexpr f32 kMinCapsuleSegment = 0.01f;
constexpr f32 kSettleLinear = 0.4f;
constexpr f32 kSettleAngular = 0.7f;
constexpr f32 kImpactCooldown = 0.04f;
constexpr f32 kElbowKneeBend = 2.6703539f;  // 153°

// Positions in kBoneNames, which spawn uses to fill its bone array, so both must keep the same
// order.
enum Bone : usize {
  kHips,
  kSpine001,
  kSpine003,
  kHead,
  kUpperArmL,
  kForearmL,
  kHandL,
  kUpperArmR,
  kForearmR,
  kHandR,
  kThighL,
  kShinL,
  kFootL,
  kThighR,
  kShinR,
  kFootR,
};

// One capsule body: its name, the bone that poses it, the bone its length reaches, the radius,
// the shortest length, the mass and the launch spread.
struct LimbRow {
  std::string_view name;
  Bone bone;
  Bone reach;
  f32 radius;
  f32 min_length;
  f32 mass;
};

// Body order; the head (2) is a ball of its own.
constexpr std::array<LimbRow, ragdoll::kBodyCount> kLimbRows = {{
    {"RagdollPelvis", kHips, kSpine001, 0.14f, 0.15f, 18.6606f},
    {"RagdollChest", kSpine001, kSpine003, 0.14f, 0.2f, 23.3856f},
    {"RagdollHead", kHead, kHead, kHeadRadius, 0.0f, kHeadMass},
    {"RagdollUpperArmL", kUpperArmL, kForearmL, 0.06f, 0.12f, 1.93725f},
    {"RagdollForearmL", kForearmL, kHandL, 0.06f, 0.12f, 1.0836f},
    {"RagdollUpperArmR", kUpperArmR, kForearmR, 0.06f, 0.12f, 1.93725f},
    {"RagdollForearmR", kForearmR, kHandR, 0.06f, 0.12f, 1.0836f},
    {"RagdollThighL", kThighL, kShinL, 0.09f, 0.12f, 7.00875f},
    {"RagdollShinL", kShinL, kFootL, 0.09f, 0.12f, 3.1815f},
    {"RagdollThighR", kThighR, kShinR, 0.09f, 0.12f, 7.00875f},
    {"RagdollShinR", kShinR, kFootR, 0.09f, 0.12f, 3.1815f},
}};

// Per body: the spread of the launch (× 0.08 s) and the extra vertical speed.
struct Spread {
  glm::vec3 direction;
  f32 up;
};
// Rows follow the Body order. Left and right limbs have opposite x values, so they part on launch.
constexpr std::array<Spread, ragdoll::kBodyCount> kSpreads = {{
    {{0.0f, 0.0f, 0.0f}, -1.5f},
    {{0.05f, 0.05f, -0.05f}, -0.75f},
    {{0.0f, 0.1f, 0.0f}, 0.0f},
    {{0.3f, 0.1f, -0.1f}, 0.0f},
    {{0.3f, 0.1f, -0.1f}, 0.0f},
    {{-0.3f, 0.1f, -0.1f}, 0.0f},
    {{-0.3f, 0.1f, -0.1f}, 0.0f},
    {{0.1f, -0.05f, -0.05f}, -1.5f},
    {{0.1f, -0.05f, -0.05f}, -1.5f},
    {{-0.1f, -0.05f, -0.05f}, -1.5f},
    {{-0.1f, -0.05f, -0.05f}, -1.5f},
}};

// Must match the rows of kLimbRows and kSpreads and the order in which spawn adds bodies.
// impact_bank_of_body also relies on the first three places.
enum Body : usize {
  kPelvisBody,
  kChestBody,
  kHeadBody,
  kUpperArmLBody,
  kForearmLBody,
  kUpperArmRBody,
  kForearmRBody,
  kThighLBody,
  kShinLBody,
  kThighRBody,
  kShinRBody,
};

// The joint sits at the origin of the first body, except for the neck. That is why the forearm,
// not the upper arm, comes first at the elbow.
struct JointRow {
  std::string_view name;
  Body first;
  Body second;
  bool hinge;
  glm::vec3 limits;  // ball: half-angles; hinge: (low, high, unused)
};
// Elbows bend through positive angles and knees through negative ones, with the straight limb at
// 0.
constexpr std::array<JointRow, ragdoll::kJointCount> kJointRows = {{
    {"RagdollChestPelvis", kChestBody, kPelvisBody, false, {0.7f, 0.7f, 0.5f}},
    {"RagdollHeadChest", kHeadBody, kChestBody, false, {1.0f, 1.0f, 0.7f}},
    {"RagdollShoulderL", kUpperArmLBody, kChestBody, false, {2.3f, 2.0f, 2.0f}},
    {"RagdollElbowL", kForearmLBody, kUpperArmLBody, true, {0.0f, kElbowKneeBend, 0.0f}},
    {"RagdollShoulderR", kUpperArmRBody, kChestBody, false, {2.3f, 2.0f, 2.0f}},
    {"RagdollElbowR", kForearmRBody, kUpperArmRBody, true, {0.0f, kElbowKneeBend, 0.0f}},
    {"RagdollHipL", kThighLBody, kPelvisBody, false, {2.0f, 1.0f, 1.0f}},
    {"RagdollKneeL", kShinLBody, kThighLBody, true, {-kElbowKneeBend, 0.0f, 0.0f}},
    {"RagdollHipR", kThighRBody, kPelvisBody, false, {2.0f, 1.0f, 1.0f}},
    {"RagdollKneeR", kShinRBody, kThighRBody, true, {-kElbowKneeBend, 0.0f, 0.0f}},
}};

bool finite3(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// For nodes the ragdoll cannot do without: a dead handle panics with its role and handle instead
// of being read.
const torvu::Node& live_node(const torvu::Graph& graph, NodeHandle handle, std::string_view what) {
  auto node = graph.try_get_node(handle);
  if (!node) torvu::panic(fmt::format("ragdoll: {} {} is not in the scene", what, handle));
  return **node;
}

glm::vec3 global_position(const torvu::Graph& graph, NodeHandle handle) {
  return glm::vec3(live_node(graph, handle, "node").base().global_transform()[3]);
}

glm::quat global_rotation(const torvu::Graph& graph, NodeHandle handle) {
  return game::foot_ik::world_rot_from(live_node(graph, handle, "node").base().global_transform());
}

// The product of the local scales from the node up through its ancestors.
glm::vec3 accumulated_scale(const torvu::Graph& graph, NodeHandle handle) {
  glm::vec3 scale(1.0f);
  // The climb ends at the first handle that names no node. The step limit stops it even if the
  // parent links form a loop.
  for (usize steps = 0; steps <= static_cast<usize>(graph.pool().record_count()); ++steps) {
    auto node = graph.try_get_node(handle);
    if (!node) break;
    scale *= (**node).base().local_transform().scale().get();
    handle = (**node).base().parent();
  }
  return scale;
}

// Recomputes global transforms from the graph root. Needed after nodes are added or moved and
// before their world poses are read.
void refresh(torvu::Graph& graph) { graph.update_hierarchical_data_for_descendants(graph.root()); }

torvu::InteractionGroups ragdoll_groups() {
  return torvu::InteractionGroups{torvu::BitMask{ragdoll::kRagdollMemberships},
                                  torvu::BitMask{ragdoll::kRagdollFilter}};
}

// The pose is given in world terms and written as a local transform, so the body must stay under a
// parent without a transform of its own.
NodeHandle make_body(torvu::Graph& graph, std::string_view name, glm::vec3 position, glm::quat rotation,
                     glm::vec3 linear_velocity, glm::vec3 angular_velocity, f32 mass, bool ccd) {
  torvu::TransformBuilder transform;
  transform.with_local_position(position).with_local_rotation(rotation);
  return torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()))
      .with_body_type(torvu::RigidBodyType::Dynamic)
      .with_mass(mass)
      .with_lin_vel(linear_velocity)
      .with_ang_vel(angular_velocity)
      .with_lin_damping(0.8f)
      .with_ang_damping(1.8f)
      .with_gravity_scale(1.0f)
      .with_ccd_enabled(ccd)
      .with_can_sleep(true)
      .with_sleeping(false)
      .with_dominance(0)
      .build(graph);
}

// The collider gets no density; the mass is set on the body by make_body. The collision groups
// limit what it meets, while the solver groups are left open.
void attach_collider(torvu::Graph& graph, NodeHandle body, std::string_view name, torvu::ColliderShape shape,
                     f32 restitution) {
  const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name(name))
                                  .with_shape(std::move(shape))
                                  .with_friction(0.5f)
                                  .with_restitution(restitution)
                                  .with_density(std::nullopt)
                                  .with_sensor(false)
                                  .with_collision_groups(ragdoll_groups())
                                  .with_solver_groups(torvu::InteractionGroups::all())
                                  .build(graph);
  (void)graph.link_nodes(collider, body);
}

// Reads the first body's global rotation, so the graph must be refreshed after the bodies are
// built. Contacts between the joined pair are off because their shapes overlap around the joint
// and would push each other apart.
NodeHandle add_joint(torvu::Graph& graph, std::string_view name, NodeHandle first, NodeHandle second,
                     torvu::JointParams params, glm::vec3 position) {
  torvu::TransformBuilder transform;
  transform.with_local_position(position).with_local_rotation(global_rotation(graph, first));
  torvu::JointBuilder builder(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()));
  builder.with_params(std::move(params))
      .with_body1(first)
      .with_body2(second)
      .with_contacts_enabled(false)
      .with_auto_rebind(false);
  return std::move(builder).build(graph);
}

// A quaternion and its negative describe the same rotation.
bool same_rotation(glm::quat a, glm::quat b) { return a == b || a == -b; }

// Skips empty handles and nodes already gone, for instance those removed together with a parent.
void remove_if_live(torvu::Graph& graph, NodeHandle handle) {
  if (handle.is_some() && graph.try_get_node(handle)) graph.remove_node(handle);
}

}  // namespace ragdolls_cpp

using namespace ragdolls_cpp;

std::string_view impact_bank_name(ImpactBank bank) {
  switch (bank) {
    case ImpactBank::Chest: return "Chest";
    case ImpactBank::Head: return "Head";
    case ImpactBank::Limb: return "Limb";
  }
  return "Limb";
}

ImpactBank impact_bank_of_body(usize body_index) {
  // Pelvis and chest share a bank, the head has its own, and from the upper arms on it is a limb.
  return body_index < 2 ? ImpactBank::Chest : body_index == 2 ? ImpactBank::Head : ImpactBank::Limb;
}

namespace ragdoll {

Launch launch_values(glm::vec3 hit_direction, f32 impulse, glm::vec3 victim_velocity) {
  // Speed ends up between 0 and 30, with negative impulses giving 0. The direction is used at the
  // length it comes with, so a unit vector is expected.
  Launch launch;
  // A hostile or broken impulse must not hand Bullet a NaN or a speed of 1e30.
  launch.speed = std::isfinite(impulse) ? std::clamp(impulse, 0.0f, kMaxLaunchSpeed) : 0.0f;
  launch.direction = finite3(hit_direction) ? hit_direction : glm::vec3(0.0f);
  const glm::vec3 velocity = finite3(victim_velocity) ? victim_velocity : glm::vec3(0.0f);
  launch.base_velocity = velocity + launch.speed * launch.direction;
  const glm::vec3 d = launch.direction;
  const f32 k = std::min(1.0f + 0.2f * launch.speed, kMaxSpin);
  // The squared length of (-d.z, 0.3, d.x). The 0.09 keeps it above zero even for a zero
  // direction, so the division below is defined.
  const f32 root = d.x * d.x + 0.09f + d.z * d.z;
  // The axis is scaled to unit length, so the spin rate is k. With direction +X and speed 10, k is
  // 3 and the spin is about (0, 0.86, 2.87).
  launch.spin = root > 0.0001f ? k * glm::vec3(-d.z, 0.3f, d.x) / std::sqrt(root) : glm::vec3(0.0f, 3.0f, 0.0f);
  return launch;
}

glm::vec3 body_velocity(const Launch& launch, usize index) {
  const Spread& spread = kSpreads[std::min(index, kSpreads.size() - 1)];
  // At speed 10 the left upper arm gains (0.24, 0.08, -0.08) over the shared velocity; the pelvis
  // gains none from the spread but is slowed by 1.5 upwards.
  return launch.base_velocity + 0.08f * launch.speed * spread.direction + glm::vec3(0.0f, spread.up, 0.0f);
}

// The body's origin is the start of the bone and the capsule runs along its local +Y. With length
// 0.3 and radius 0.06 the segment is 0.18. A pelvis of length 0.15 and radius 0.14 would give a
// negative segment and takes the minimum of 0.01.
NodeHandle make_limb_body(torvu::Graph& graph, std::string_view name, glm::vec3 position, glm::quat rotation,
                          glm::vec3 linear_velocity, f32 length, f32 radius, f32 mass, glm::vec3 angular_velocity) {
  const NodeHandle body = make_body(graph, name, position, rotation, linear_velocity, angular_velocity, mass, true);
  // With its round ends the capsule reaches from −radius to length − radius along the bone.
  const f32 segment = std::max(length - 2.0f * radius, kMinCapsuleSegment);
  attach_collider(graph, body, "LimbCollider",
                  torvu::ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, segment, 0.0f), radius), 0.02f);
  return body;
}

// Here position is the centre of the ball, not the origin of the head bone; spawn makes up the
// difference.
NodeHandle make_sphere_body(torvu::Graph& graph, glm::vec3 position, glm::quat rotation, glm::vec3 linear_velocity,
                            glm::vec3 angular_velocity) {
  const NodeHandle body =
      make_body(graph, "RagdollHead", position, rotation, linear_velocity, angular_velocity, kHeadMass, false);
  attach_collider(graph, body, "HeadCollider", torvu::ColliderShape::ball(kHeadRadius), 0.05f);
  return body;
}

// The limits are half-angles, applied equally to both sides of each axis. Without limits the joint
// keeps the defaults of BallJoint.
NodeHandle make_ball_joint_at(torvu::Graph& graph, std::string_view name, NodeHandle first, NodeHandle second,
                              std::optional<glm::vec3> limits, glm::vec3 position) {
  torvu::BallJoint ball;
  if (limits) {
    ball.x_limits_enabled = ball.y_limits_enabled = ball.z_limits_enabled = true;
    ball.x_limits_angles = {-limits->x, limits->x};
    ball.y_limits_angles = {-limits->y, limits->y};
    ball.z_limits_angles = {-limits->z, limits->z};
  }
  return add_joint(graph, name, first, second, torvu::JointParams(ball), position);
}

NodeHandle make_hinge_joint(torvu::Graph& graph, std::string_view name, NodeHandle first, NodeHandle second,
                            std::pair<f32, f32> range) {
  torvu::RevoluteJoint hinge;
  hinge.limits_enabled = true;
  hinge.limits = {range.first, range.second};
  // The hinge sits at the first body's origin, which for a forearm or shin is the elbow or knee.
  return add_joint(graph, name, first, second, torvu::JointParams(hinge), global_position(graph, first));
}

// Moves the bone under the body so that physics poses it from now on. Its old local pose was
// relative to its former parent and must go: the body was created with the bone's world rotation,
// so identity keeps the orientation and offset alone sets the position.
void bind_bone_to_body_with_offset(torvu::Graph& graph, NodeHandle bone, NodeHandle body, glm::vec3 offset) {
  (void)graph.link_nodes(bone, body);
  auto node = graph.try_get_node_mut(bone);
  if (!node) return;
  torvu::Transform& transform = (**node).base_mut().local_transform_mut();
  if (transform.position().get() != offset) transform.set_position(offset);
  if (!same_rotation(transform.rotation().get(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
    transform.set_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (transform.scale().get() != glm::vec3(1.0f)) transform.set_scale(glm::vec3(1.0f));
}

f32 span(const torvu::Graph& graph, NodeHandle a, NodeHandle b) {
  return glm::distance(global_position(graph, a), global_position(graph, b));
}

Ragdoll spawn(torvu::Scene& scene, NodeHandle character_root, NodeHandle weapon, glm::vec3 spawn_position,
              glm::vec3 hit_direction, f32 impulse, glm::vec3 victim_velocity) {
  torvu::Graph& graph = scene.graph;
  // The bone poses read below are global transforms, which must be current after the last
  // animation change.
  refresh(graph);
  std::array<NodeHandle, kBoneNames.size()> bones;
  // Finds the whole set of bones before a body is made, so a missing one panics with the character
  // still unchanged.
  for (usize i = 0; i < kBoneNames.size(); ++i) {
    const auto found = game::find_bone(graph, character_root, kBoneNames[i]);
    if (!found)
      torvu::panic(fmt::format(
          "ragdoll::spawn: bone \"{}\" not found under character root — soldier.glb bone naming changed?",
          kBoneNames[i]));
    bones[i] = *found;
  }

  const Launch launch = launch_values(hit_direction, impulse, victim_velocity);
  Ragdoll ragdoll;
  ragdoll.bodies.reserve(kBodyCount);
  const auto limb = [&](usize index) {
    const LimbRow& row = kLimbRows[index];
    const NodeHandle bone = bones[row.bone];
    // Measured between the two bones in world space, so the body fits the character's pose and
    // scale. The minimum covers bones that lie too close together.
    const f32 length = std::max(span(graph, bone, bones[row.reach]), row.min_length);
    const NodeHandle body = make_limb_body(graph, row.name, global_position(graph, bone), global_rotation(graph, bone),
                                           body_velocity(launch, index), length, row.radius, row.mass, launch.spin);
    bind_bone_to_body_with_offset(graph, bone, body, glm::vec3(0.0f));
    ragdoll.bodies.push_back(body);
  };
  limb(kPelvisBody);
  limb(kChestBody);
  {
    const NodeHandle head = bones[kHead];
    const glm::quat rotation = global_rotation(graph, head);
    // The ball is centred one radius along the bone's local +Y, so the bone origin lies on its
    // surface. Binding with the opposite offset puts the bone back where it was.
    const glm::vec3 centre = global_position(graph, head) + rotation * glm::vec3(0.0f, kHeadRadius, 0.0f);
    const NodeHandle body = make_sphere_body(graph, centre, rotation, body_velocity(launch, kHeadBody), launch.spin);
    bind_bone_to_body_with_offset(graph, head, body, glm::vec3(0.0f, -kHeadRadius, 0.0f));
    ragdoll.bodies.push_back(body);
  }
  // Starts after the head, which was added by hand above, so that a body's place in the vector
  // equals its Body value.
  for (usize index = kUpperArmLBody; index < kBodyCount; ++index) limb(index);
  // The joints and the pelvis matrix below read global poses of bodies that did not exist at the
  // first refresh.
  refresh(graph);

  ragdoll.joints.reserve(kJointCount);
  for (const JointRow& row : kJointRows) {
    const NodeHandle first = ragdoll.bodies[row.first];
    const NodeHandle second = ragdoll.bodies[row.second];
    if (row.hinge) {
      ragdoll.joints.push_back(make_hinge_joint(graph, row.name, first, second, {row.limits.x, row.limits.y}));
    } else {
      // The head body's origin is the centre of the ball, so the neck joint takes the position of
      // the head bone instead.
      const glm::vec3 at = row.first == kHeadBody ? global_position(graph, bones[kHead]) : global_position(graph, first);
      ragdoll.joints.push_back(make_ball_joint_at(graph, row.name, first, second, row.limits, at));
    }
  }

  // The root keeps its world pose under the pelvis.
  const NodeHandle pelvis = ragdoll.bodies[kPelvisBody];
  // The pelvis and root poses are read before the link, while the root still stands in its old
  // place.
  const glm::mat4 pelvis_global = live_node(graph, pelvis, "pelvis body").base().global_transform();
  const glm::vec3 root_position = global_position(graph, character_root);
  const glm::quat root_rotation = global_rotation(graph, character_root);
  // Dividing by the pelvis scale makes up for the new parent, so the root's scale in the world
  // stays as it was.
  const glm::vec3 scale = accumulated_scale(graph, character_root) / accumulated_scale(graph, pelvis);
  const glm::vec3 local_position = glm::vec3(glm::inverse(pelvis_global) * glm::vec4(root_position, 1.0f));
  const glm::quat local_rotation = glm::inverse(global_rotation(graph, pelvis)) * root_rotation;
  (void)graph.link_nodes(character_root, pelvis);
  if (auto node = graph.try_get_node_mut(character_root)) {
    torvu::Transform& transform = (**node).base_mut().local_transform_mut();
    // Written after the link, since these values are relative to the pelvis.
    transform.set_position(local_position);
    transform.set_rotation(glm::normalize(local_rotation));
    transform.set_scale(scale);
  }

  ragdoll.limbs.reserve(kBodyCount);
  for (const NodeHandle body : ragdoll.bodies) ragdoll.limbs.push_back(Limb{body});
  // One flag per body, indexed like bodies; choose_impacts sets it once the body has had its
  // impact.
  ragdoll.impact_fired.assign(kBodyCount, false);
  ragdoll.character_root = character_root;
  ragdoll.weapon = weapon;
  // Kept as the place to report an impact at if the body's node is gone.
  ragdoll.spawn_position = spawn_position;
  return ragdoll;
}

void despawn(torvu::Scene& scene, const Ragdoll& ragdoll) {
  torvu::Graph& graph = scene.graph;
  // Joints go before the bodies they connect. The root hangs under the pelvis and may already have
  // gone with it, which is why each removal checks that the node is still live.
  for (const NodeHandle joint : ragdoll.joints) remove_if_live(graph, joint);
  for (const NodeHandle body : ragdoll.bodies) remove_if_live(graph, body);
  remove_if_live(graph, ragdoll.weapon);
  remove_if_live(graph, ragdoll.character_root);
}

std::optional<f32> impact_gain(f32 strength) {
  // Written as a negation so that NaN is refused too. From 1 up the gain is an eighth of the
  // strength: 4 gives 0.5, and 8 or more gives 1.
  if (!(strength >= 1.0f)) return std::nullopt;
  return std::clamp(strength * 0.125f, 0.0f, 1.0f);
}

namespace ragdoll_frame_cpp {

// Static bodies are no longer moved by the simulation, so the ragdoll holds its pose. frozen also
// bars it from new impacts and from the settling test.
void make_static(torvu::Graph& graph, Ragdoll& ragdoll) {
  for (const NodeHandle body : ragdoll.bodies)
    if (auto* rigid = graph.try_get_as_mut<torvu::RigidBody>(body)) rigid->set_body_type(torvu::RigidBodyType::Static);
  ragdoll.frozen = true;
}

bool at_rest(const torvu::Graph& graph, const Ragdoll& ragdoll) {
  for (const NodeHandle body : ragdoll.bodies) {
    const auto* rigid = graph.try_get_as<torvu::RigidBody>(body);
    // One moving body is enough to say no. A missing body or a NaN speed counts as moving, because
    // the comparisons are negated.
    if (!rigid || !(glm::length(rigid->lin_vel()) < kSettleLinear) || !(glm::length(rigid->ang_vel()) < kSettleAngular))
      return false;
  }
  return true;
}

struct Strongest {
  f32 strength = 0.0f;
  usize body = 0;
  bool found = false;
};

// The index doubles as the Body value, so it also selects the impact flag and the bank.
std::optional<usize> body_index(const Ragdoll& ragdoll, NodeHandle body) {
  const auto at = std::ranges::find(ragdoll.bodies, body);
  return at != ragdoll.bodies.end() ? std::optional<usize>(static_cast<usize>(at - ragdoll.bodies.begin()))
                                    : std::nullopt;
}

}  // namespace ragdoll_frame_cpp

using namespace ragdoll_frame_cpp;

// Picks at most one impact per ragdoll and call, the strongest among bodies that have not had one
// yet. results must already hold an entry for each ragdoll, as advance arranges.
void choose_impacts(const torvu::Graph& graph, std::span<Ragdoll* const> ragdolls, std::vector<FrameResult>& results,
                    ContactPairs pairs) {
  std::vector<Strongest> strongest(ragdolls.size());
  // The negated comparison treats a NaN cooldown as finished.
  const auto eligible = [&](usize i) { return !ragdolls[i]->frozen && !(ragdolls[i]->global_impact_cooldown > 0.0f); };
  // Spares the walk over the contacts when no ragdoll could use them.
  if (std::ranges::none_of(std::views::iota(usize{0}, ragdolls.size()), eligible)) return;
  pairs([&](const torvu::ContactPair& pair) {
    // A pair may still name a collider whose node has been removed.
    if (!graph.try_get_node(pair.collider1) || !graph.try_get_node(pair.collider2)) return;
    for (const torvu::ContactManifold& manifold : pair.manifolds) {
      if (manifold.points.empty()) continue;
      f32 strength = manifold.points.front().impulse;
      // A manifold counts as strong as its hardest point; the points are not added up.
      for (const torvu::ContactData& point : manifold.points) strength = std::max(strength, point.impulse);
      if (!(strength >= 1.0f)) continue;
      for (usize i = 0; i < ragdolls.size(); ++i) {
        if (!eligible(i)) continue;
        const Ragdoll& r = *ragdolls[i];
        const auto first = body_index(r, manifold.rigid_body1);
        const auto second = body_index(r, manifold.rigid_body2);
        // Two bodies of the same ragdoll touching is no impact. When two ragdolls collide, each of
        // them can record its own side.
        if (first && second) continue;
        const auto found = first ? first : second;
        if (!found || r.impact_fired[*found]) continue;
        Strongest& best = strongest[i];
        // On equal strength the contact seen first stays.
        if (!best.found || strength > best.strength) best = Strongest{strength, *found, true};
      }
    }
  });
  // Flags and cooldowns are set only after the whole walk, so contacts of one frame compete by
  // strength and not by order.
  for (usize i = 0; i < ragdolls.size(); ++i) {
    if (!strongest[i].found) continue;
    Ragdoll& r = *ragdolls[i];
    const usize body = strongest[i].body;
    r.impact_fired[body] = true;
    r.global_impact_cooldown = kImpactCooldown;
    const auto node = graph.try_get_node(r.bodies[body]);
    const glm::vec3 at = node ? glm::vec3((**node).base().global_transform()[3]) : r.spawn_position;
    // The gain has a value here because contacts below 1 were dropped during the walk.
    results[i].impact = Impact{at, *impact_gain(strongest[i].strength), impact_bank_of_body(body)};
  }
}

// The bodies are aged and frozen first and the contacts read last, so a ragdoll frozen in this
// call reports no impact.
void advance(torvu::Graph& graph, std::span<Ragdoll* const> ragdolls, f32 dt, std::vector<FrameResult>& results) {
  results.assign(ragdolls.size(), FrameResult{});
  for (usize i = 0; i < ragdolls.size(); ++i) {
    Ragdoll& r = *ragdolls[i];
    r.age += dt;
    if (r.age >= kLifetime) {
      results[i].expired = true;
    } else if (const f32 t = kLifetime - r.age; t < 1.0f) {
      // Runs from 0 to 1 over the last second: with 0.25 s left it is 0.75, and the bodies should
      // have sunk three quarters of kSinkDepth.
      const f32 fade = 1.0f - std::clamp(t, 0.0f, 1.0f);
      // Must come before the sinking, or gravity and contacts would work against the positions
      // written below.
      if (!r.frozen) make_static(graph, r);
      const f32 sink = std::clamp(fade, 0.0f, 1.0f) * kSinkDepth;
      // Positions are lowered by the difference to what was already applied. Subtracting the full
      // depth on each call would add it up again and again.
      if (const f32 step = sink - r.sink_applied; step > 0.0f) {
        r.sink_applied = sink;
        for (const NodeHandle body : r.bodies)
          if (auto node = graph.try_get_node_mut(body)) {
            torvu::Transform& transform = (**node).base_mut().local_transform_mut();
            transform.set_position(transform.position().get() - glm::vec3(0.0f, step, 0.0f));
          }
      }
    }
    if (!r.frozen) {
      if (at_rest(graph, r)) {
        // Rest must last without a break: one call with a body in motion sets the timer back to
        // zero, so a brief halt at the top of a bounce does not freeze it.
        r.settle_timer += dt;
        if (r.settle_timer >= kSettleSeconds) make_static(graph, r);
      } else {
        r.settle_timer = 0.0f;
      }
    }
    // Counted down before the contacts are read, so a cooldown that ends in this frame already
    // lets an impact through.
    r.global_impact_cooldown = std::max(r.global_impact_cooldown - dt, 0.0f);
  }
  const torvu::physics::NativeWorld* world = graph.physics.native_if_any();
  // Without a physics world there are no contacts to read, but the ageing and expiry results above
  // still stand.
  if (world == nullptr) return;
  choose_impacts(graph, ragdolls, results,
                 [&](torvu::FunctionRef<void(const torvu::ContactPair&)> visit) { world->for_each_contact_pair(visit); });
}

}  // namespace ragdoll

}  // namespace varlen::client
