/*
 * Builds the settings page as lines of text and changes the settings behind it.
 * settings_page_lines writes the sections through a PageWriter, and window_settings_page then cuts
 * the result to the rows that fit, keeping the selected option in view. Key presses go the other
 * way: adjust_setting and reset_setting find an option's field through shared tables and change it
 * in place, and setting_effect tells the caller which follow-up the change needs. The tables, the
 * page order and the enum must agree, so a new option usually touches several of them.
 */
#include "client/menu/settings_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "client/config/setting_ranges.hpp"
#include "client/hud/hud_values.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace settings_page_cpp {

using O = SettingsOption;

// Indexed by the enum's numeric value, so the names must stay in declaration order. The array size
// catches an extra name, but a swapped pair would compile and mislabel two options.
constexpr std::array<std::string_view, kSettingsOptionCount> kNames{
    "MouseSensitivity", "MouseDpi", "InvertY", "FieldOfView", "ViewmodelOffsetRight", "ViewmodelOffsetUp",
    "ViewmodelOffsetForward", "ViewmodelInwardTilt", "ViewmodelMuzzleLift", "AudioOutputDevice", "MasterVolume",
    "CombatVolume", "ExplosionVolume", "AmbienceVolume", "MovementVolume", "UiVolume", "TinnitusVolume",
    "ReverbVolume", "CrosshairEditor", "Resolution", "WindowMode", "Monitor", "FpsCap", "Vsync", "Fxaa", "HudScale",
    "WorldSaturation", "WorldBrightness", "PlayerSaturation", "PlayerBrightness", "AllyOutlineEnabled",
    "AllyOutlineR", "AllyOutlineG", "AllyOutlineB", "EnemyOutlineEnabled", "EnemyOutlineR", "EnemyOutlineG",
    "EnemyOutlineB", "OutlineThickness3D", "PlayerName", "HomeRankMode", "KeyForward", "KeyBackward", "KeyLeft",
    "KeyRight", "KeyJump", "KeyCrouch", "KeyWalk", "KeyReload", "KeyDrop", "KeyInteract", "KeyOffhandModifier",
    "KeyInspect", "KeyBuyMenu", "KeyPrimary", "KeyPistol", "KeyKnife", "KeyFlashbang", "KeySmoke", "KeyHE",
    "KeyMolotov", "KeyBomb", "KeyQuickSwitch", "KeyChat", "KeyTeamChat", "KeyScoreboard", "KeyReady",
    "KeyTeamSwitch", "VoiceInputDevice", "VoiceInputGain", "VoiceTeammateVolume", "VoiceEnemyVolume",
    "VoiceAutoLevel", "VoiceLevelTarget", "VoiceLevelSmoothing", "KeyPtt", "Back"};

// The order in which the options appear on the page, which differs from the enum's: the profile
// rows come first and the voice rows precede the key bindings. It must follow the order the row
// functions write in, or moving through the options would jump about the screen.
constexpr std::array<O, kSettingsOptionCount> kPageOrder{
    O::PlayerName, O::HomeRankMode, O::MouseSensitivity, O::MouseDpi, O::InvertY, O::FieldOfView,
    O::CrosshairEditor, O::Resolution, O::WindowMode, O::Monitor, O::FpsCap, O::Vsync, O::Fxaa, O::HudScale,
    O::WorldSaturation, O::WorldBrightness, O::PlayerSaturation, O::PlayerBrightness, O::AllyOutlineEnabled,
    O::AllyOutlineR, O::AllyOutlineG, O::AllyOutlineB, O::EnemyOutlineEnabled, O::EnemyOutlineR, O::EnemyOutlineG,
    O::EnemyOutlineB, O::OutlineThickness3D, O::AudioOutputDevice, O::MasterVolume, O::CombatVolume,
    O::ExplosionVolume, O::AmbienceVolume, O::MovementVolume, O::UiVolume, O::TinnitusVolume, O::ReverbVolume,
    O::ViewmodelOffsetRight, O::ViewmodelOffsetUp, O::ViewmodelOffsetForward, O::ViewmodelInwardTilt,
    O::ViewmodelMuzzleLift, O::VoiceInputDevice, O::VoiceInputGain, O::VoiceTeammateVolume, O::VoiceEnemyVolume,
    O::VoiceAutoLevel, O::VoiceLevelTarget, O::VoiceLevelSmoothing, O::KeyPtt, O::KeyForward, O::KeyBackward,
    O::KeyLeft, O::KeyRight, O::KeyJump, O::KeyCrouch, O::KeyWalk, O::KeyReload, O::KeyDrop, O::KeyInteract,
    O::KeyOffhandModifier, O::KeyInspect, O::KeyBuyMenu, O::KeyPrimary, O::KeyPistol, O::KeyKnife, O::KeyFlashbang,
    O::KeySmoke, O::KeyHE, O::KeyMolotov, O::KeyBomb, O::KeyQuickSwitch, O::KeyChat, O::KeyTeamChat,
    O::KeyScoreboard, O::KeyReady, O::KeyTeamSwitch, O::Back};

