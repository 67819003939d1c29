/*
 * Maps weapons, surfaces and hit zones to the sound files that belong to them. Fixed paths are
 * string literals, while numbered families are built once, on the first call that needs them, and
 * kept in static storage. The spans and views handed out therefore stay valid for callers that
 * store them. Nothing here loads a file or checks that it exists, so tables and data must be
 * changed together.
 */
#include "client/audio/sfx_tables.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace varlen::client {

using game::WeaponType;

namespace sfx_tables_cpp {

// Numbers start at 1, not 0: a count of 3 with the head "head" and the tail ".ogg" gives
// head1.ogg, head2.ogg and head3.ogg.
std::vector<std::string> numbered(std::string_view pattern_head, std::string_view tail, game::usize count) {
  std::vector<std::string> out;
  for (game::usize i = 1; i <= count; ++i) out.push_back(fmt::format("{}{}{}", pattern_head, i, tail));
  return out;
}

}  // namespace sfx_tables_cpp

// Each sequence starts at 0 and its offsets rise from step to step. The arrays are static because
// the returned span only points at them.
std::span<const ReloadStep> reload_sequence(WeaponType weapon) {
  static constexpr ReloadStep kPistol[] = {{0.0f, "data/sounds/weapons/usp_clipout.ogg"},
                                           {0.6f, "data/sounds/weapons/clipin1.ogg"},
                                           {1.1f, "data/sounds/weapons/usp_slideback.ogg"}};
  static constexpr ReloadStep kBigPistol[] = {{0.0f, "data/sounds/weapons/de_clipout.ogg"},
                                              {0.9f, "data/sounds/weapons/de_clipin.ogg"},
                                              {1.6f, "data/sounds/weapons/sliderelease1.ogg"}};
  static constexpr ReloadStep kSmg[] = {{0.0f, "data/sounds/weapons/mp5_clipout.ogg"},
                                        {0.9f, "data/sounds/weapons/mp5_clipin.ogg"},
                                        {1.6f, "data/sounds/weapons/mp5_slideback.ogg"}};
  static constexpr ReloadStep kShotgun[] = {{0.0f, "data/sounds/weapons/m3_insertshell.ogg"},
                                            {0.3f, "data/sounds/weapons/m3_pump.ogg"}};
  static constexpr ReloadStep kRifle[] = {{0.0f, "data/sounds/weapons/m4a1_clipout.ogg"},
                                          {1.0f, "data/sounds/weapons/m4a1_clipin.ogg"},
                                          {1.7f, "data/sounds/weapons/m4a1_boltpull.ogg"}};
  static constexpr ReloadStep kSniper[] = {{0.0f, "data/sounds/weapons/awp_clipout.ogg"},
                                           {1.1f, "data/sounds/weapons/awp_clipin.ogg"},
                                           {2.3f, "data/sounds/weapons/boltpull1.ogg"}};
  switch (weapon) {
    case WeaponType::Pistol: return kPistol;
    case WeaponType::BigPistol: return kBigPistol;
    case WeaponType::SMG: return kSmg;
    case WeaponType::Shotgun: return kShotgun;
    case WeaponType::Rifle: return kRifle;
    case WeaponType::Sniper: return kSniper;
    // An empty span means there are no reload sounds, as for the knife; callers must not assume a
    // first step.
    default: return {};
  }
}

std::string_view weapon_deploy_sound(WeaponType weapon) {
  switch (weapon) {
    case WeaponType::Pistol: return "data/sounds/weapons/elite_deploy.ogg";
    case WeaponType::BigPistol: return "data/sounds/weapons/de_deploy.ogg";
    case WeaponType::Rifle: return "data/sounds/weapons/m4a1_deploy.ogg";
    case WeaponType::Sniper: return "data/sounds/weapons/awp_deploy.ogg";
    // The knife, the SMG and the shotgun have no case of their own and share this sound.
    default: return "data/sounds/weapons/knife_deploy1.ogg";
  }
}

