/*
 * Holds one table of the float settings that have limits, and uses it both to look up a setting's
 * range and to force a settings object into range. Since both uses share the table, a limit
 * changed here holds for both.
 */
#include "client/config/setting_ranges.hpp"

#include <algorithm>

namespace varlen::client {

namespace setting_ranges_cpp {

// Makes an accessor that returns a reference, so the same entry serves for reading and for
// writing. Settings wrapped in a type of their own, such as fov, name the inner float with .value.
#define VARLEN_SETTING(expr) [](GameSettings& s) -> f32& { return s.expr; }
// The columns are key, accessor, minimum and maximum. Both limits are allowed values, and
// std::clamp requires the minimum not to exceed the maximum.
constexpr RangedSetting kRanged[] = {
    {"mouse_sensitivity", VARLEN_SETTING(mouse_sensitivity), 0.05f, 20.0f},
    {"fov", VARLEN_SETTING(fov.value), 60.0f, 120.0f},
    {"hud_scale", VARLEN_SETTING(hud_scale), 0.5f, 2.0f},
    {"world_saturation", VARLEN_SETTING(world_saturation), 0.0f, 1.5f},
    {"world_brightness", VARLEN_SETTING(world_brightness), 0.3f, 2.0f},
    {"player_saturation", VARLEN_SETTING(player_saturation), 0.0f, 2.0f},
    {"player_brightness", VARLEN_SETTING(player_brightness), 0.3f, 2.0f},
    {"outline_thickness_3d", VARLEN_SETTING(outline_thickness_3d), 0.005f, 0.05f},
    {"master_volume", VARLEN_SETTING(master_volume), 0.0f, 5.0f},
    {"combat_volume", VARLEN_SETTING(combat_volume), 0.5f, 3.0f},
    {"explosion_volume", VARLEN_SETTING(explosion_volume), 1.0f, 3.0f},
    {"ambience_volume", VARLEN_SETTING(ambience_volume), 1.0f, 3.0f},
    {"movement_volume", VARLEN_SETTING(movement_volume), 0.0f, 3.0f},
    {"ui_volume", VARLEN_SETTING(ui_volume), 0.0f, 3.0f},
    {"tinnitus_volume", VARLEN_SETTING(tinnitus_volume), 0.0f, 3.0f},
    {"reverb_volume", VARLEN_SETTING(reverb_volume), 0.0f, 3.0f},
    {"viewmodel_offset_right_cm", VARLEN_SETTING(viewmodel_offset_right_cm), -10.0f, 10.0f},
    {"viewmodel_offset_up_cm", VARLEN_SETTING(viewmodel_offset_up_cm), -10.0f, 10.0f},
    {"viewmodel_offset_forward_cm", VARLEN_SETTING(viewmodel_offset_forward_cm), -10.0f, 10.0f},
    {"viewmodel_tilt_degrees", VARLEN_SETTING(viewmodel_tilt_degrees.value), -45.0f, 45.0f},
    {"viewmodel_muzzle_lift_degrees", VARLEN_SETTING(viewmodel_muzzle_lift_degrees.value), -10.0f, 20.0f},
    {"voice_input_gain", VARLEN_SETTING(voice_input_gain), 0.0f, 4.0f},
    {"voice_teammate_volume", VARLEN_SETTING(voice_teammate_volume), 0.0f, 4.0f},
    {"voice_enemy_volume", VARLEN_SETTING(voice_enemy_volume), 0.0f, 4.0f},
    {"voice_level_target_dbfs", VARLEN_SETTING(voice_level_target_dbfs), -40.0f, -6.0f},
    {"voice_level_halflife_s", VARLEN_SETTING(voice_level_halflife_s), 1.0f, 30.0f},
};
#undef VARLEN_SETTING

}  // namespace setting_ranges_cpp

std::span<const RangedSetting> ranged_settings() { return setting_ranges_cpp::kRanged; }

// Returns a pointer into the constant table, or nullptr for a setting without a range here.
const RangedSetting* ranged_setting(std::string_view key) {
  for (const RangedSetting& r : setting_ranges_cpp::kRanged)
    if (r.key == key) return &r;
  return nullptr;
}

// Changes settings in place and returns the keys it had to correct, in table order; an empty
// result means nothing was changed. The keys refer to the table, not to the settings object.
std::vector<std::string_view> hold_to_ranges(GameSettings& settings) {
  std::vector<std::string_view> held;
  for (const RangedSetting& r : setting_ranges_cpp::kRanged) {
    f32& value = r.field(settings);
    // An fov of 150 becomes 120 and "fov" is reported; an fov of exactly 120 is left alone.
    const f32 within = std::clamp(value, r.min, r.max);
    if (within == value) continue;
    value = within;
    held.push_back(r.key);
  }
  return held;
}

}  // namespace varlen::client