struct KeyLine {
  O option;
  std::string_view label;
};
// The rows of the keybind section, in display order. Push-to-talk is absent because voice_rows
// writes it among the voice settings.
constexpr KeyLine kKeyLines[] = {
    {O::KeyForward, "Forward"},          {O::KeyBackward, "Backward"},       {O::KeyLeft, "Left"},
    {O::KeyRight, "Right"},              {O::KeyJump, "Jump"},               {O::KeyCrouch, "Crouch"},
    {O::KeyWalk, "Walk"},                {O::KeyReload, "Reload"},           {O::KeyDrop, "Drop Weapon"},
    {O::KeyInteract, "Pickup / Interact"}, {O::KeyOffhandModifier, "Offhand Modifier"},
    {O::KeyInspect, "Inspect Weapon"},   {O::KeyBuyMenu, "Buy Menu"},        {O::KeyPrimary, "Primary Weapon"},
    {O::KeyPistol, "Pistol"},            {O::KeyKnife, "Knife"},             {O::KeyFlashbang, "Flashbang"},
    {O::KeySmoke, "Smoke"},              {O::KeyHE, "HE Grenade"},           {O::KeyMolotov, "Molotov"},
    {O::KeyBomb, "Bomb"},                {O::KeyQuickSwitch, "Quick Switch"}, {O::KeyChat, "Chat"},
    {O::KeyTeamChat, "Team Chat"},       {O::KeyScoreboard, "Scoreboard"},   {O::KeyReady, "Ready Up"},
    {O::KeyTeamSwitch, "Switch Team"},
};

// A number the arrows step within its range.
struct Stepped {
  O option;
  // The name handed to ranged_setting, which supplies the field and its limits. It has to match
  // the name used there exactly.
  std::string_view key;
  f32 step;
};
// Adding a row here makes an option both adjustable and resettable, since both paths go through
// ranged_of. The page row still has to be written separately.
const Stepped kStepped[] = {
    {O::FieldOfView, "fov", 5.0f},
    {O::HudScale, "hud_scale", 0.05f},
    {O::WorldSaturation, "world_saturation", 0.05f},
    {O::WorldBrightness, "world_brightness", 0.05f},
    {O::PlayerSaturation, "player_saturation", 0.05f},
    {O::PlayerBrightness, "player_brightness", 0.05f},
    {O::OutlineThickness3D, "outline_thickness_3d", 0.001f},
    {O::MasterVolume, "master_volume", 0.1f},
    {O::CombatVolume, "combat_volume", 0.1f},
    {O::ExplosionVolume, "explosion_volume", 0.1f},
    {O::AmbienceVolume, "ambience_volume", 0.1f},
    {O::MovementVolume, "movement_volume", 0.1f},
    {O::UiVolume, "ui_volume", 0.1f},
    {O::TinnitusVolume, "tinnitus_volume", 0.1f},
    {O::ReverbVolume, "reverb_volume", 0.1f},
    {O::ViewmodelOffsetRight, "viewmodel_offset_right_cm", 0.5f},
    {O::ViewmodelOffsetUp, "viewmodel_offset_up_cm", 0.5f},
    {O::ViewmodelOffsetForward, "viewmodel_offset_forward_cm", 0.5f},
    {O::ViewmodelInwardTilt, "viewmodel_tilt_degrees", 1.0f},
    {O::ViewmodelMuzzleLift, "viewmodel_muzzle_lift_degrees", 0.5f},
    {O::VoiceInputGain, "voice_input_gain", 0.1f},
    {O::VoiceTeammateVolume, "voice_teammate_volume", 0.1f},
    {O::VoiceEnemyVolume, "voice_enemy_volume", 0.1f},
    {O::VoiceLevelTarget, "voice_level_target_dbfs", 1.0f},
    {O::VoiceLevelSmoothing, "voice_level_halflife_s", 1.0f},
    {O::MouseSensitivity, "mouse_sensitivity", 0.0f},
};

// Null means the option is not in kStepped, which sends the callers on to their other tables.
const RangedSetting* ranged_of(O option) {
  for (const Stepped& s : kStepped)
    if (s.option == option) return ranged_setting(s.key);
  return nullptr;
}

f32 step_of(O option) {
  for (const Stepped& s : kStepped)
    if (s.option == option) return s.step;
  return 0.0f;
}

// Pairs an on/off option with its field, so that adjusting and resetting share one table.
struct Toggle {
  O option;
  bool GameSettings::* field;
};
constexpr Toggle kToggles[] = {
    {O::InvertY, &GameSettings::invert_y},
    {O::Fxaa, &GameSettings::fxaa},
    {O::AllyOutlineEnabled, &GameSettings::ally_outline_enabled},
    {O::EnemyOutlineEnabled, &GameSettings::enemy_outline_enabled},
    {O::VoiceAutoLevel, &GameSettings::voice_auto_level},
};

