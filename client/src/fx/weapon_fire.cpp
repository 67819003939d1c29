/*
 * Keeps one constant row of fire-effect values and a sound path per weapon and returns a reference
 * to the row that the weapon's index selects.
 */
#include "client/fx/weapon_fire.hpp"

#include <array>

namespace varlen::client {

const WeaponFireRow& weapon_fire_row(game::WeaponType weapon) {
  // Row order must match game::weapon_index; a weapon whose index meets a {} row gets default
  // values.
  static constexpr std::array<WeaponFireRow, game::kWeaponTypeCount> kRows = {{
      {0.6f, 0.12f, 0.15f, 0.0f, {}, "data/sounds/weapons/knife_slash1.ogg"},
      {0.4f, 0.12f, 0.12f, 370.0f, {0.65f, 0.65f, 0.023f}, "data/sounds/weapons/usp_unsil-1.ogg"},
      {0.5f, 0.12f, 0.12f, 470.0f, {0.95f, 0.95f, 0.033f}, "data/sounds/weapons/deagle-1.ogg"},
      {0.6f, 0.12f, 0.15f, 400.0f, {0.5f, 0.6f, 0.018f}, "data/sounds/weapons/mp5-2.ogg"},
      {0.7f, 0.12f, 0.15f, 425.0f, {1.45f, 1.95f, 0.05f}, "data/sounds/weapons/xm1014-1.ogg"},
      {0.8f, 0.15f, 0.18f, 900.0f, {1.2f, 0.95f, 0.033f}, "data/sounds/weapons/m4a1-1.ogg"},
      {1.0f, 0.15f, 0.18f, 850.0f, {1.9f, 1.15f, 0.053f}, "data/sounds/weapons/awp1.ogg"},
      {}, {}, {}, {}, {},
  }};
  return kRows[game::weapon_index(weapon)];
}

}  // namespace varlen::client
