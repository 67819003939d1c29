#pragma once

// The player's crosshairs: one crosshair's look, the set of them kept in the settings (a default,
// four per-weapon overrides, named saved crosshairs), which one applies to the weapon in hand, and
// the ranges the crosshair editor keeps values in. Field order is declaration order: the JSON
// writing order, the array form's order and the order of the crosshair share code.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::game::json {
class Value;
struct Error;
}  // namespace varlen::game::json

namespace varlen::client {

using game::f32;
using game::u32;
using game::u8;
using game::usize;

// Red, green, blue, alpha.
using Rgba = std::array<u8, 4>;

// When the arms move outwards; the position is the number the share code carries.
enum class DynamicMode : u8 { Static = 0, ExpandOnFire = 1, ExpandOnMove = 2, ExpandAll = 3 };

// "Static", "ExpandOnFire", "ExpandOnMove", "ExpandAll": the JSON form and the debug text.
std::string_view dynamic_mode_name(DynamicMode mode);

// Lengths are pixels of the crosshair picture. Reading checks no ranges (an `arm_length` of 1e30
// stays); the picture bounds its copy with `bounded_to_editor_ranges` before drawing.
struct CrosshairConfig {
  Rgba color{0, 240, 255, 255};
  bool outline = true;
  f32 outline_thickness = 1.0f;
  bool plus = true;  // the four straight arms
  bool x = false;    // four diagonal arms
  bool dot = true;
  bool ring = false;
  bool hide_top_arm = false;
  f32 arm_length = 5.0f;
  f32 arm_thickness = 2.0f;
  f32 gap = 3.0f;  // centre to each arm's inner end; may be negative
  f32 dot_size = 2.0f;
  f32 ring_radius = 16.0f;
  f32 ring_thickness = 1.5f;
  DynamicMode dynamic = DynamicMode::Static;
  f32 expand_max = 10.0f;
  f32 expand_decay = 0.25f;
  // The last five may be missing from a file; they then take these values.
  bool spread_ring = true;
  Rgba spread_ring_color{255, 255, 255, 255};
  f32 spread_ring_thickness = 2.0f;
  f32 spread_ring_fade_in = 0.0f;  // 0 to 1
  f32 center_fade_on_move = 0.0f;  // 0 to 1

  friend bool operator==(const CrosshairConfig&, const CrosshairConfig&) = default;
  std::string debug() const;
};

inline constexpr usize kCrosshairConfigFields = 22;
inline constexpr usize kCrosshairRequiredFields = 17;

// One entry of a loadout. Not stored in the settings file.
enum class CrosshairSlot : u8 { Default, Rifle, Pistol, Sniper, Knife };
std::string_view crosshair_slot_name(CrosshairSlot slot);

struct CrosshairLoadout {
  CrosshairConfig default_;  // "default" in JSON
  std::optional<CrosshairConfig> rifle;
  std::optional<CrosshairConfig> pistol;
  std::optional<CrosshairConfig> sniper;
  std::optional<CrosshairConfig> knife;
  // Names need not be distinct; the order is kept.
  std::vector<std::pair<std::string, CrosshairConfig>> saved;

  // The slot's override when present, else `default_` (always `default_` for Default).
  const CrosshairConfig& effective(CrosshairSlot slot) const;
  // Knife, pistols, rifle and sniper use their class's override when present; SMG, shotgun,
  // grenades and the bomb always the default.
  const CrosshairConfig& effective_for_weapon(game::WeaponType weapon) const;
  // The override of a weapon slot, none for Default.
  std::optional<CrosshairConfig>* override_mut(CrosshairSlot slot);
  // What the editor works on: `default_` for Default; for a weapon slot its override, first
  // copied from `default_` when absent.
  CrosshairConfig& edit(CrosshairSlot slot);

  friend bool operator==(const CrosshairLoadout&, const CrosshairLoadout&) = default;
  std::string debug() const;
};

// ---- Editor ranges ----------------------------------------------------------------------------
//
// The range and step the crosshair editor keeps each number in, one table for the editor and for
// the picture, which bounds the working copy it draws.

struct CrosshairRange {
  f32 CrosshairConfig::*field;
  std::string_view key;
  f32 min;
  f32 max;
  f32 step;
};

inline constexpr std::array<CrosshairRange, 12> kCrosshairEditorRanges{{
    {&CrosshairConfig::outline_thickness, "outline_thickness", 0.5f, 4.0f, 0.5f},
    {&CrosshairConfig::arm_length, "arm_length", 0.0f, 30.0f, 1.0f},
    {&CrosshairConfig::arm_thickness, "arm_thickness", 0.5f, 8.0f, 0.5f},
    {&CrosshairConfig::gap, "gap", -10.0f, 30.0f, 1.0f},
    {&CrosshairConfig::dot_size, "dot_size", 1.0f, 10.0f, 0.5f},
    {&CrosshairConfig::ring_radius, "ring_radius", 2.0f, 60.0f, 1.0f},
    {&CrosshairConfig::ring_thickness, "ring_thickness", 0.5f, 4.0f, 0.5f},
    {&CrosshairConfig::expand_max, "expand_max", 0.0f, 40.0f, 1.0f},
    {&CrosshairConfig::expand_decay, "expand_decay", 0.05f, 2.0f, 0.05f},
    {&CrosshairConfig::spread_ring_thickness, "spread_ring_thickness", 0.5f, 4.0f, 0.5f},
    {&CrosshairConfig::spread_ring_fade_in, "spread_ring_fade_in", 0.0f, 1.0f, 0.05f},
    {&CrosshairConfig::center_fade_on_move, "center_fade_on_move", 0.0f, 1.0f, 0.05f},
}};

// Every number clamped into its editor range; a value that is not finite takes the built-in
// default's (CLASSIC_GREEN's) value. The stored configuration is never rewritten with it.
CrosshairConfig bounded_to_editor_ranges(CrosshairConfig config);

// ---- JSON forms ---------------------------------------------------------------------------------
//
// A crosshair is an object of its 22 keys (the first 17 required) or an array of 17 to 22 values;
// `dynamic` is a variant name, also accepted as {"Name": null}; a loadout is an object of its six
// keys (`default` and `saved` required, a missing or null override is none) or an array of up to
// six values; `saved` is an array of [name, crosshair] pairs. Keys that name no field are skipped
// and repeated keys keep the last. Floats that are not finite are written as null, which reading
// refuses.

game::json::Value to_json(DynamicMode mode);
std::expected<DynamicMode, game::json::Error> dynamic_mode_from_json(const game::json::Value& value);
game::json::Value to_json(const CrosshairConfig& config);
std::expected<CrosshairConfig, game::json::Error> crosshair_config_from_json(const game::json::Value& value);
game::json::Value to_json(const CrosshairLoadout& loadout);
std::expected<CrosshairLoadout, game::json::Error> crosshair_loadout_from_json(
    const game::json::Value& value);

}  // namespace varlen::client