// A channel of an outline colour.
std::optional<std::pair<Rgb GameSettings::*, usize>> channel_of(O option) {
  switch (option) {
    case O::AllyOutlineR: return std::pair{&GameSettings::ally_outline_color, usize{0}};
    case O::AllyOutlineG: return std::pair{&GameSettings::ally_outline_color, usize{1}};
    case O::AllyOutlineB: return std::pair{&GameSettings::ally_outline_color, usize{2}};
    case O::EnemyOutlineR: return std::pair{&GameSettings::enemy_outline_color, usize{0}};
    case O::EnemyOutlineG: return std::pair{&GameSettings::enemy_outline_color, usize{1}};
    case O::EnemyOutlineB: return std::pair{&GameSettings::enemy_outline_color, usize{2}};
    default: return std::nullopt;
  }
}

constexpr std::array<Size, 6> kResolutions{{{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440},
                                            {3840, 2160}}};
constexpr std::array<u32, 6> kFpsCaps{60, 120, 144, 240, 500, 1000};

// Finds a value in a list of choices. A value that is not there, for example one edited by hand,
// counts as standing at the index passed as otherwise.
template <class T, usize N>
usize position_in(const std::array<T, N>& list, const T& value, usize otherwise) {
  const auto it = std::ranges::find(list, value);
  return it == list.end() ? otherwise : static_cast<usize>(it - list.begin());
}

template <class T, usize N>
T stepped_entry(const std::array<T, N>& list, usize position, i32 direction) {
  const i32 n = static_cast<i32>(N);
  // Wraps at both ends. In C++ the remainder of a negative number is negative, so n is added
  // before the second remainder: from position 0 of 6 with direction -1, -1 becomes 5, the last
  // entry.
  return list[static_cast<usize>(((static_cast<i32>(position) + direction) % n + n) % n)];
}

f32 stepped_number(f32 old, f32 step, f32 direction, f32 min, f32 max) {
  // A NaN would pass through the arithmetic and the clamp unchanged, so a non-finite value
  // restarts at the minimum and the setting becomes adjustable again.
  if (!std::isfinite(old)) return min;
  return std::clamp(old + direction * step, min, max);
}

// The step grows with the value: 0.01 below 1, 0.05 from 1 up to 5, and 0.1 from 5. The first
// limit sits slightly under 1 because repeated additions of 0.01 can end just short of it, and
// such a value should count as 1. Stepping down from 1.00 gives 0.95, and from there the steps are
// 0.01.
f32 sensitivity_step(f32 value) { return value < 0.999999f ? 0.01f : value < 5.0f ? 0.05f : 0.1f; }

std::string_view on_off(bool value) { return value ? "ON" : "OFF"; }

std::string_view rank_mode_text(HomeRankMode mode) {
  constexpr std::string_view kTexts[] = {"AUTO", "COMPETITIVE", "CASUAL"};
  // The enum value is the index, so the texts must follow the order of the HomeRankMode
  // enumerators.
  return kTexts[static_cast<usize>(mode)];
}

std::string_view vsync_text(VsyncMode mode) {
  constexpr std::string_view kTexts[] = {"OFF", "ON", "ADAPTIVE"};
  return kTexts[static_cast<usize>(mode)];
}

// No stored device means the system default. Without a pretty function the stored name is shown as
// it is; either way device_display shortens it.
std::string device_text(const std::optional<std::string>& device,
                        const std::function<std::string(std::string_view)>& pretty) {
  if (!device) return "(system default)";
  return device_display(pretty ? pretty(*device) : *device);
}

void blank(std::vector<MenuLine>& lines) { lines.push_back({std::nullopt, std::string()}); }
void plain(std::vector<MenuLine>& lines, std::string text) { lines.push_back({std::nullopt, std::move(text)}); }

// The page being written: its lines, and the shapes of the rows it is made of (each row starts with
// the cursor, ">" on the selected option).
struct PageWriter {
  // Both references belong to the caller, so a writer must not outlive the page input or the
  // settings it was made from.
  const SettingsPageInput& input;
  const GameSettings& s;
  std::vector<MenuLine> lines;

