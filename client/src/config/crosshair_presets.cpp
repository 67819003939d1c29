/*
 * Builds ready-made crosshair configs and puts one into the settings by name. Each preset function
 * fills a Shape, and make() turns it into a full config by adding the values that the presets
 * share. Applying a preset searches the CROSSHAIR_PRESETS table, calls the entry's make function
 * and replaces the default crosshair. An unknown name changes nothing and logs a warning with the
 * names on offer.
 */
#include "client/config/crosshair_presets.hpp"

#include "client/config/settings.hpp"
#include "game/log.hpp"

namespace varlen::client::crosshair {

namespace crosshair_cpp {

// The shape values of one preset; outline, spread ring and fades are the same for all seven.
struct Shape {
  // The presets fill these members by position, so their order matters. Swapping two f32 members
  // would still compile and silently change the presets.
  Rgba color;
  bool plus, x, dot, ring, hide_top_arm;
  f32 arm_length, arm_thickness, gap, dot_size, ring_radius, ring_thickness;
  DynamicMode dynamic;
  f32 expand_max, expand_decay;
};

// Starts from a default CrosshairConfig and then sets the fields one by one. A field added to
// CrosshairConfig keeps its default in the presets until it is set here.
CrosshairConfig make(const Shape& s) {
  CrosshairConfig c;
  c.color = s.color;
  c.outline = true;
  c.outline_thickness = 1.0f;
  c.plus = s.plus;
  c.x = s.x;
  c.dot = s.dot;
  c.ring = s.ring;
  c.hide_top_arm = s.hide_top_arm;
  c.arm_length = s.arm_length;
  c.arm_thickness = s.arm_thickness;
  c.gap = s.gap;
  c.dot_size = s.dot_size;
  c.ring_radius = s.ring_radius;
  c.ring_thickness = s.ring_thickness;
  c.dynamic = s.dynamic;
  c.expand_max = s.expand_max;
  c.expand_decay = s.expand_decay;
  c.spread_ring = true;
  c.spread_ring_color = {255, 255, 255, 255};
  c.spread_ring_thickness = 2.0f;
  c.spread_ring_fade_in = 0.0f;
  c.center_fade_on_move = 0.0f;
  return c;
}

constexpr DynamicMode kStatic = DynamicMode::Static;

}  // namespace crosshair_cpp

using crosshair_cpp::kStatic;
using crosshair_cpp::make;

// The values follow the order of Shape: colour, five part switches, six sizes, the mode and two
// expansion values. Here plus and dot are on, and x, ring and hide_top_arm are off.
CrosshairConfig preset_classic_green() {
  return make(
      {{0, 240, 255, 255}, true, false, true, false, false, 5, 2, 3, 2, 16, 1.5f, kStatic, 10, 0.25f});
}
// Only the dot is switched on. The arm and ring sizes are filled in all the same, so the config
// holds usable numbers if those parts are enabled later.
CrosshairConfig preset_tiny_cyan_dot() {
  return make(
      {{0, 255, 255, 230}, false, false, true, false, false, 5, 2, 3, 2, 16, 1.5f, kStatic, 10, 0.25f});
}
// The fifth switch, hide_top_arm, is what makes the T out of the plus.
CrosshairConfig preset_t_shape_white() {
  return make(
      {{255, 255, 255, 230}, true, false, true, false, true, 5, 2, 3, 2, 16, 1.5f, kStatic, 10, 0.25f});
}
CrosshairConfig preset_dynamic_yellow() {
  return make({{255, 230, 0, 230},
               true,
               false,
               true,
               false,
               false,
               7,
               2,
               4,
               2,
               16,
               1.5f,
               DynamicMode::ExpandAll,
               12,
               0.3f});
}
CrosshairConfig preset_awper_dot() {
  return make(
      {{255, 50, 50, 240}, false, false, true, true, false, 5, 2, 3, 1.5f, 18, 1.0f, kStatic, 10, 0.25f});
}
// The dot is on here along with the x.
CrosshairConfig preset_x_only() {
  return make({{0, 255, 0, 230}, false, true, true, false, false, 6, 2, 3, 2, 16, 1.5f, kStatic, 10, 0.25f});
}
CrosshairConfig preset_ring_plus() {
  return make(
      {{180, 220, 255, 230}, true, false, true, true, false, 4, 1.5f, 6, 2, 10, 1.0f, kStatic, 10, 0.25f});
}

}  // namespace varlen::client::crosshair

namespace varlen::client {

namespace crosshair_presets_cpp {

constexpr const char* kPresetTarget = "client::game_new";

bool ascii_iequal(std::string_view a, std::string_view b) {
  // Must come before the loop, which uses the index of `a` for `b` as well. Bytes outside A to Z
  // are compared unchanged.
  if (a.size() != b.size()) return false;
  for (usize i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace crosshair_presets_cpp

void apply_crosshair_preset(GameSettings& settings, std::string_view requested) {
  using namespace crosshair_presets_cpp;
  for (const CrosshairPreset& preset : CROSSHAIR_PRESETS) {
    if (!ascii_iequal(preset.name, requested)) continue;
    VLOG_INFO(kPresetTarget, "[CROSSHAIR] Applying preset override: {}", preset.name);
    // Replaces the default config only. A weapon slot with its own override keeps it, so
    // effective() still returns the old look for that slot.
    settings.crosshair.default_ = preset.make();
    return;
  }
  // Reached only when no name matched. The list is built from the same table, so a new preset
  // shows up in it without a change here.
  std::string available;
  for (const CrosshairPreset& preset : CROSSHAIR_PRESETS) {
    if (!available.empty()) available += ", ";
    available += preset.name;
  }
  // The requested name is arbitrary caller text and is escaped for the log, while the available
  // names come from the table.
  VLOG_WARN(kPresetTarget, "[CROSSHAIR] Unknown preset: {} (available: {})", game::log::escape(requested),
            available);
}

}  // namespace varlen::client
