/*
 * Turns a throw into a starting position, velocity and fuse, builds the physics body for a thrown
 * projectile, and supplies collision box sizes for weapons lying on the ground. The box sizes come
 * from the bounds stored in the weapon models and are kept in one table guarded by a mutex. That
 * table is filled either ahead of time by load_dropped_weapon_extents with a chosen root, or on
 * first request relative to the working directory. Preloading must therefore come before the first
 * size request when the models lie elsewhere.
 */
#include "game/grenade.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {

std::expected<ThrowHand, std::string> throw_hand_from_wire_id(u8 id) {
  // Any id other than 0 or 1, for example 2, comes back as an error instead of falling back to a
  // default hand.
  if (id == 0) return ThrowHand::Right;
  if (id == 1) return ThrowHand::Left;
  return std::unexpected(fmt::format("invalid ThrowHand wire id {}", id));
}

// The wobble depends on the seed alone, so repeating a call with the same arguments and tuning
// repeats the throw.
GrenadePhysics GrenadePhysics::from_throw(glm::vec3 eye, glm::vec3 forward, glm::vec3 right,
                                          glm::vec3 thrower_velocity, ThrowHand hand, f32 strength, f32 fuse,
                                          u64 seed) {
  constexpr f32 kWobble = 0.0014f;
  constexpr f32 kWobbleLimit = 0.0038f;
  const u64 z = splitmix64(seed);
  // The two draws use separate bit ranges of z, 11 to 31 and 32 to 52. Adding 1 above and dividing
  // by 2097153 keeps each strictly between 0 and 1, so the logarithm below stays finite and its
  // square root real.
  const f32 u1 = static_cast<f32>(((z >> 11) & 0x1FFFFFull) + 1) / 2097153.0f;
  const f32 u2 = static_cast<f32>(((z >> 32) & 0x1FFFFFull) + 1) / 2097153.0f;
  // Box-Muller transform: g is the radius and angle the direction of a pair of independent normal
  // values, which become the two wobble components.
  const f32 g = std::sqrt(-2.0f * std::log(u1));
  const f32 angle = 2.0f * std::numbers::pi_v<f32> * u2;
  // The limit does cut real draws: g can reach about 5.4, which would give 0.0076, while 0.0038 is
  // already reached near g = 2.7.
  const f32 a = std::clamp(g * std::sin(angle) * kWobble, -kWobbleLimit, kWobbleLimit);
  const f32 b = std::clamp(g * std::cos(angle) * kWobble, -kWobbleLimit, kWobbleLimit);
  // right × forward is the view's up: `a` tilts the throw up or down, `b` sideways.
  const glm::vec3 up_bias{0.0f, tuned(TunableId::grenade_throw_upward_bias), 0.0f};
  const glm::vec3 direction = glm::normalize(forward + b * right + a * glm::cross(right, forward) + up_bias);
  // Strength scales the throw speed and the inherited velocity alike, so strength 0 gives no
  // velocity at all. Vertical motion counts half: at strength 0.5 a thrower moving at (4, 2, 0)
  // adds (2, 0.5, 0).
  const f32 speed = tuned(TunableId::grenade_throw_speed) * strength;
  GrenadePhysics out;
  out.position = hand == ThrowHand::Right ? eye + right * 0.18f : eye - right * 0.18f;
  out.velocity =
      direction * speed + glm::vec3(thrower_velocity.x * strength, 0.5f * thrower_velocity.y * strength,
                                    thrower_velocity.z * strength);
  out.fuse_timer = fuse;
  return out;
}

namespace {

struct BodyParams {
  torvu::ColliderShape shape;
  f32 friction, restitution, linear_damping, angular_damping;
  bool spins;
};

// The initialisers follow the field order of BodyParams: shape, friction, restitution, linear
// damping, angular damping, spins. A weapon type without a case here panics, so a new projectile
// needs its own entry.
BodyParams grenade_body_params(WeaponType type) {
  const auto can = torvu::ColliderShape::cylinder(0.065f, 0.038f);
  switch (type) {
    case WeaponType::Flashbang:
      return {can, 0.5f, 0.3f, 0.05f, 0.55f, true};
    case WeaponType::Smoke:
      return {can, 0.55f, 0.2f, 0.08f, 0.6f, true};
    case WeaponType::Molotov:
      return {can, 0.6f, 0.16f, 0.1f, 0.65f, true};
    case WeaponType::HE:
      return {torvu::ColliderShape::ball(0.029f), 0.45f, 0.32f, 0.05f, 0.3f, false};
    case WeaponType::Bomb:
      return {torvu::ColliderShape::cuboid({0.16f, 0.07f, 0.1f}), 1.05f, 0.07f, 0.18f, 1.0f, false};
    default:
      torvu::panic(
          fmt::format("grenade_body_params called with non-projectile weapon {}", weapon_type_name(type)));
  }
}

}  // namespace