  std::string_view cursor(O option) const { return option == input.selection ? ">" : " "; }
  // Attaches the option to its row. window_settings_page searches for this same action to find
  // where the selection is.
  void entry(O option, std::string text) { lines.push_back({MenuAction{MenuAction::Settings{option}}, std::move(text)}); }
  // Two blank lines set a section off from the one above. The first section is written by hand in
  // settings_page_lines because it has no rows before it.
  void section(std::string_view header) {
    blank(lines);
    blank(lines);
    plain(lines, std::string(header));
  }
  void number(O option, std::string_view label, f32 value) {
    entry(option, fmt::format("{} {} < {:.2f} >", cursor(option), label, value));
  }
  void percent(O option, std::string_view label, f32 value) {
    entry(option, fmt::format("{} {} < {}% >", cursor(option), label, whole_percent(value)));
  }
  void toggle(O option, std::string_view label, bool value) {
    entry(option, fmt::format("{} {} [ {} ]", cursor(option), label, on_off(value)));
  }
  // A sound device by the name the system shows for it.
  void device(O option, std::string_view label, const std::optional<std::string>& chosen,
              const std::function<std::string(std::string_view)>& pretty) {
    entry(option, fmt::format("{} {} [ {} ]", cursor(option), label, device_text(chosen, pretty)));
  }
  // A signed offset with one decimal and its unit.
  void offset(O option, std::string_view label, f32 value, std::string_view unit) {
    entry(option, fmt::format("{} {} < {:+.1f}{} >", cursor(option), label, value, unit));
  }
  // The key bound to an action, or "..." while the selected one waits for a key.
  void key(O option, std::string_view label) {
    // Needs an option that binding_member knows: for any other it returns null, and reading
    // through a null member pointer is undefined. The label is padded to 20 characters so that the
    // brackets line up.
    if (input.waiting_for_keybind && option == input.selection) {
      entry(option, fmt::format("{} {:20} [ ... ]", cursor(option), label));
    } else {
      entry(option, fmt::format("{} {:20} [ {} ]", cursor(option), label, binding_display(s.*binding_member(option))));
    }
  }
  // An outline's switch and its three colour channels, whose options follow `first` in order.
  void outline(O on, std::string_view who, bool enabled, const Rgb& rgb, O first) {
    toggle(on, fmt::format("{} Outline", who), enabled);
    constexpr std::string_view kChannels[] = {"R", "G", "B"};
    for (usize c = 0; c < 3; ++c) {
      // Relies on the R, G and B options being consecutive in the enum. Placing another option
      // between them would attach the wrong action to a row.
      const O option = static_cast<O>(static_cast<usize>(first) + c);
      entry(option, fmt::format("{} {} Outline {} < {} >", cursor(option), who, kChannels[c], rgb[c]));
    }
  }
};

void profile_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  // The trailing underscore acts as the caret while the name is being typed. The stored name is
  // not touched by the drawing.
  const std::string name =
      page.input.editing_player_name ? std::string(page.input.text_input_buffer) + "_" : s.player_name;
  page.entry(O::PlayerName, fmt::format("{} Player Name [ {} ]", page.cursor(O::PlayerName), name));
  page.entry(O::HomeRankMode, fmt::format("{} Rank Display < {} >", page.cursor(O::HomeRankMode),
                                          rank_mode_text(s.home_rank_mode)));
}

void aim_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  // Centimetres of mouse travel for a full turn.
  const f32 cm = 914.39996f / ((static_cast<f32>(s.mouse_dpi) * s.mouse_sensitivity) * 0.022f);
  page.entry(O::MouseSensitivity, fmt::format("{} Mouse Sensitivity < {:.2f} > ({:.1f} cm/360 @ {} DPI)",
                                              page.cursor(O::MouseSensitivity), s.mouse_sensitivity, cm,
                                              s.mouse_dpi));
  page.entry(O::MouseDpi, fmt::format("{} Mouse DPI < {} >", page.cursor(O::MouseDpi), s.mouse_dpi));
  page.toggle(O::InvertY, "Invert Y Axis", s.invert_y);
  page.entry(O::FieldOfView, fmt::format("{} Horizontal FOV < {:.0f} >", page.cursor(O::FieldOfView), s.fov.value));
  page.entry(O::CrosshairEditor, fmt::format("{} Crosshair Editor [ OPEN → ]", page.cursor(O::CrosshairEditor)));
}

void display_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  page.entry(O::Resolution, fmt::format("{} Resolution < {}x{} >", page.cursor(O::Resolution), s.resolution.first,
                                        s.resolution.second));
  page.entry(O::WindowMode,
             fmt::format("{} Window Mode < {} >", page.cursor(O::WindowMode), window_mode_page_text(s.window_mode)));
  page.entry(O::Monitor, fmt::format("{} Monitor < {} >", page.cursor(O::Monitor),
                                     monitor_text(s.monitor_index, page.input.monitors)));
  page.entry(O::FpsCap, fmt::format("{} FPS Cap < {} >", page.cursor(O::FpsCap), s.fps_cap));
  page.entry(O::Vsync, fmt::format("{} V-Sync < {} >", page.cursor(O::Vsync), vsync_text(s.vsync)));
  page.toggle(O::Fxaa, "FXAA", s.fxaa);
  page.number(O::HudScale, "HUD Scale", s.hud_scale);
}

