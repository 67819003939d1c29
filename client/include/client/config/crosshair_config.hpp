#pragma once

// The player's crosshairs as the settings hold them: one look (`CrosshairConfig`), the loadout of
// a default look with optional per-weapon overrides, and the slot names of the loadout.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u8;

enum class DynamicMode : u8 { Static, ExpandOnFire, ExpandOnMove, ExpandAll };

// Colours are red, green, blue, alpha.
using Rgba = std::array<u8, 4>;

struct CrosshairConfig {
  Rgba color{0, 240, 255, 255};
  bool outline = true;
  f32 outline_thickness = 1.0f;
  bool plus = true;
  bool x = false;
  bool dot = true;
  bool ring = false;
  bool hide_top_arm = false;
  f32 arm_length = 5.0f;
  f32 arm_thickness = 2.0f;
  f32 gap = 3.0f;
  f32 dot_size = 2.0f;
  f32 ring_radius = 16.0f;
  f32 ring_thickness = 1.5f;
  DynamicMode dynamic = DynamicMode::Static;
  f32 expand_max = 10.0f;
  f32 expand_decay = 0.25f;
  bool spread_ring = true;
  Rgba spread_ring_color{255, 255, 255, 255};
  f32 spread_ring_thickness = 2.0f;
  f32 spread_ring_fade_in = 0.0f;
  f32 center_fade_on_move = 0.0f;

  friend bool operator==(const CrosshairConfig&, const CrosshairConfig&) = default;
};

struct CrosshairLoadout {
  CrosshairConfig default_;  // the JSON key "default"
  std::optional<CrosshairConfig> rifle;
  std::optional<CrosshairConfig> pistol;
  std::optional<CrosshairConfig> sniper;
  std::optional<CrosshairConfig> knife;
  std::vector<std::pair<std::string, CrosshairConfig>> saved;

  friend bool operator==(const CrosshairLoadout&, const CrosshairLoadout&) = default;
};

enum class CrosshairSlot : u8 { Default, Rifle, Pistol, Sniper, Knife };

}  // namespace varlen::client
