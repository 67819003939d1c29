#pragma once

// The files of the game's sound effects: reload steps and deploy sounds by weapon, the gain stem
// of the local shot, footsteps by surface, landings and the flesh hits by hit zone.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/protocol/enums.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct ReloadStep {
  game::f32 delay = 0.0f;  // seconds from the start of the reload
  std::string_view file;
};
// Clip out, clip in and slide or bolt (the shotgun: insert and pump); nothing for the knife,
// grenades and the bomb.
std::span<const ReloadStep> reload_sequence(game::WeaponType weapon);
std::string_view weapon_deploy_sound(game::WeaponType weapon);
// The stem whose loudness gain the local shot of `weapon` is played at.
std::string_view local_shot_gain_stem(game::WeaponType weapon);

// "data/sounds/player/footsteps/<tag>_step<n>.ogg" from 1; a ray that hit nothing, or nothing
// with a material, walks on concrete.
std::span<const std::string> footstep_files(std::optional<game::SurfaceMaterial> material);
// "data/sounds/player/land<n>.ogg", n from 1 to 4.
inline constexpr game::usize kLandFileCount = 4;
std::string_view land_file(game::usize index);
// The head, chest (chest and stomach) or limb files of a hit zone.
std::span<const std::string> flesh_hit_files(game::protocol::Hitbox zone);
// How many bullet impact sounds a surface has, and the file of each:
// "data/sounds/impacts/surface/<tag>_impact_bullet<variant + 1>.ogg".
game::usize surface_impact_variants(game::SurfaceMaterial material);
std::string surface_impact_sound_path(game::SurfaceMaterial material, game::usize variant);

}  // namespace varlen::client