void visibility_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  page.number(O::WorldSaturation, "World Saturation", s.world_saturation);
  page.number(O::WorldBrightness, "World Brightness", s.world_brightness);
  page.number(O::PlayerSaturation, "Player Saturation", s.player_saturation);
  page.number(O::PlayerBrightness, "Player Brightness", s.player_brightness);
  page.outline(O::AllyOutlineEnabled, "Ally", s.ally_outline_enabled, s.ally_outline_color, O::AllyOutlineR);
  page.outline(O::EnemyOutlineEnabled, "Enemy", s.enemy_outline_enabled, s.enemy_outline_color, O::EnemyOutlineR);
  // Three decimals are needed because the arrows move this value by 0.001, a change that two
  // decimals would often hide.
  page.entry(O::OutlineThickness3D, fmt::format("{} 3D Outline Thickness < {:.3f} >",
                                                page.cursor(O::OutlineThickness3D), s.outline_thickness_3d));
}

void audio_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  page.device(O::AudioOutputDevice, "Output Device", s.audio_output_device, page.input.output_pretty);
  page.percent(O::MasterVolume, "Master Volume", s.master_volume);
  page.percent(O::CombatVolume, "Combat (tied)", s.combat_volume);
  page.percent(O::ExplosionVolume, "Explosions", s.explosion_volume);
  page.percent(O::AmbienceVolume, "Ambience", s.ambience_volume);
  page.percent(O::MovementVolume, "Movement (Jump/Land)", s.movement_volume);
  page.percent(O::UiVolume, "UI / Hit Markers", s.ui_volume);
  page.percent(O::TinnitusVolume, "Flash Ring", s.tinnitus_volume);
  page.percent(O::ReverbVolume, "Reverb (Rooms)", s.reverb_volume);
}

void viewmodel_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  page.offset(O::ViewmodelOffsetRight, "Gun Right/Left", s.viewmodel_offset_right_cm, " cm");
  page.offset(O::ViewmodelOffsetUp, "Gun Up/Down", s.viewmodel_offset_up_cm, " cm");
  page.offset(O::ViewmodelOffsetForward, "Gun Forward/Back", s.viewmodel_offset_forward_cm, " cm");
  page.entry(O::ViewmodelInwardTilt, fmt::format("{} Gun Inward Angle < {:.1f}° >",
                                                 page.cursor(O::ViewmodelInwardTilt), s.viewmodel_tilt_degrees.value));
  page.offset(O::ViewmodelMuzzleLift, "Gun Muzzle Up Angle", s.viewmodel_muzzle_lift_degrees.value, "°");
}

void voice_rows(PageWriter& page) {
  const GameSettings& s = page.s;
  page.device(O::VoiceInputDevice, "Input Device", s.voice_input_device, page.input.input_pretty);
  page.percent(O::VoiceInputGain, "Input Gain", s.voice_input_gain);
  page.percent(O::VoiceTeammateVolume, "Teammate Volume", s.voice_teammate_volume);
  page.percent(O::VoiceEnemyVolume, "Enemy Volume", s.voice_enemy_volume);
  page.toggle(O::VoiceAutoLevel, "Auto-Level Voice", s.voice_auto_level);
  // The full i32 limits are passed because the values are printed as whole numbers and need no
  // narrower bounds here.
  const i32 lo = std::numeric_limits<i32>::min(), hi = std::numeric_limits<i32>::max();
  page.entry(O::VoiceLevelTarget, fmt::format("{} Target Loudness < {} dB >", page.cursor(O::VoiceLevelTarget),
                                              hud_trunc_in(s.voice_level_target_dbfs, lo, hi)));
  page.entry(O::VoiceLevelSmoothing, fmt::format("{} Smoothing < {}s >", page.cursor(O::VoiceLevelSmoothing),
                                                 hud_trunc_in(s.voice_level_halflife_s, lo, hi)));
  page.key(O::KeyPtt, "Push-to-Talk");
}

// BACK, the question of a display change waiting for confirmation, and the keys' help line.
void page_end(PageWriter& page) {
  const GameSettings& s = page.s;
  std::vector<MenuLine>& lines = page.lines;
  blank(lines);
  blank(lines);
  const std::string dashes(33, '-');
  plain(lines, dashes);
  page.entry(O::Back, fmt::format("{} BACK", page.cursor(O::Back)));
  if (page.input.display_change_pending) {
    plain(lines, dashes);
    std::string mode(window_mode_page_text(s.window_mode));
    // Lowers each letter by shifting it from 'A' to 'a', which is right because the mode texts
    // consist of capitals A to Z. A space, digit or hyphen in one of them would turn into a
    // different character.
    std::ranges::transform(mode, mode.begin(), [](char c) { return static_cast<char>(c - 'A' + 'a'); });
    plain(lines, fmt::format("Apply {}x{} {}? [Enter] Yes [Esc] No", s.resolution.first, s.resolution.second, mode));
    blank(lines);
  }
  blank(lines);
  plain(lines, "[Up/Down] Navigate [Left/Right] Adjust [Enter] Edit/Rebind [R] Reset");
  blank(lines);
}

}  // namespace settings_page_cpp

std::span<const SettingsOption> settings_page_order() { return settings_page_cpp::kPageOrder; }

