/*
 * Picks the crosshair for a weapon or slot and converts crosshair records to and from JSON and
 * debug text. A loadout holds one default config and optional overrides for four weapon slots;
 * lookups fall back to the default, while editing a slot first creates its override. The
 * conversions share two field tables, each wrapped in a spec that is built once. A separate step
 * brings numeric fields back into the editor's ranges, and the JSON functions here do not call it
 * themselves.
 */
#include "client/config/crosshair_config.hpp"

#include <cmath>

#include "config/config_json.hpp"

namespace varlen::client {

namespace crosshair_config_cpp {

using namespace config_json;
using C = CrosshairConfig;
using L = CrosshairLoadout;

// Ties each JSON key to its member. The debug text and the JSON functions below work from this
// table, so a new member needs a row here and a matching kCrosshairConfigFields.
constexpr std::array<FieldSpec<C>, kCrosshairConfigFields> kConfigFields{{
    field<&C::color>("color", kRequired),
    field<&C::outline>("outline", kRequired),
    field<&C::outline_thickness>("outline_thickness", kRequired),
    field<&C::plus>("plus", kRequired),
    field<&C::x>("x", kRequired),
    field<&C::dot>("dot", kRequired),
    field<&C::ring>("ring", kRequired),
    field<&C::hide_top_arm>("hide_top_arm", kRequired),
    field<&C::arm_length>("arm_length", kRequired),
    field<&C::arm_thickness>("arm_thickness", kRequired),
    field<&C::gap>("gap", kRequired),
    field<&C::dot_size>("dot_size", kRequired),
    field<&C::ring_radius>("ring_radius", kRequired),
    field<&C::ring_thickness>("ring_thickness", kRequired),
    field<&C::dynamic>("dynamic", kRequired),
    field<&C::expand_max>("expand_max", kRequired),
    field<&C::expand_decay>("expand_decay", kRequired),
    field<&C::spread_ring>("spread_ring", kOptional),
    field<&C::spread_ring_color>("spread_ring_color", kOptional),
    field<&C::spread_ring_thickness>("spread_ring_thickness", kOptional),
    field<&C::spread_ring_fade_in>("spread_ring_fade_in", kOptional),
    field<&C::center_fade_on_move>("center_fade_on_move", kOptional),
}};

// The member has a trailing underscore because `default` is a C++ keyword; the JSON key does not.
constexpr std::array<FieldSpec<L>, 6> kLoadoutFields{{
    field<&L::default_>("default", kRequired),
    field<&L::rifle>("rifle", kOptional),
    field<&L::pistol>("pistol", kOptional),
    field<&L::sniper>("sniper", kOptional),
    field<&L::knife>("knife", kOptional),
    field<&L::saved>("saved", kRequired),
}};

// The local static is built on the first call, and the language guards that against threads
// racing. Callers share the one object by reference.
const RecordSpec<C>& config_spec() {
  static const RecordSpec<C> spec("CrosshairConfig", kConfigFields);
  return spec;
}

const RecordSpec<L>& loadout_spec() {
  static const RecordSpec<L> spec("CrosshairLoadout", kLoadoutFields);
  return spec;
}

}  // namespace crosshair_config_cpp

namespace cc = crosshair_config_cpp;

std::string_view dynamic_mode_name(DynamicMode mode) { return config_json::enum_name(mode); }

std::string_view crosshair_slot_name(CrosshairSlot slot) {
  switch (slot) {
    case CrosshairSlot::Default:
      return "Default";
    case CrosshairSlot::Rifle:
      return "Rifle";
    case CrosshairSlot::Pistol:
      return "Pistol";
    case CrosshairSlot::Sniper:
      return "Sniper";
    case CrosshairSlot::Knife:
      return "Knife";
  }
  // Reached only by a value outside the named slots. With no default case in the switch, compilers
  // can warn when a new slot lacks a name.
  return "?";
}

std::string CrosshairConfig::debug() const { return config_json::debug_record(*this, cc::config_spec()); }
std::string CrosshairLoadout::debug() const { return config_json::debug_record(*this, cc::loadout_spec()); }

namespace crosshair_config_cpp {

// The override field of a weapon slot, null for Default; const or not as the loadout is.
template <class Loadout>
auto slot_override(Loadout& loadout, CrosshairSlot slot) -> decltype(&loadout.rifle) {
  switch (slot) {
    case CrosshairSlot::Default:
      return nullptr;
    case CrosshairSlot::Rifle:
      return &loadout.rifle;
    case CrosshairSlot::Pistol:
      return &loadout.pistol;
    case CrosshairSlot::Sniper:
      return &loadout.sniper;
    case CrosshairSlot::Knife:
      return &loadout.knife;
  }
  return nullptr;
}

}  // namespace crosshair_config_cpp

std::optional<CrosshairConfig>* CrosshairLoadout::override_mut(CrosshairSlot slot) {
  return cc::slot_override(*this, slot);
}

// With only a rifle override set, Rifle gives that override and Pistol gives default_. The
// reference points into this loadout, so it must not be kept after the loadout goes or the
// override is reset.
const CrosshairConfig& CrosshairLoadout::effective(CrosshairSlot slot) const {
  const std::optional<CrosshairConfig>* chosen = cc::slot_override(*this, slot);
  return chosen != nullptr && chosen->has_value() ? **chosen : default_;
}

const CrosshairConfig& CrosshairLoadout::effective_for_weapon(game::WeaponType weapon) const {
  using W = game::WeaponType;
  switch (weapon) {
    case W::Knife:
      return effective(CrosshairSlot::Knife);
    case W::Pistol:
    // Both pistol types share one slot. Weapon types without a case here use the default config.
    case W::BigPistol:
      return effective(CrosshairSlot::Pistol);
    case W::Rifle:
      return effective(CrosshairSlot::Rifle);
    case W::Sniper:
      return effective(CrosshairSlot::Sniper);
    default:
      return default_;
  }
}

// Calling this for a weapon slot creates the override even if the caller then changes nothing. The
// new override starts as a copy of default_, so later edits of default_ no longer reach that slot.
// Use effective() for reading.
CrosshairConfig& CrosshairLoadout::edit(CrosshairSlot slot) {
  std::optional<CrosshairConfig>* slot_override = override_mut(slot);
  if (slot_override == nullptr) return default_;
  if (!slot_override->has_value()) *slot_override = default_;
  return **slot_override;
}

CrosshairConfig bounded_to_editor_ranges(CrosshairConfig config) {
  static const CrosshairConfig kBuiltIn{};
  // Only members listed in the range table are touched; the others pass through unchanged.
  for (const CrosshairRange& range : kCrosshairEditorRanges) {
    f32& value = config.*(range.field);
    // The finite test must come first, because std::clamp returns NaN unchanged. Infinity also
    // becomes the built-in value and not the nearest limit. A finite value above the maximum
    // becomes the maximum.
    value = std::isfinite(value) ? std::clamp(value, range.min, range.max) : kBuiltIn.*(range.field);
  }
  return config;
}

game::json::Value to_json(DynamicMode mode) { return config_json::Codec<DynamicMode>::write(mode); }

std::expected<DynamicMode, game::json::Error> dynamic_mode_from_json(const game::json::Value& value) {
  return config_json::enum_from_json<DynamicMode>(value);
}

game::json::Value to_json(const CrosshairConfig& config) {
  return config_json::write_record(config, cc::config_spec());
}

// These two overloads choose the spec by record type and pass it to the three-argument form, so
// code that writes a record needs no spec of its own.
void config_json::write_record_text(json::Writer& w, const CrosshairConfig& config) {
  write_record_text(w, config, cc::config_spec());
}
void config_json::write_record_text(json::Writer& w, const CrosshairLoadout& loadout) {
  write_record_text(w, loadout, cc::loadout_spec());
}

// Both start from the absent-key values, which equal the defaults.
std::expected<CrosshairConfig, game::json::Error> crosshair_config_from_json(const game::json::Value& value) {
  return config_json::record_from_json(value, cc::config_spec());
}

game::json::Value to_json(const CrosshairLoadout& loadout) {
  return config_json::write_record(loadout, cc::loadout_spec());
}

// Returns either a whole loadout or an error. Numbers are not clamped here; that is left to
// bounded_to_editor_ranges.
std::expected<CrosshairLoadout, game::json::Error> crosshair_loadout_from_json(
    const game::json::Value& value) {
  return config_json::record_from_json(value, cc::loadout_spec());
}

}  // namespace varlen::client