torvu::Handle<torvu::Node> spawn_grenade_body(torvu::Graph& graph, WeaponType type, glm::vec3 position,
                                              glm::vec3 velocity) {
  const BodyParams p = grenade_body_params(type);
  glm::vec3 spin{0.0f};
  const f32 speed = glm::length(velocity);
  // The speed test also protects the division below from a zero-length velocity; a slower body
  // starts without spin.
  if (p.spins && speed > 0.1f) {
    const glm::vec3 along = velocity / speed;
    glm::vec3 across{1.0f, 0.0f, 0.0f};
    // For a purely vertical throw the cross product with the up axis is zero and cannot be
    // normalised, so the x axis stays in use as the tumbling axis.
    if (std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) > 0.0001f)
      across = glm::normalize(glm::cross(velocity, glm::vec3(0, 1, 0)));
    // Spin grows with speed, part roll along the flight and part end-over-end tumble. A velocity
    // of (10, 0, 0) gives along (1, 0, 0) and across (0, 0, 1), hence a spin of (2, 0, 5.5).
    spin = 0.2f * speed * along + 0.55f * speed * across;
  }
  torvu::Transform transform = torvu::TransformBuilder().with_local_position(position).build();
  // Continuous collision detection is on because a body this small and fast could otherwise pass
  // through a thin wall between two steps.
  const auto body =
      torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("GrenadeBody").with_local_transform(transform))
          .with_body_type(torvu::RigidBodyType::Dynamic)
          .with_lin_vel(velocity)
          .with_ang_vel(spin)
          .with_mass(weapon_def(type).weight_kg)
          .with_lin_damping(p.linear_damping)
          .with_ang_damping(p.angular_damping)
          .with_gravity_scale(1.0f)
          .with_ccd_enabled(true)
          .with_can_sleep(true)
          .build(graph);
  // Group 8 only, and blind to groups 2, 4 and 8: grenades pass through each other.
  const auto collider =
      torvu::ColliderBuilder(torvu::BaseBuilder().with_name("GrenadeCollider"))
          .with_shape(p.shape)
          .with_friction(p.friction)
          .with_restitution(p.restitution)
          .with_collision_groups(torvu::InteractionGroups{torvu::BitMask{0x8u}, torvu::BitMask{0xFFFFFFF1u}})
          .with_solver_groups(torvu::InteractionGroups::all())
          .build(graph);
  (void)graph.link_nodes(collider, body);
  return body;
}

// The scale goes with the model file: compute_extents multiplies the raw model bounds by it, so a
// replaced model needs its scale checked too. Types without a model yield nullopt.
std::optional<DroppedWeaponModel> dropped_weapon_model(WeaponType type) {
  switch (type) {
    case WeaponType::Knife:
      return DroppedWeaponModel{"data/weapons/Knife_Lowpoly.fbx", 0.008f};
    case WeaponType::Pistol:
      return DroppedWeaponModel{"data/weapons/pistol_1.glb", 0.25f};
    case WeaponType::BigPistol:
      return DroppedWeaponModel{"data/weapons/pistol_4.glb", 0.25f};
    case WeaponType::SMG:
      return DroppedWeaponModel{"data/weapons/smg_1.glb", 0.25f};
    case WeaponType::Shotgun:
      return DroppedWeaponModel{"data/weapons/shotgun_2.glb", 0.25f};
    case WeaponType::Rifle:
      return DroppedWeaponModel{"data/weapons/rifle_1.glb", 0.25f};
    case WeaponType::Sniper:
      return DroppedWeaponModel{"data/weapons/sniper_1.glb", 0.25f};
    default:
      return std::nullopt;
  }
}