// Gives the option's place in the page order. An option missing from the order would yield the
// array's size, one past the last valid index.
usize settings_page_index(SettingsOption option) {
  const auto& order = settings_page_cpp::kPageOrder;
  return static_cast<usize>(std::ranges::find(order, option) - order.begin());
}

std::string_view settings_option_name(SettingsOption option) {
  return settings_page_cpp::kNames[static_cast<usize>(option)];
}

// Depends on the enum keeping the key options from KeyForward to KeyTeamSwitch together. KeyPtt
// lies outside that run, among the voice options, and is tested separately.
bool is_key_option(SettingsOption option) {
  return (option >= SettingsOption::KeyForward && option <= SettingsOption::KeyTeamSwitch) ||
         option == SettingsOption::KeyPtt;
}

// Maps a key option to the settings field that holds its binding. It returns null for other
// options, and reset_setting uses that to tell whether an option is a key at all. A new key option
// needs a row here as well as in kKeyLines.
std::string GameSettings::* binding_member(SettingsOption option) {
  using O = SettingsOption;
  using G = GameSettings;
  static constexpr std::pair<O, std::string G::*> kMembers[] = {
      {O::KeyForward, &G::key_forward},     {O::KeyBackward, &G::key_backward},
      {O::KeyLeft, &G::key_left},           {O::KeyRight, &G::key_right},
      {O::KeyJump, &G::key_jump},           {O::KeyCrouch, &G::key_crouch},
      {O::KeyWalk, &G::key_walk},           {O::KeyReload, &G::key_reload},
      {O::KeyDrop, &G::key_drop},           {O::KeyInteract, &G::key_interact},
      {O::KeyOffhandModifier, &G::key_offhand_modifier}, {O::KeyInspect, &G::key_inspect},
      {O::KeyBuyMenu, &G::key_buy_menu},    {O::KeyPrimary, &G::key_primary},
      {O::KeyPistol, &G::key_pistol},       {O::KeyKnife, &G::key_knife},
      {O::KeyFlashbang, &G::key_flashbang}, {O::KeySmoke, &G::key_smoke},
      {O::KeyHE, &G::key_he},               {O::KeyMolotov, &G::key_molotov},
      {O::KeyBomb, &G::key_bomb},           {O::KeyQuickSwitch, &G::key_quick_switch},
      {O::KeyChat, &G::key_chat},           {O::KeyTeamChat, &G::key_team_chat},
      {O::KeyScoreboard, &G::key_scoreboard}, {O::KeyReady, &G::key_ready},
      {O::KeyTeamSwitch, &G::key_team_switch}, {O::KeyPtt, &G::key_ptt},
  };
  for (const auto& [o, member] : kMembers)
    if (o == option) return member;
  return nullptr;
}

// Shortens a stored key name for the page: exact names are looked up first, then known prefixes
// are cut off, so "KeyW" shows as W, "Digit1" as 1 and "MouseButton6" as M6. Other names, such as
// "F5", are shown unchanged. Left and right modifiers share one text, so the page does not tell
// them apart.
std::string binding_display(std::string_view stored) {
  static constexpr std::pair<std::string_view, std::string_view> kWhole[] = {
      {"Tab", "TAB"},          {"Escape", "ESC"},       {"Space", "SPACE"},
      {"Enter", "ENTER"},      {"ShiftLeft", "SHIFT"},  {"ShiftRight", "SHIFT"},
      {"ControlLeft", "CTRL"}, {"ControlRight", "CTRL"}, {"AltLeft", "ALT"},
      {"AltRight", "ALT"},     {"MouseLeft", "M1"},     {"MouseRight", "M2"},
      {"MouseMiddle", "M3"},   {"MouseBack", "M4"},     {"MouseForward", "M5"},
      {"MouseWheelUp", "WHEEL UP"}, {"MouseWheelDown", "WHEEL DOWN"},
  };
  for (const auto& [text, shown] : kWhole)
    if (stored == text) return std::string(shown);
  // 11 is the length of "MouseButton"; the 3 and 5 below are likewise the lengths of their
  // prefixes.
  if (stored.starts_with("MouseButton")) return "M" + std::string(stored.substr(11));
  if (stored.starts_with("Key")) return std::string(stored.substr(3));
  if (stored.starts_with("Digit")) return std::string(stored.substr(5));
  return std::string(stored);
}

i32 whole_percent(f32 factor) {
  return hud_trunc_in(factor * 100.0f, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max());
}

// Keeps names of up to 40 characters and cuts longer ones to 37 plus three dots, which makes 40
// again. Characters are counted as UTF-8 sequences, not bytes, so a cut does not fall inside a
// multi-byte letter.
std::string device_display(std::string_view pretty) {
  usize at = 0, chars = 0, cut = 0;
  while (at < pretty.size()) {
    // Remembers the byte offset after 37 characters. Whether it is needed is known only once the
    // whole name has been counted.
    if (chars == 37) cut = at;
    // The minimum of 1 keeps the loop moving if the sequence length comes back as 0.
    at += std::max<usize>(torvu::utf8::sequence_length(pretty, at), 1);
    ++chars;
  }
  if (chars <= 40) return std::string(pretty);
  return std::string(pretty.substr(0, cut)) + "...";
}

