/*
 * Steps single crosshair settings and builds the text of the editor page. step_crosshair_option
 * looks an option up first among the on/off fields, then among the numeric ones, and leaves
 * colours, the dynamic mode and presets to a switch; it changes the config it is given in place.
 * crosshair_editor_page_lines reads a loadout and builds the rows, tagging the selectable ones
 * with their option. Neither function remembers anything between calls, so the selection, slot and
 * message come in with the page.
 */
#include "client/menu/crosshair_editor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/config/crosshair_presets.hpp"

namespace varlen::client {

namespace crosshair_editor_cpp {

using O = CrosshairEditorOption;

struct PaletteEntry {
  std::string_view name;
  u8 r, g, b;
};
// Cycling follows this order, and cycle_crosshair_color wraps with a literal 7, so the table size
// and that number must change together.
constexpr std::array<PaletteEntry, 7> kPalette{{{"Green", 0, 255, 0},
                                                {"Cyan", 0, 255, 255},
                                                {"Yellow", 255, 255, 0},
                                                {"Magenta", 255, 0, 255},
                                                {"White", 255, 255, 255},
                                                {"Red", 255, 0, 0},
                                                {"Blue", 0, 128, 255}}};

// Compares red, green and blue exactly and ignores alpha, so a palette colour with a different
// opacity still counts as that entry.
std::optional<usize> palette_index(const Rgba& c) {
  for (usize i = 0; i < kPalette.size(); ++i)
    if (kPalette[i].r == c[0] && kPalette[i].g == c[1] && kPalette[i].b == c[2]) return i;
  return std::nullopt;
}

// The remainder of a negative number is negative or zero in C++, so n is added before the second
// remainder: wrapped(-1, 7) goes from -1 to 6 and stays 6. n must be positive.
i32 wrapped(i32 value, i32 n) { return ((value % n) + n) % n; }

// Ties an editor option to the float it steps. The member pointer is also the key by which the
// limits and step size are found in kCrosshairEditorRanges.
struct Numeric {
  O option;
  f32 CrosshairConfig::* field;
};
// A field added here needs an entry in kCrosshairEditorRanges too, because the result of that
// lookup is used directly.
constexpr Numeric kNumeric[] = {
    {O::ArmLength, &CrosshairConfig::arm_length},
    {O::ArmThickness, &CrosshairConfig::arm_thickness},
    {O::Gap, &CrosshairConfig::gap},
    {O::DotSize, &CrosshairConfig::dot_size},
    {O::RingRadius, &CrosshairConfig::ring_radius},
    {O::RingThickness, &CrosshairConfig::ring_thickness},
    {O::OutlineThickness, &CrosshairConfig::outline_thickness},
    {O::ExpandMax, &CrosshairConfig::expand_max},
    {O::ExpandDecay, &CrosshairConfig::expand_decay},
    {O::SpreadRingThickness, &CrosshairConfig::spread_ring_thickness},
    {O::SpreadRingFadeIn, &CrosshairConfig::spread_ring_fade_in},
    {O::CenterFadeOnMove, &CrosshairConfig::center_fade_on_move},
};

// A flag is flipped whatever the step is, so stepping left and right do the same.
struct Flag {
  O option;
  bool CrosshairConfig::* field;
};
constexpr Flag kFlags[] = {
    {O::LayerPlus, &CrosshairConfig::plus},       {O::LayerX, &CrosshairConfig::x},
    {O::LayerDot, &CrosshairConfig::dot},         {O::LayerRing, &CrosshairConfig::ring},
    {O::HideTopArm, &CrosshairConfig::hide_top_arm}, {O::Outline, &CrosshairConfig::outline},
    {O::SpreadRing, &CrosshairConfig::spread_ring},
};

std::string_view on_off(bool value) { return value ? "ON" : "OFF"; }

// The Default slot always has its own.
bool has_override(const CrosshairLoadout& loadout, CrosshairSlot slot) {
  switch (slot) {
    case CrosshairSlot::Rifle: return loadout.rifle.has_value();
    case CrosshairSlot::Pistol: return loadout.pistol.has_value();
    case CrosshairSlot::Sniper: return loadout.sniper.has_value();
    case CrosshairSlot::Knife: return loadout.knife.has_value();
    case CrosshairSlot::Default: break;
  }
  return true;
}

std::string_view dynamic_text(DynamicMode mode) {
  constexpr std::string_view kTexts[] = {"STATIC", "FIRE", "MOVE", "ALL"};
  // Indexed by the enum's number, so the texts must stay in the order of DynamicMode.
  return kTexts[static_cast<usize>(mode)];
}

}  // namespace crosshair_editor_cpp

std::string crosshair_color_name(const Rgba& color) {
  if (const std::optional<usize> i = crosshair_editor_cpp::palette_index(color))
    return std::string(crosshair_editor_cpp::kPalette[*i].name);
  // Alpha is left out: 18, 52, 86 gives #123456 at any opacity.
  return fmt::format("#{:02X}{:02X}{:02X}", color[0], color[1], color[2]);
}

// A colour outside the palette counts as entry 0, so a step of 1 from it gives Cyan and a step of
// -1 gives Blue. The result has alpha 220 whatever the input had.
Rgba cycle_crosshair_color(const Rgba& color, i32 step) {
  using namespace crosshair_editor_cpp;
  const i32 from = static_cast<i32>(palette_index(color).value_or(0));
  const PaletteEntry& e = kPalette[static_cast<usize>(wrapped(from + step, 7))];
  return {e.r, e.g, e.b, 220};
}

// Returns a name only when a preset was loaded. Options that act on something other than one
// config, such as Slot or CopyCode, reach the default case and change nothing.
std::optional<std::string_view> step_crosshair_option(CrosshairConfig& config, CrosshairEditorOption option,
                                                      i32 step) {
  using namespace crosshair_editor_cpp;
  for (const Flag& flag : kFlags) {
    if (flag.option == option) {
      config.*flag.field = !(config.*flag.field);
      return std::nullopt;
    }
  }
  for (const Numeric& numeric : kNumeric) {
    if (numeric.option != option) continue;
    const auto range = std::ranges::find(kCrosshairEditorRanges, numeric.field, &CrosshairRange::field);
    f32& value = config.*numeric.field;
    // A NaN would stay NaN through the addition and the clamp, so a non-finite value restarts at
    // the minimum. A finite one moves by step times the range's step size and stops at the limits.
    value = std::isfinite(value)
                ? std::clamp(value + range->step * static_cast<f32>(step), range->min, range->max)
                : range->min;
    return std::nullopt;
  }
  switch (option) {
    case O::Color: config.color = cycle_crosshair_color(config.color, step); break;
    case O::SpreadRingColor: config.spread_ring_color = cycle_crosshair_color(config.spread_ring_color, step); break;
    case O::Dynamic:
      config.dynamic = static_cast<DynamicMode>(wrapped(static_cast<i32>(config.dynamic) + step, 4));
      break;
    case O::LoadPreset: {
      // No preset index is stored, so the current one is found by comparing whole configs. If an
      // edit leaves nothing matching, current stays -1 and a step of 1 loads the first preset.
      i32 current = -1;
      for (usize i = 0; i < CROSSHAIR_PRESETS.size(); ++i)
        if (CROSSHAIR_PRESETS[i].make() == config) current = static_cast<i32>(i);
      const CrosshairPreset& preset = CROSSHAIR_PRESETS[static_cast<usize>(wrapped(current + step, 7))];
      config = preset.make();
      return preset.name;
    }
    default: break;
  }
  return std::nullopt;
}

std::vector<MenuLine> crosshair_editor_page_lines(const CrosshairEditorPage& page) {
  using namespace crosshair_editor_cpp;
  static const CrosshairLoadout kFallback;
  // A page without a loadout shows the values of a default-constructed one.
  const CrosshairLoadout& loadout = page.loadout != nullptr ? *page.loadout : kFallback;
  const CrosshairConfig& c = loadout.effective(page.slot);
  std::vector<MenuLine> lines;
  // Fifty is the longest page: 48 lines when the two expand rows are shown, plus a blank line and
  // the message.
  lines.reserve(50);
  const auto plain = [&](std::string text) { lines.push_back({std::nullopt, std::move(text)}); };
  const auto entry = [&](O option, std::string text) {
    // The marker and the space are one character each, so the text keeps its column when the
    // selection moves.
    lines.push_back({MenuAction{MenuAction::Crosshair{option}},
                     fmt::format("{} {}", option == page.selection ? ">" : " ", text)});
  };
  const auto flag = [&](O option, std::string_view label, bool value) {
    entry(option, fmt::format("{} [ {} ]", label, on_off(value)));
  };
  const auto one = [&](O option, std::string_view label, f32 value) {
    entry(option, fmt::format("{} < {:.1f} >", label, value));
  };
  const bool inherited = !has_override(loadout, page.slot);

  plain("CROSSHAIR EDITOR");
  plain("");
  plain("-- EDITING --");
  entry(O::Slot, fmt::format("Slot < {} >{}", crosshair_slot_name(page.slot), inherited ? " (using default)" : ""));
  plain("");
  plain("-- LAYERS (compose any combination) --");
  flag(O::LayerPlus, "Plus (+) arms", c.plus);
  flag(O::LayerX, "X (diagonal) arms", c.x);
  flag(O::LayerDot, "Centre dot", c.dot);
  flag(O::LayerRing, "Ring (circle)", c.ring);
  flag(O::HideTopArm, "Hide top arm (T)", c.hide_top_arm);
  plain("");
  plain("-- COLOUR + OUTLINE --");
  entry(O::Color, fmt::format("Colour < {} >", crosshair_color_name(c.color)));
  flag(O::Outline, "Outline", c.outline);
  one(O::OutlineThickness, "Outline thickness", c.outline_thickness);
  plain("");
  plain("-- GEOMETRY --");
  one(O::ArmLength, "Arm length", c.arm_length);
  one(O::ArmThickness, "Arm thickness", c.arm_thickness);
  one(O::Gap, "Gap", c.gap);
  one(O::DotSize, "Dot size", c.dot_size);
  one(O::RingRadius, "Ring radius", c.ring_radius);
  one(O::RingThickness, "Ring thickness", c.ring_thickness);
  plain("");
  plain("-- DYNAMIC --");
  entry(O::Dynamic, fmt::format("Dynamic mode < {} >", dynamic_text(c.dynamic)));
  if (c.dynamic != DynamicMode::Static) {
    one(O::ExpandMax, "Expand Max", c.expand_max);
    entry(O::ExpandDecay, fmt::format("Expand Decay < {:.2f}s >", c.expand_decay));
  }
  plain("");
  plain("-- MOVEMENT SPREAD RING --");
  flag(O::SpreadRing, "Spread ring", c.spread_ring);
  entry(O::SpreadRingColor, fmt::format("Spread ring colour < {} >", crosshair_color_name(c.spread_ring_color)));
  one(O::SpreadRingThickness, "Spread ring thickness", c.spread_ring_thickness);
  // Stored as a fraction and shown as a percentage: 0.25 reads 25%.
  entry(O::SpreadRingFadeIn, fmt::format("Spread ring fade-in < {:.0f}% >", c.spread_ring_fade_in * 100.0f));
  entry(O::CenterFadeOnMove, fmt::format("Centre fade on move < {:.0f}% >", c.center_fade_on_move * 100.0f));
  plain("");
  plain("-- PRESETS + SHARE --");
  entry(O::LoadPreset, "Load built-in preset < cycle >");
  entry(O::CopyCode, "Copy share code [ clipboard ]");
  entry(O::PasteCode, "Paste share code [ clipboard ]");
  entry(O::CopyToAll, "Copy to all weapons [ broadcast ]");
  entry(O::Reset, "Reset to defaults [ clear ]");
  plain("");
  plain(std::string(33, '-'));
  entry(O::Back, "BACK");
  plain("");
  plain("[Up/Down] Navigate [Left/Right] Adjust [Enter] Toggle/Action");
  if (!page.message.empty()) {
    plain("");
    plain(fmt::format(" * {} *", page.message));
  }
  return lines;
}

}  // namespace varlen::client
