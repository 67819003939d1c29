#pragma once

// An ejected cartridge case in flight: thrown to the right of the gun, spun, and reported once
// when it first touches the world.
#include <optional>

#include "client/fx/effect_mesh.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct Shell {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  torvu::Handle<torvu::Node> handle;
  glm::vec3 velocity{0.0f};
  glm::vec3 angular{0.0f};  // rad/s, world axes
  glm::vec3 position{0.0f};
  game::f32 age = 0.0f;
  bool hit_surface = false;
  game::WeaponType weapon_type = game::WeaponType::Pistol;
  bool is_local = false;
};
// A casing's first touch of the world, for its drop sound.
struct ShellContact {
  glm::vec3 point{0.0f};
  game::WeaponType weapon_type = game::WeaponType::Pistol;
  bool is_local = false;
};

namespace shell_eject {
// A casing from `muzzle`; none for a weapon that ejects none or for degenerate axes (then the
// graph is left alone).
std::optional<Shell> spawn(torvu::Graph& graph, glm::vec3 muzzle, glm::vec3 direction, glm::vec3 right,
                           game::WeaponType weapon, game::u32 seed, bool is_local);
// One frame of a casing: it falls and spins for 1 s, then goes (false then: the record is done).
// Its first contact after 0.02 s is reported.
bool step(torvu::Graph& graph, Shell& shell, game::f32 dt, std::optional<ShellContact>& contact);
}  // namespace shell_eject

}  // namespace varlen::client