std::string_view window_mode_page_text(WindowMode mode) {
  // Indexed by the enum value, so the order must match the WindowMode enumerators. page_end also
  // relies on these texts being plain capitals.
  constexpr std::string_view kTexts[] = {"WINDOWED", "BORDERLESS", "EXCLUSIVE"};
  return kTexts[static_cast<usize>(mode)];
}

std::string monitor_text(std::optional<u32> index, std::span<const SettingsMonitor> monitors) {
  if (!index) return "Current";
  // Widened before adding 1, so the largest 32-bit index does not wrap round to 0.
  const u64 shown = static_cast<u64>(*index) + 1;
  // A saved index can exceed the monitors now present. It is then shown as disconnected and left
  // unchanged in the settings.
  if (*index < monitors.size()) {
    const SettingsMonitor& m = monitors[*index];
    return fmt::format("{}: {} ({}x{})", shown, m.name, m.size.first, m.size.second);
  }
  return fmt::format("{} (disconnected)", shown);
}

std::vector<MenuLine> settings_page_lines(const SettingsPageInput& input) {
  using namespace settings_page_cpp;
  // Without settings the page shows the built-in defaults, so it can be drawn before any have been
  // loaded.
  static const GameSettings kFallback;
  const GameSettings& s = input.settings != nullptr ? *input.settings : kFallback;
  PageWriter page{input, s};
  // Room for the whole page, which comes to 107 lines, or 110 with the display question. Going
  // over would cost a reallocation and nothing more.
  page.lines.reserve(112);
  plain(page.lines, "SETTINGS");
  blank(page.lines);
  plain(page.lines, "--- PROFILE ---");
  profile_rows(page);
  page.section("--- AIM ---");
  aim_rows(page);
  page.section("--- DISPLAY ---");
  display_rows(page);
  page.section("--- VISIBILITY ---");
  visibility_rows(page);
  page.section("--- AUDIO ---");
  audio_rows(page);
  page.section("--- VIEWMODEL ---");
  viewmodel_rows(page);
  page.section("--- VOICE CHAT ---");
  voice_rows(page);
  page.section("--- KEYBINDS ---");
  for (const KeyLine& line : kKeyLines) page.key(line.option, line.label);
  page_end(page);
  // The explicit move is needed because lines is a member of page; a plain return would copy every
  // line.
  return std::move(page.lines);
}

// The number of rows that fit in the given height, at least 4. A height of 720 leaves 660, and 660
// / 28.6 rounds down to 23. Very small heights are treated as 100, which would give 3 rows, so the
// final minimum applies.
usize settings_page_rows(f32 height) {
  const f32 avail = std::max(height - 40.0f - 20.0f, 100.0f);
  const f32 rows = std::floor(avail / 28.6f);
  return rows >= 4.0f ? static_cast<usize>(rows) : 4;
}

// Cuts the page to a window around the selected option, with marker lines where something is left
// out. Lines that already fit are returned unchanged.
std::vector<MenuLine> window_settings_page(std::vector<MenuLine> lines, f32 height, SettingsOption selection,
                                           bool display_change_pending) {
  const usize n = lines.size(), rows = settings_page_rows(height);
  if (n <= rows) return lines;
  // Two rows are held back for the markers above and below. At either end of the page one marker
  // is missing, and the result is a row shorter.
  const usize visible = std::max<usize>(rows - 2, 1);
  // The highest start that still fills the window. It cannot go below zero, because n is greater
  // than rows here.
  const usize last = n - visible;
  // Stays 0 when the selection has no line, which shows the top of the page.
  usize p = 0;
  for (usize i = 0; i < n; ++i) {
    if (lines[i].action == MenuAction{MenuAction::Settings{selection}}) {
      p = i;
      break;
    }
  }
  const usize start = display_change_pending ? last : std::min(last, p > visible / 2 ? p - visible / 2 : 0);
  std::vector<MenuLine> shown;
  shown.reserve(visible + 2);
  if (start > 0) shown.push_back({std::nullopt, " ▲ more above"});
  for (usize i = start; i < start + visible; ++i) shown.push_back(std::move(lines[i]));
  if (start + visible < n) shown.push_back({std::nullopt, " ▼ more below"});
  return shown;
}

// Names the follow-up work a changed option needs. Options that fall to the default report None,
// so a new option that needs more than a stored value has to be added here.
SettingEffect setting_effect(SettingsOption option) {
  using settings_page_cpp::O;
  switch (option) {
    case O::Resolution:
    case O::WindowMode:
    case O::Monitor: return SettingEffect::Display;
    case O::Vsync:
    case O::Fxaa: return SettingEffect::Apply;
    case O::HudScale: return SettingEffect::HudRebuild;
    case O::FpsCap: return SettingEffect::FpsCap;
    case O::VoiceInputGain: return SettingEffect::VoiceGain;
    case O::AudioOutputDevice: return SettingEffect::OutputDevice;
    case O::VoiceInputDevice: return SettingEffect::InputDevice;
    default: return SettingEffect::None;
  }
}