// Returns bare stems without folder or extension, unlike the full paths given by the other
// functions here.
std::string_view local_shot_gain_stem(WeaponType weapon) {
  switch (weapon) {
    case WeaponType::Knife: return "knife_slash1";
    case WeaponType::Pistol: return "usp_unsil-1";
    case WeaponType::BigPistol: return "deagle-1";
    case WeaponType::SMG: return "mp5-2";
    case WeaponType::Shotgun: return "xm1014-1";
    case WeaponType::Rifle: return "m4a1-1";
    case WeaponType::Sniper: return "awp1";
    default: return "knife_deploy1";
  }
}

// No material counts as concrete. The table is indexed by the enum's value, so a given material
// must lie below kSurfaceMaterialCount.
std::span<const std::string> footstep_files(std::optional<game::SurfaceMaterial> material) {
  static const std::array<std::vector<std::string>, game::kSurfaceMaterialCount> kFiles = [] {
    std::array<std::vector<std::string>, game::kSurfaceMaterialCount> out;
    for (game::usize m = 0; m < game::kSurfaceMaterialCount; ++m) {
      // Hides the parameter of the same name on purpose of scope: the table is filled once for all
      // materials and cannot depend on the argument of the first call.
      const auto material = static_cast<game::SurfaceMaterial>(m);
      // These counts must match the numbered files: six for concrete, three for cardboard and five
      // for the others.
      const game::usize count = material == game::SurfaceMaterial::Concrete    ? 6
                                : material == game::SurfaceMaterial::Cardboard ? 3
                                                                               : 5;
      out[m] = sfx_tables_cpp::numbered(
          fmt::format("data/sounds/player/footsteps/{}_step", game::surface_material_tag(material)), ".ogg", count);
    }
    return out;
  }();
  return kFiles[static_cast<game::usize>(material.value_or(game::SurfaceMaterial::Concrete))];
}

std::string_view land_file(game::usize index) {
  static constexpr std::array<std::string_view, kLandFileCount> kLand = {
      "data/sounds/player/land1.ogg", "data/sounds/player/land2.ogg", "data/sounds/player/land3.ogg",
      "data/sounds/player/land4.ogg"};
  // The remainder lets callers pass any running number. With a count of 4, index 5 gives
  // land2.ogg. Raising the count without adding a path would leave an empty view in the table.
  return kLand[index % kLandFileCount];
}

std::span<const std::string> flesh_hit_files(game::protocol::Hitbox zone) {
  static const std::vector<std::string> kHead = sfx_tables_cpp::numbered("data/sounds/impacts/head", ".ogg", 3);
  static const std::vector<std::string> kChest = sfx_tables_cpp::numbered("data/sounds/impacts/chest", ".ogg", 5);
  static const std::vector<std::string> kLimb = sfx_tables_cpp::numbered("data/sounds/impacts/limb", ".ogg", 6);
  switch (zone) {
    case game::protocol::Hitbox::Head: return kHead;
    case game::protocol::Hitbox::Chest:
    // The stomach shares the chest sounds, and zones not named here use the limb sounds.
    case game::protocol::Hitbox::Stomach: return kChest;
    default: return kLimb;
  }
}

game::usize surface_impact_variants(game::SurfaceMaterial material) {
  // Entries follow the order of SurfaceMaterial. If the enum grows and no number is added, the new
  // last entries are zero-filled and report no variants.
  static constexpr std::array<game::usize, game::kSurfaceMaterialCount> kVariants = {5, 6, 6, 6, 5, 5, 2,
                                                                                     5, 4, 4, 4, 4, 5};
  // A value past the end is held at the last entry instead of reading outside the table.
  return kVariants[std::min<game::usize>(static_cast<game::usize>(material), game::kSurfaceMaterialCount - 1)];
}

// `variant` counts from 0 while the files count from 1, so variant 0 names bullet1. It should stay
// below surface_impact_variants for the same material, since the number goes into the path as
// given.
std::string surface_impact_sound_path(game::SurfaceMaterial material, game::usize variant) {
  return fmt::format("data/sounds/impacts/surface/{}_impact_bullet{}.ogg", game::surface_material_tag(material),
                     variant + 1);
}

}  // namespace varlen::client
