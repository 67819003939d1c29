/*
 * Throws a spent casing out of a fired weapon and moves it for up to one second. spawn builds the
 * scene node and a Shell with a seeded velocity and spin; step then advances that Shell each
 * frame, reports its first surface contact and finally removes the node. The Shell holds the pose,
 * and the node is a copy of it, so changes belong in the Shell.
 */
#include "client/fx/shell_eject.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace varlen::client {

namespace shell_eject_cpp {

using game::f32;
using game::WeaponType;

// The side, up and back values are offsets from the muzzle along the shot's own axes, while
// side_speed is the sideways launch speed before random scaling.
struct CasingRow {
  torvu::Color color;
  f32 side_speed, radius, length, side, up, back;
};

std::optional<CasingRow> casing_row(WeaponType weapon) {
  const torvu::Color brass = torvu::Color::from_rgba(196, 150, 56, 255);
  switch (weapon) {
    case WeaponType::Pistol: return CasingRow{brass, 1.4f, 0.0045f, 0.02f, 0.022f, 0.015f, 0.08f};
    case WeaponType::BigPistol: return CasingRow{brass, 1.7f, 0.0065f, 0.033f, 0.025f, 0.018f, 0.09f};
    case WeaponType::SMG: return CasingRow{brass, 1.5f, 0.0045f, 0.02f, 0.03f, 0.015f, 0.16f};
    case WeaponType::Shotgun:
      return CasingRow{torvu::Color::from_rgba(180, 28, 28, 255), 1.6f, 0.0095f, 0.065f, 0.04f, 0.025f, 0.2f};
    case WeaponType::Rifle: return CasingRow{brass, 1.8f, 0.005f, 0.045f, 0.035f, 0.02f, 0.22f};
    case WeaponType::Sniper: return CasingRow{brass, 1.8f, 0.006f, 0.058f, 0.035f, 0.02f, 0.28f};
    // Weapons without a row eject nothing, and spawn gives up before touching the graph.
    default: return std::nullopt;
  }
}

std::optional<glm::vec3> unit(glm::vec3 v) {
  const f32 length = glm::length(v);
  // Written as a negated test so that NaN is refused along with vectors too short to divide by.
  if (!(length > 1e-6f)) return std::nullopt;
  return v / length;
}

f32 u(game::u32 seed, game::u32 salt) { return seeded_fraction(seed, salt); }

}  // namespace shell_eject_cpp

namespace shell_eject {

std::optional<Shell> spawn(torvu::Graph& graph, glm::vec3 muzzle, glm::vec3 direction, glm::vec3 right,
                           game::WeaponType weapon, game::u32 seed, bool is_local) {
  using namespace shell_eject_cpp;
  const std::optional<CasingRow> row = casing_row(weapon);
  if (!row) return std::nullopt;
  const auto d = unit(direction);
  if (!d) return std::nullopt;
  // Two cross products build a right-angled frame from d and right, even if right is not quite
  // perpendicular: side ends up as the part of right that is. If right is parallel to the shot, no
  // frame exists and nothing is spawned.
  const auto up = unit(glm::cross(right, *d));
  if (!up) return std::nullopt;
  const auto side = unit(glm::cross(*d, *up));
  if (!side) return std::nullopt;

  Shell shell;
  shell.rotation = shortest_rotation(glm::vec3(0.0f, 1.0f, 0.0f), *d);
  shell.position = muzzle - row->back * *d + row->up * *up + row->side * *side;
  std::vector<EffectPart> parts;
  parts.push_back({torvu::make_cylinder(8, row->radius, row->length, glm::mat4(1.0f)), effect_material(row->color)});
  shell.handle = build_effect_mesh(graph, "ShellCasing", std::move(parts), {shell.position, shell.rotation}, false);
  // Different salts give each throw speed its own draw from the one seed. A fraction of 0 scales
  // by 0.85, 0.5 by 1.0 and 1 by 1.15.
  const f32 s_up = 0.85f + 0.3f * u(seed, 0xB0B0);
  const f32 s_side = 0.85f + 0.3f * u(seed, 0xA11E);
  const f32 s_back = 0.85f + 0.3f * u(seed, 0xC0DE);
  shell.velocity = 0.8f * s_up * *up + row->side_speed * s_side * *side - 0.25f * s_back * *d;
  shell.angular = {(2.0f * u(seed, 0xDEAD) - 1.0f) * 8.0f, (2.0f * u(seed, 0xFACE) - 1.0f) * 8.0f,
                   (2.0f * u(seed, 0xBEEF) - 1.0f) * 8.0f};
  shell.weapon_type = weapon;
  shell.is_local = is_local;
  return shell;
}

// Returns false once the shell's node has been removed; the caller must then drop the Shell and
// not step it again. The contact is cleared on every call, so read it before the next one.
bool step(torvu::Graph& graph, Shell& shell, game::f32 dt, std::optional<ShellContact>& contact) {
  using namespace shell_eject_cpp;
  contact.reset();
  shell.age += dt;
  if (shell.age >= 1.0f) {
    remove_effect_node(graph, shell.handle);
    return false;
  }
  const glm::vec3 previous = shell.position;
  // Gravity goes into the velocity before the move, so the new speed already counts this frame.
  shell.velocity.y -= 9.81f * dt;
  shell.position += shell.velocity * dt;
  const glm::vec3 half = shell.angular * dt * 0.5f;
  const f32 half_angle = glm::length(half);
  // Guards the division by half_angle, which is zero when the shell isn't spinning or dt is 0.
  if (glm::dot(half, half) > 1.42108547e-14f) {
    const glm::vec3 axis = half / half_angle;
    const f32 s = std::sin(half_angle);
    // The new turn multiplies from the left, so the spin axis is fixed in the world and does not
    // tumble with the casing.
    shell.rotation = glm::normalize(glm::quat(std::cos(half_angle), axis.x * s, axis.y * s, axis.z * s) * shell.rotation);
  }
  set_effect_pose(graph, shell.handle, {shell.position, shell.rotation});

  const glm::vec3 moved = shell.position - previous;
  const f32 distance = glm::length(moved);
  // Tests the path just travelled plus 0.02, so a fast shell can't skip a thin surface between
  // frames. hit_surface limits this to one contact per shell; the contact is only reported and
  // doesn't alter the motion.
  if (shell.age >= 0.02f && !shell.hit_surface && distance > 1e-6f) {
    if (const auto hit = nearest_ray_hit(graph, previous, moved / distance, distance + 0.02f)) {
      shell.hit_surface = true;
      contact = ShellContact{hit->position, shell.weapon_type, shell.is_local};
    }
  }
  return true;
}

}  // namespace shell_eject

}  // namespace varlen::client
