// The settings page below the game: the golden default page, its windowing, the value texts and
// the Left/Right and R rules on the record.
#include "client/menu/settings_page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace varlen::client {
namespace {

using O = SettingsOption;

// Ends the last line with a newline too, so the golden file must do the same.
std::string joined(const std::vector<MenuLine>& lines) {
  std::string out;
  for (const MenuLine& line : lines) out += line.text + "\n";
  return out;
}

// A file that cannot be opened gives an empty string, so the comparison with the page fails
// instead of passing unnoticed.
std::string golden(std::string_view name) {
  std::ifstream in(std::string(VARLEN_MENU_GOLDEN_DIR) + "/" + std::string(name));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the lines that carry an action. BACK is among them, while headings, dividers and hints
// carry none.
usize settings_lines(const std::vector<MenuLine>& lines) {
  return static_cast<usize>(std::ranges::count_if(lines, [](const MenuLine& l) { return l.action.has_value(); }));
}

// Returns a reference into `lines`, so the vector must live as long as the result is used. A
// temporary page is fine when the text is read within the same expression.
const MenuLine& line_of(const std::vector<MenuLine>& lines, O option) {
  for (const MenuLine& line : lines)
    if (line.action == MenuAction{MenuAction::Settings{option}}) return line;
  // ADD_FAILURE records the failure but does not leave the function, so there must still be a line
  // to refer to; being static, it outlives the call.
  static const MenuLine kNone;
  ADD_FAILURE() << "no line for " << settings_option_name(option);
  return kNone;
}

TEST(SettingsPage, TheDefaultPageIsItsGoldenWithAndWithoutTheConfirmationPrompt) {
  const GameSettings s;
  SettingsPageInput input;
  input.settings = &s;
  input.selection = O::Back;
  const std::vector<MenuLine> page = settings_page_lines(input);
  EXPECT_EQ(settings_lines(page), 77u);
  EXPECT_EQ(joined(page), golden("settings_default.txt"));
  for (const MenuLine& line : page) {
    if (line.action) {
      // The two sides must agree on each selectable line: BACK has to carry the cursor, and a
      // cursor on another row fails just as a missing one does.
      EXPECT_EQ(line.text.starts_with(">"), line.text == "> BACK") << line.text;
    }
  }
  const std::vector<std::string> ending{"", "[Up/Down] Navigate [Left/Right] Adjust [Enter] Edit/Rebind [R] Reset", ""};
  for (usize k = 0; k < 3; ++k) EXPECT_EQ(page[page.size() - 3 + k].text, ending[k]);

  input.display_change_pending = true;
  const std::vector<MenuLine> prompt = settings_page_lines(input);
  ASSERT_EQ(prompt.size(), page.size() + 3);
  // BACK is followed by the three prompt lines (divider, question, blank) and the three ending
  // lines, which makes it the seventh from the end. Without the prompt it is the fourth.
  const usize back = prompt.size() - 7;
  EXPECT_EQ(prompt[back].text, "> BACK");
  EXPECT_EQ(prompt[back + 1].text, std::string(33, '-'));
  EXPECT_EQ(prompt[back + 2].text, "Apply 1920x1080 borderless? [Enter] Yes [Esc] No");
  EXPECT_EQ(prompt[back + 3].text, "");
}

// Each shape of row marks the selected option with ">" and only it; a key row waiting for its
// new binding shows "..." in place of the key while the other key rows keep theirs.
TEST(SettingsPage, TheSelectedRowOfEveryShapeCarriesTheCursor) {
  GameSettings s;
  s.key_jump = "Space";
  s.key_ptt = "KeyV";
  s.master_volume = 0.25f;
  s.enemy_outline_color[1] = 7;
  s.viewmodel_offset_up_cm = -1.5f;
  const struct {
    O selected;
    bool waiting_for_key;
    std::string text;
  } kCases[] = {
      {O::HomeRankMode, false, "> Rank Display < AUTO >"},
      {O::InvertY, false, "> Invert Y Axis [ OFF ]"},
      {O::HudScale, false, "> HUD Scale < 1.00 >"},
      {O::MasterVolume, false, "> Master Volume < 25% >"},
      {O::EnemyOutlineG, false, "> Enemy Outline G < 7 >"},
      {O::ViewmodelOffsetUp, false, "> Gun Up/Down < -1.5 cm >"},
      {O::KeyJump, false, "> Jump                 [ SPACE ]"},
      {O::KeyJump, true, "> Jump                 [ ... ]"},
      {O::KeyPtt, true, "> Push-to-Talk         [ ... ]"},
  };
  for (const auto& c : kCases) {
    SettingsPageInput input;
    input.settings = &s;
    input.selection = c.selected;
    // The flag does not say which key is awaited; the page puts "..." on the selected row. Two
    // different key rows are tried to show that the dots follow the selection.
    input.waiting_for_keybind = c.waiting_for_key;
    const std::vector<MenuLine> page = settings_page_lines(input);
    EXPECT_EQ(line_of(page, c.selected).text, c.text);
    // Looks for both marks on all the other selectable rows, so a page that marks the right row
    // and a second one still fails.
    for (const MenuLine& line : page)
      if (line.action && line.action != MenuAction{MenuAction::Settings{c.selected}})
        EXPECT_FALSE(line.text.starts_with(">") || line.text.ends_with("[ ... ]")) << line.text;
  }
}

TEST(SettingsPage, WindowingAt720PixelsFollowsTheSelectionOrTheEnd) {
  EXPECT_EQ(settings_page_rows(720.0f), 23u);
  std::vector<MenuLine> sixty;
  // Each line's text is its index, so the texts below tell which part of the page is shown.
  for (usize i = 0; i < 60; ++i)
    sixty.push_back({MenuAction{MenuAction::Settings{settings_page_order()[i]}}, std::to_string(i)});
  const auto shown = [&](usize selected, bool pending) {
    return window_settings_page(sixty, 720.0f, settings_page_order()[selected], pending);
  };
  // A page that is cut shows 22 lines: here rows 0 to 20 and the marker, one fewer than the 23
  // that fit uncut.
  const std::vector<MenuLine> top = shown(5, false);
  ASSERT_EQ(top.size(), 22u);
  EXPECT_EQ(top.front().text, "0");
  EXPECT_EQ(top.back().text, " ▼ more below");
  // Row 50 is near the end, so the window starts at 39, which leaves 21 rows up to 59 below the
  // marker.
  const std::vector<MenuLine> deep = shown(50, false);
  ASSERT_EQ(deep.size(), 22u);
  EXPECT_EQ(deep.front().text, " ▲ more above");
  EXPECT_EQ(deep[1].text, "39");
  // The prompt stands at the end of the page, so a pending display change shows the end even
  // though row 5 is selected and out of sight.
  const std::vector<MenuLine> pending = shown(5, true);
  EXPECT_EQ(pending.front().text, " ▲ more above");
  EXPECT_EQ(pending[1].text, "39");
  EXPECT_EQ(pending.back().text, "59");
  // 23 lines are exactly as many as fit, so they come back whole and without a marker.
  EXPECT_EQ(window_settings_page(std::vector<MenuLine>(sixty.begin(), sixty.begin() + 23), 720.0f, O::Back, false).size(),
            23u);
}

TEST(SettingsPage, ValueForms) {
  GameSettings s;
  s.master_volume = 1.0f;
  ASSERT_TRUE(adjust_setting(s, O::MasterVolume, -1));
  ASSERT_TRUE(adjust_setting(s, O::MasterVolume, -1));
  // Two float steps of 0.1 down from 1.0 land just under 0.8. The page drops the fraction of the
  // percentage, so the row below reads 79% and not 80%.
  EXPECT_EQ(s.master_volume, 0.79999995f);
  s.mouse_sensitivity = 1.5f;
  s.mouse_dpi = 800;
  s.voice_level_target_dbfs = -18.5f;
  // The index counts from 0 and two monitors are listed, so 2 is past the end: the row shows it
  // counted from 1, as 3, and adds "(disconnected)".
  s.monitor_index = 2;
  s.audio_output_device = "out";
  s.voice_input_device = "in";
  s.key_walk = "ShiftRight";
  s.key_crouch = "ShiftLeft";
  s.key_jump = "MouseButton12";
  s.key_reload = "";
  const std::vector<SettingsMonitor> monitors{{"A", {1920, 1080}}, {"B", {1280, 1024}}};
  // Device names have a limit of 40 characters: 41 are cut to 37 plus "...", which is 40 again,
  // while the input name of exactly 40 stays whole.
  const std::string long_name(41, 'x');
  SettingsPageInput input;
  input.settings = &s;
  input.selection = O::Back;
  // No edit text is given, so the name row shows the cursor alone.
  input.editing_player_name = true;
  input.monitors = monitors;
  input.output_pretty = [&](std::string_view) { return long_name; };
  input.input_pretty = [&](std::string_view) { return std::string(40, 'y'); };
  const std::vector<MenuLine> page = settings_page_lines(input);
  const struct {
    O option;
    std::string text;
  } kCases[] = {
      {O::MasterVolume, "  Master Volume < 79% >"},
      {O::MouseSensitivity, "  Mouse Sensitivity < 1.50 > (34.6 cm/360 @ 800 DPI)"},
      {O::VoiceLevelTarget, "  Target Loudness < -18 dB >"},
      {O::AudioOutputDevice, "  Output Device [ " + std::string(37, 'x') + "... ]"},
      {O::VoiceInputDevice, "  Input Device [ " + std::string(40, 'y') + " ]"},
      {O::Monitor, "  Monitor < 3 (disconnected) >"},
      {O::PlayerName, "  Player Name [ _ ]"},
      {O::KeyWalk, "  Walk                 [ SHIFT ]"},
      {O::KeyCrouch, "  Crouch               [ SHIFT ]"},
      {O::KeyJump, "  Jump                 [ M12 ]"},
      {O::KeyReload, "  Reload               [  ]"},
  };
  for (const auto& c : kCases) EXPECT_EQ(line_of(page, c.option).text, c.text);

  // The distance falls with sensitivity times DPI: 1.00 at 400 gives 103.9 cm, and 1.50 at 800 is
  // three times that product, so 103.9 / 3 = 34.6 cm.
  s.mouse_sensitivity = 1.0f;
  s.mouse_dpi = 400;
  s.monitor_index.reset();
  input.editing_player_name = false;
  const std::vector<MenuLine> other = settings_page_lines(input);
  EXPECT_EQ(line_of(other, O::MouseSensitivity).text, "  Mouse Sensitivity < 1.00 > (103.9 cm/360 @ 400 DPI)");
  EXPECT_EQ(line_of(other, O::Monitor).text, "  Monitor < Current >");
  // A DPI of 0 makes the distance infinite; the page must print that and not fail.
  s.mouse_dpi = 0;
  EXPECT_NE(line_of(settings_page_lines(input), O::MouseSensitivity).text.find("(inf cm/360 @ 0 DPI)"),
            std::string::npos);

  s.master_volume = 0.0f;
  // Rounding errors also build up on the way from 0 to 1, yet each step up has to read as a whole
  // ten, although the fraction is dropped.
  for (i32 k = 1; k <= 10; ++k) {
    adjust_setting(s, O::MasterVolume, 1);
    EXPECT_EQ(whole_percent(s.master_volume), 10 * k);
  }
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so whole_percent
  // has to give fixed results for them: 0 for NaN and the largest i32 for 1e30.
  EXPECT_EQ(whole_percent(std::numeric_limits<f32>::quiet_NaN()), 0);
  EXPECT_EQ(whole_percent(1e30f), std::numeric_limits<i32>::max());
  EXPECT_EQ(binding_display("KeyW"), "W");
  EXPECT_EQ(binding_display("Key"), "");
  EXPECT_EQ(binding_display("Digit1"), "1");
  EXPECT_EQ(binding_display("Backquote"), "Backquote");
  EXPECT_EQ(binding_display("MouseWheelDown"), "WHEEL DOWN");
}

TEST(SettingsRules, StepsRangesAndLists) {
  // The member pointer names the field that the option changes, so one loop can set it, step it
  // and read it back. The sensitivity step depends on the value before the step: 0.01 below 1,
  // 0.05 from 1 and 0.10 from 5. So 1.00 goes down to 0.95, but 0.95 goes up to 0.96, and 4.98
  // crosses 5 with a step of 0.05.
  const struct {
    O option;
    f32 GameSettings::* field;
    f32 from;
    i32 direction;
    f32 to;
  } kNumbers[] = {
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 0.99f, 1, 1.00f},
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 1.00f, -1, 0.95f},
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 0.95f, 1, 0.96f},
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 4.98f, 1, 5.03f},
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 5.03f, 1, 5.13f},
      {O::MouseSensitivity, &GameSettings::mouse_sensitivity, 0.05f, -1, 0.05f},
      {O::ExplosionVolume, &GameSettings::explosion_volume, 1.0f, -1, 1.0f},
      {O::HudScale, &GameSettings::hud_scale, 2.0f, 1, 2.0f},
      // A value that is not a number (a null in the file) takes the minimum.
      {O::MasterVolume, &GameSettings::master_volume, std::numeric_limits<f32>::quiet_NaN(), 1, 0.0f},
      {O::CombatVolume, &GameSettings::combat_volume, std::numeric_limits<f32>::infinity(), -1, 0.5f},
  };
  for (const auto& c : kNumbers) {
    GameSettings s;
    s.*c.field = c.from;
    // The result says that the option can be adjusted, not that the value moved: it is true at a
    // limit as well, as for 2.0 stepped up to 2.0.
    ASSERT_TRUE(adjust_setting(s, c.option, c.direction));
    EXPECT_NEAR(s.*c.field, c.to, 1e-5f) << settings_option_name(c.option) << " from " << c.from;
  }

  GameSettings s;
  // 2147483640 is 7 below the largest i32 and 4294967295 is the largest u32. Both must end at the
  // upper limit of 25600 whichever way they step, and not wrap round to a small or negative
  // number.
  const struct {
    u32 from;
    i32 direction;
    u32 to;
  } kDpi[] = {{25590, 1, 25600}, {120, -1, 100}, {2147483640u, 1, 25600}, {4294967295u, -1, 25600}};
  for (const auto& c : kDpi) {
    s.mouse_dpi = c.from;
    adjust_setting(s, O::MouseDpi, c.direction);
    EXPECT_EQ(s.mouse_dpi, c.to) << c.from;
  }
  // Colour parts stop at 0 and 255: 253 steps up to 255 and 3 steps down to 0, without wrapping.
  s.ally_outline_color = {253, 3, 0};
  adjust_setting(s, O::AllyOutlineR, 1);
  adjust_setting(s, O::AllyOutlineG, -1);
  EXPECT_EQ(s.ally_outline_color, (Rgb{255, 0, 0}));
  // A cap that is not in the list steps as if it were the first entry: left wraps round to the
  // last, 500, and right goes to the second, 60.
  s.fps_cap = 75;
  adjust_setting(s, O::FpsCap, -1);
  EXPECT_EQ(s.fps_cap, 500u);
  s.fps_cap = 75;
  adjust_setting(s, O::FpsCap, 1);
  EXPECT_EQ(s.fps_cap, 60u);
  // The last resolution wraps to the first, 1280x720. The unlisted 1000x1000 counts as the first,
  // so a step right gives the second, 1366x768.
  s.resolution = {3840, 2160};
  adjust_setting(s, O::Resolution, 1);
  EXPECT_EQ(s.resolution, (Size{1280, 720}));
  s.resolution = {1000, 1000};
  adjust_setting(s, O::Resolution, 1);
  EXPECT_EQ(s.resolution, (Size{1366, 768}));
  s.vsync = VsyncMode::Off;
  adjust_setting(s, O::Vsync, -1);
  EXPECT_EQ(s.vsync, VsyncMode::Adaptive);
  // A switch flips in either direction, so Left turns it on here.
  s.invert_y = false;
  adjust_setting(s, O::InvertY, -1);
  EXPECT_TRUE(s.invert_y);
  EXPECT_FALSE(adjust_setting(s, O::PlayerName, 1));
  EXPECT_FALSE(adjust_setting(s, O::KeyJump, 1));

  const GameSettings defaults;
  // Values that differ from the defaults, one of them out of range, so that a reset which does
  // nothing would show.
  s.master_volume = 3.0f;
  s.enemy_outline_color = {1, 2, 3};
  s.key_jump = "KeyQ";
  s.audio_output_device = "x";
  for (const O option : {O::MasterVolume, O::EnemyOutlineG, O::KeyJump, O::AudioOutputDevice})
    EXPECT_TRUE(reset_setting(s, defaults, option));
  EXPECT_EQ(s.master_volume, defaults.master_volume);
  // Resetting one colour part leaves the other two alone: 1 and 3 stay.
  EXPECT_EQ(s.enemy_outline_color, (Rgb{1, defaults.enemy_outline_color[1], 3}));
  EXPECT_EQ(s.key_jump, defaults.key_jump);
  EXPECT_FALSE(s.audio_output_device);
  EXPECT_FALSE(reset_setting(s, defaults, O::Back));
  EXPECT_FALSE(reset_setting(s, defaults, O::CrosshairEditor));
}

}  // namespace
}  // namespace varlen::client
