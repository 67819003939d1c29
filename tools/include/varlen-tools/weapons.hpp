#pragma once

// The weapon models of data/weapons/: low-poly guns made of boxes and cylinders at 4 units a
// metre (the game scales them by 0.25 in the third person), the barrel along -Z, the top +Y and
// the origin near the middle, each face painted with one cell of a small palette atlas (so the
// first-person view can snap every face to the cell's centre), and a node "muzzle" at the tip of
// the barrel whose +Z points out of it. The knife is a binary FBX file.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::u8;
using torvu::usize;

inline constexpr f32 kWeaponUnitsPerMetre = 4.0f;
// The palette atlas: 8 × 8 cells of 8 × 8 pixels.
inline constexpr unsigned kPaletteCells = 8;
inline constexpr unsigned kPalettePixels = 64;

struct WeaponModel {
  std::string_view file;  // under data/weapons/
  std::string_view look;  // what it resembles, for people reading the code
  glm::vec3 muzzle;       // in model units
};

// The nine gun files, by file name.
std::span<const WeaponModel> weapon_models();

std::expected<std::vector<u8>, std::string> build_weapon_glb(std::string_view file);

// The palette atlas (PNG) every gun samples, and the texture coordinates of a cell's centre.
std::vector<u8> weapon_palette_png();

// data/weapons/Knife_Lowpoly.fbx: a combat knife about 34 units long, blade along +Y.
inline constexpr std::string_view kKnifeFile = "Knife_Lowpoly.fbx";
inline constexpr f32 kKnifeLength = 34.2f;
std::vector<u8> build_knife_fbx();

}  // namespace varlen::tools