namespace {

// Function-local statics are constructed on first use, so mutex and table exist even if another
// static initialiser asks for them. Hold this mutex for every access to the table.
std::mutex& extents_mutex() {
  static std::mutex m;
  return m;
}
std::array<std::optional<glm::vec3>, kWeaponTypeCount>& extents_table() {
  static std::array<std::optional<glm::vec3>, kWeaponTypeCount> table;
  return table;
}

std::expected<glm::vec3, std::string> compute_extents(WeaponType type, const std::filesystem::path& root) {
  const auto model = dropped_weapon_model(type);
  if (!model)
    return std::unexpected(
        fmt::format("dropped_weapon collider: no third-person config for {}", weapon_type_name(type)));
  const std::filesystem::path path = root / model->path;
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::unexpected(fmt::format("dropped_weapon collider: failed to open {} for {}: {}", model->path,
                                       weapon_type_name(type), "No such file or directory"));
  const std::vector<u8> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto gltf = torvu::gltf::read_gltf(bytes);
  if (!gltf)
    return std::unexpected(fmt::format("dropped_weapon collider: failed to open {} for {}: {}", model->path,
                                       weapon_type_name(type), gltf.error().to_string()));
  // Inverted starting bounds make the first primitive replace them on every axis; `any` records
  // whether that happened, since untouched limits would give an enormous box.
  glm::vec3 lo(std::numeric_limits<f32>::max()), hi(std::numeric_limits<f32>::lowest());
  bool any = false;
  for (const auto& mesh : gltf->document.meshes) {
    for (const auto& primitive : mesh.primitives) {
      const auto position = primitive.find("POSITION");
      // Primitives without positions or without complete bounds are skipped, not treated as
      // errors. The vertices themselves are not read, only the accessor's min and max.
      if (!position) continue;
      const auto& accessor = gltf->document.accessors[*position];
      if (!accessor.min || !accessor.max || accessor.min->size() < 3 || accessor.max->size() < 3) continue;
      any = true;
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], static_cast<f32>((*accessor.min)[static_cast<usize>(a)]));
        hi[a] = std::max(hi[a], static_cast<f32>((*accessor.max)[static_cast<usize>(a)]));
      }
    }
  }
  if (!any)
    return std::unexpected(fmt::format("dropped_weapon collider: {} for {} exposed no POSITION bounds",
                                       model->path, weapon_type_name(type)));
  // The larger distance from the origin on each axis gives a box centred on the model's origin
  // that still encloses the mesh: bounds of -0.2 to 0.6 yield 0.6, not 0.4.
  glm::vec3 ext;
  for (int a = 0; a < 3; ++a) ext[a] = std::max(std::fabs(lo[a]), std::fabs(hi[a]));
  // The weapon lies on its side: the model's y becomes the collider's x, its z the y, its x the z.
  return glm::vec3(ext.y * model->scale, ext.z * model->scale, ext.x * model->scale);
}

}  // namespace

glm::vec3 dropped_weapon_mesh_half_extents(WeaponType type) {
  // The lock is held through the file read as well, so a second caller waits and then finds the
  // slot filled instead of loading the model again.
  std::lock_guard lock(extents_mutex());
  auto& slot = extents_table()[weapon_index(type)];
  if (!slot) {
    auto computed = compute_extents(type, ".");
    if (!computed) torvu::panic(computed.error());
    slot = *computed;
  }
  return *slot;
}

std::expected<void, std::string> load_dropped_weapon_extents(const std::filesystem::path& root) {
  std::lock_guard lock(extents_mutex());
  // These types all have .glb models, which the glTF reader takes; the knife, whose model is an
  // .fbx, is not in the list.
  for (WeaponType type : {WeaponType::Pistol, WeaponType::BigPistol, WeaponType::SMG, WeaponType::Shotgun,
                          WeaponType::Rifle, WeaponType::Sniper}) {
    auto computed = compute_extents(type, root);
    // The first failure ends the load, but sizes stored before it stay in the table. A successful
    // load overwrites any earlier entry.
    if (!computed) return std::unexpected(std::move(computed).error());
    extents_table()[weapon_index(type)] = *computed;
  }
  return {};
}

}  // namespace varlen::game
