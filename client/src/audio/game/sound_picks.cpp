/*
 * Turns a sound pick into the path of one numbered variant file. The kind of pick, and its body
 * part, weapon or material, selects a shuffle bag in the shared SoundSchedule, and the bag
 * supplies a zero-based index that becomes an array position or a file number. Each call advances
 * a bag, so calling twice for one event may name two different files.
 */
#include "client/audio/game/sound_picks.hpp"

#include <iterator>
#include <string_view>

#include <fmt/format.h>

#include "client/audio/sfx_tables.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace sound_picks_cpp {

using game::usize;
using game::WeaponType;

// Each body part has its own bag, so a run of limb hits does not disturb the order of chest or
// head sounds. The count passed to the bag comes from the array itself, which keeps the index in
// range when files are added or removed.
std::string ragdoll_file(SoundSchedule& schedule, RagdollImpactPick::Part part) {
  static constexpr std::string_view kChest[] = {
      "data/sounds/impacts/ragdoll_chest1.ogg", "data/sounds/impacts/ragdoll_chest2.ogg",
      "data/sounds/impacts/ragdoll_chest3.ogg", "data/sounds/impacts/ragdoll_chest4.ogg",
      "data/sounds/impacts/ragdoll_chest5.ogg"};
  static constexpr std::string_view kHead[] = {"data/sounds/impacts/ragdoll_head1.ogg",
                                               "data/sounds/impacts/ragdoll_head2.ogg",
                                               "data/sounds/impacts/ragdoll_head3.ogg"};
  static constexpr std::string_view kLimb[] = {
      "data/sounds/impacts/ragdoll_limb1.ogg", "data/sounds/impacts/ragdoll_limb2.ogg",
      "data/sounds/impacts/ragdoll_limb3.ogg", "data/sounds/impacts/ragdoll_limb4.ogg",
      "data/sounds/impacts/ragdoll_limb5.ogg", "data/sounds/impacts/ragdoll_limb6.ogg"};
  using Part = RagdollImpactPick::Part;
  switch (part) {
    case Part::Chest:
      return std::string(kChest[schedule.chest_impact_rr.pick(std::size(kChest))]);
    case Part::Head:
      return std::string(kHead[schedule.head_impact_rr.pick(std::size(kHead))]);
    // Limb leaves the switch and shares the return below with any value outside the enum.
    case Part::Limb: break;
  }
  return std::string(kLimb[schedule.limb_impact_rr.pick(std::size(kLimb))]);
}

// Returns the bag and writes the matching file name part to family, so the two cannot drift apart.
// Weapons of one family share a bag: a pistol shell followed by an SMG shell draws twice from the
// small one.
ShuffleBag& shell_bank(SoundSchedule& schedule, WeaponType weapon, std::string_view& family) {
  switch (weapon) {
    case WeaponType::Pistol:
    case WeaponType::SMG:
      family = "small";
      return schedule.shell_hit_rr_small;
    case WeaponType::BigPistol:
    case WeaponType::Rifle:
      family = "rifle";
      return schedule.shell_hit_rr_rifle;
    case WeaponType::Shotgun:
      family = "shotgun";
      return schedule.shell_hit_rr_shotgun;
    case WeaponType::Sniper:
      family = "sniper";
      return schedule.shell_hit_rr_sniper;
    default:
      // Only weapons that eject a shell may reach this function; a new firing weapon needs a case
      // above or its first shell drop ends here.
      torvu::panic(fmt::format("internal error: entered unreachable code: shell_eject::spawn returns None for "
                               "non-firing weapons, so no Shell with weapon_type {} should exist",
                               static_cast<int>(weapon)));
  }
}

// One bag per material, because the number of variants passed to pick depends on the material.
ShuffleBag& surface_bank(SoundSchedule& schedule, game::SurfaceMaterial material) {
  using M = game::SurfaceMaterial;
  switch (material) {
    case M::Concrete:
      return schedule.surface_impact_rr_concrete;
    case M::Dirt:
      return schedule.surface_impact_rr_dirt;
    case M::Wood:
      return schedule.surface_impact_rr_wood;
    case M::Glass:
      return schedule.surface_impact_rr_glass;
    case M::Metal:
      return schedule.surface_impact_rr_metal;
    case M::Steel:
      return schedule.surface_impact_rr_steel;
    case M::Tile:
      return schedule.surface_impact_rr_tile;
    case M::Carpet:
      return schedule.surface_impact_rr_carpet;
    case M::Sand:
      return schedule.surface_impact_rr_sand;
    case M::Mud:
      return schedule.surface_impact_rr_mud;
    case M::Grass:
      return schedule.surface_impact_rr_grass;
    case M::Foliage:
      return schedule.surface_impact_rr_foliage;
    // Cardboard doubles as the fallback for a value outside the enum, so a newly added material
    // would draw from its bag until it gets a case.
    case M::Cardboard: break;
  }
  return schedule.surface_impact_rr_cardboard;
}

}  // namespace sound_picks_cpp

std::string picked_file(SoundSchedule& schedule, const SoundPick& pick) {
  using namespace sound_picks_cpp;
  if (const auto* ragdoll = std::get_if<RagdollImpactPick>(&pick)) return ragdoll_file(schedule, ragdoll->part);
  if (const auto* shell = std::get_if<ShellDropPick>(&pick)) {
    std::string_view family;
    // This call must come before the formatting, as it fills in family, which is empty until then.
    ShuffleBag& bag = shell_bank(schedule, shell->weapon, family);
    // The files count from 1 and the bag from 0: for a pistol, index 0 gives shell_small_1.ogg and
    // index 4 gives shell_small_5.ogg.
    return fmt::format("data/sounds/weapons/shell_{}_{}.ogg", family, bag.pick(5) + 1);
  }
  if (const auto* surface = std::get_if<SurfaceImpactPick>(&pick))
    return surface_impact_sound_path(surface->material, surface_bank(schedule, surface->material)
                                                            .pick(surface_impact_variants(surface->material)));
  // The other three kinds have returned by now. std::get throws on a mismatch, so a new
  // alternative in the variant must be handled above this line.
  if (std::get<FlybyPick>(pick).crack)
    return fmt::format("data/sounds/flyby/crack_{}.ogg", schedule.crack_rr.pick(3) + 1);
  return fmt::format("data/sounds/flyby/whiz_{}.ogg", schedule.whiz_rr.pick(4) + 1);
}

}  // namespace varlen::client