// Moves an option by one step in the given direction and returns true if the option is one it
// handles. The tables are tried first and the switch covers the rest. Monitor, sound devices, the
// player name and key bindings return false, which leaves them to the caller. True does not mean
// the value moved, since it may already be at its limit.
bool adjust_setting(GameSettings& s, SettingsOption option, i32 direction) {
  using namespace settings_page_cpp;
  const f32 d = static_cast<f32>(direction);
  if (const RangedSetting* ranged = ranged_of(option)) {
    f32& value = ranged->field(s);
    // Sensitivity has a step of 0 in kStepped because its real step depends on the current value.
    const f32 step = option == O::MouseSensitivity ? sensitivity_step(value) : step_of(option);
    value = stepped_number(value, step, d, ranged->min, ranged->max);
    return true;
  }
  for (const Toggle& t : kToggles) {
    if (t.option == option) {
      // A toggle flips for either direction, so left and right do the same.
      s.*t.field = !(s.*t.field);
      return true;
    }
  }
  if (const auto channel = channel_of(option)) {
    u8& value = (s.*channel->first)[channel->second];
    // Computed as a wider integer and clamped before narrowing: 253 plus 5 is 258 and becomes 255,
    // where a plain byte would wrap to 2.
    value = static_cast<u8>(std::clamp(static_cast<i32>(value) + 5 * direction, 0, 255));
    return true;
  }
  switch (option) {
    case O::MouseDpi:
      // 64 bits: a hand-edited DPI near the top of the range would overflow a 32-bit sum.
      s.mouse_dpi = static_cast<u32>(std::clamp<i64>(static_cast<i64>(s.mouse_dpi) + 50 * direction, 100, 25600));
      return true;
    case O::HomeRankMode: s.home_rank_mode = cycled3(s.home_rank_mode, direction); return true;
    case O::WindowMode: s.window_mode = cycled3(s.window_mode, direction); return true;
    case O::Vsync: s.vsync = cycled3(s.vsync, direction); return true;
    case O::Resolution:
      // A resolution outside the list counts as the first entry, so one step right goes to
      // 1366x768 and one step left wraps to 3840x2160.
      s.resolution = stepped_entry(kResolutions, position_in(kResolutions, s.resolution, 0), direction);
      return true;
    // An unlisted cap counts as the last entry, 1000, so one step left gives 500 and one step
    // right wraps to 60.
    case O::FpsCap: s.fps_cap = stepped_entry(kFpsCaps, position_in(kFpsCaps, s.fps_cap, 5), direction); return true;
    default: return false;
  }
}

// Copies one option's value from defaults and returns false for options that hold no value, such
// as Back. It covers more than adjust_setting: key bindings, the player name, the monitor and the
// sound devices can be reset even though the arrows do not step them here.
bool reset_setting(GameSettings& s, const GameSettings& defaults, SettingsOption option) {
  using namespace settings_page_cpp;
  if (const RangedSetting* ranged = ranged_of(option)) {
    // field is called on a mutable object because adjust_setting writes through the same accessor;
    // defaults is const, so a local copy is read instead.
    GameSettings from = defaults;
    ranged->field(s) = ranged->field(from);
    return true;
  }
  for (const Toggle& t : kToggles) {
    if (t.option == option) {
      s.*t.field = defaults.*t.field;
      return true;
    }
  }
  if (const auto channel = channel_of(option)) {
    (s.*channel->first)[channel->second] = (defaults.*channel->first)[channel->second];
    return true;
  }
  // Must come after the ranged, toggle and colour tables only by convention, since no option
  // appears in more than one; null passes the option on to the switch.
  if (std::string GameSettings::* member = binding_member(option)) {
    s.*member = defaults.*member;
    return true;
  }
  switch (option) {
    case O::MouseDpi: s.mouse_dpi = defaults.mouse_dpi; return true;
    case O::HomeRankMode: s.home_rank_mode = defaults.home_rank_mode; return true;
    case O::WindowMode: s.window_mode = defaults.window_mode; return true;
    case O::Vsync: s.vsync = defaults.vsync; return true;
    case O::Resolution: s.resolution = defaults.resolution; return true;
    case O::FpsCap: s.fps_cap = defaults.fps_cap; return true;
    case O::Monitor: s.monitor_index = defaults.monitor_index; return true;
    case O::PlayerName: s.player_name = defaults.player_name; return true;
    case O::AudioOutputDevice: s.audio_output_device = defaults.audio_output_device; return true;
    case O::VoiceInputDevice: s.voice_input_device = defaults.voice_input_device; return true;
    default: return false;
  }
}

}  // namespace varlen::client
