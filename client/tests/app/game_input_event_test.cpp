/*
 * Sends window and device events through the game's input hook and checks where each one ends up:
 * in the match's input, a menu, a text line, the wheel queue, a player's voice volume or the
 * window's pointer. The rig holds the game, its UI and the engine, and tests set the game's state
 * by hand before they send an event. Most tests are tables in which one condition changes from row
 * to row. Where a window exists, its recorded calls show the order of grabbing and showing the
 * pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "client/menu/menu_widgets.hpp"
#include "client/menu/settings_page.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "hook_support.hpp"
#include "hook_ui_support.hpp"

namespace varlen::client {
namespace {

using app_test::HookRig;
using Kind = torvu::MouseButton::Kind;
using torvu::KeyCode;

// Counts lines, not occurrences: a line that holds the part twice counts once.
usize count_containing(const std::vector<game::log::CaptureSink::Line>& lines, std::string_view part) {
  return static_cast<usize>(
      std::ranges::count_if(lines, [&](const auto& l) { return l.message.find(part) != std::string::npos; }));
}

// A menu text of `count` lines at the top left of the UI, laid out: the height of one line.
f32 show_menu_lines(HookRig& r, usize count) {
  // The text starts with one line and the loop adds the others, so `count` must be at least 1; it
  // is also the divisor below.
  std::string text = "line";
  for (usize i = 1; i < count; ++i) text += "\nline";
  r.game.menu.menu_text = build_menu_text(r.ui(), text, {0.0f, 0.0f}, 22.0f, {255, 255, 255, 255});
  r.game.menu.menu_display_text = text;
  // The box has no usable size until the layout has settled, so this must come before the height
  // is read.
  app_test::settle_ui(r.ui());
  return menu_widget_box(r.ui(), r.game.menu.menu_text)->size.y / static_cast<f32>(count);
}

TEST(InputEventWheel, NotchesComeFromLinesOrTenPixelsAndFillTheQueueInPairsUpTo32) {
  struct Case {
    const char* name;
    // The type of the literal picks the event: 25.0 is a double and is sent as pixels, 0.5f is a
    // float and is sent as lines.
    std::vector<std::variant<float, double>> deltas;  // lines, or pixels
    usize queued;
    const char* binding;  // of the first entry
    f32 pixels_left;
  };
  // A notch adds two entries, a press and a release. 25 pixels make two notches, so 4 entries, and
  // leave 5; another 5 pixels complete the third notch, so 6 entries and nothing left. Lines round
  // to whole notches: 0.4 gives none, 0.5 gives one. 20 lines would need 40 entries and stop at
  // 32. A delta that is not a number must leave the remainder alone, or the 25 pixels after it
  // would be lost as well.
  const Case cases[] = {
      {"25 pixels", {25.0}, 4, "MouseWheelUp", 5.0f},
      {"25 then 5 pixels", {25.0, 5.0}, 6, "MouseWheelUp", 0.0f},
      {"-25 pixels", {-25.0}, 4, "MouseWheelDown", -5.0f},
      {"0.4 lines", {0.4f}, 0, "", 0.0f},
      {"0.5 lines", {0.5f}, 2, "MouseWheelUp", 0.0f},
      {"20 lines", {20.0f}, 32, "MouseWheelUp", 0.0f},
      {"a bogus 1e9 lines", {1e9f}, 32, "MouseWheelUp", 0.0f},
      {"pixels not a number", {std::numeric_limits<double>::quiet_NaN(), 25.0}, 4, "MouseWheelUp", 5.0f},
  };
  for (const Case& c : cases) {
    HookRig r;
    r.game.game_state = GameState::Playing;
    for (const auto& d : c.deltas) {
      if (const float* lines = std::get_if<float>(&d))
        r.wheel_lines(*lines);
      else
        r.wheel_pixels(std::get<double>(d));
    }
    // ASSERT, because the checks below index the queue and need its first pair to be there.
    ASSERT_EQ(r.game.controls.wheel_pulse_queue.size(), c.queued) << c.name;
    EXPECT_EQ(r.game.controls.wheel_pixel_accum_y, c.pixels_left) << c.name;
    if (c.queued == 0) continue;
    // The press has to come before its release, or the binding would end up held down.
    EXPECT_EQ(r.game.controls.wheel_pulse_queue[0], std::make_pair(std::string(c.binding), true)) << c.name;
    EXPECT_EQ(r.game.controls.wheel_pulse_queue[1], std::make_pair(std::string(c.binding), false)) << c.name;
  }
}

TEST(InputEventWheel, MenusStepTheirPageOncePerNotchAndARebindTakesTheWheelOnce) {
  {
    HookRig r;
    r.game.game_state = GameState::SettingsMenu;
    // A known starting point: the expected options below are counted from its place in the page
    // order.
    r.game.menu.settings_selection = SettingsOption::MouseSensitivity;
    // The selection walks the page's order.
    const auto notches_down = [](usize n) {
      // The index is not wrapped, so the page needs at least 64 entries after MouseSensitivity.
      return settings_page_order()[settings_page_index(SettingsOption::MouseSensitivity) + n];
    };
    r.wheel_lines(-3.0f);
    EXPECT_EQ(r.game.menu.settings_selection, notches_down(3));
    // A bogus delta asks for 64 notches at most.
    r.game.menu.settings_selection = SettingsOption::MouseSensitivity;
    r.wheel_lines(-1e9f);
    // Exactly 64 steps on: the limit cuts the flood short but still moves the selection by the
    // full allowance.
    EXPECT_EQ(r.game.menu.settings_selection, notches_down(64));
    // Nothing while a text field is edited.
    r.game.menu.text_input_active = true;
    r.wheel_lines(-1.0f);
    EXPECT_EQ(r.game.menu.settings_selection, notches_down(64));
    // Notches spent on a menu, or dropped while typing, must not wait in the queue and fire in the
    // next match.
    EXPECT_TRUE(r.game.controls.wheel_pulse_queue.empty());
  }
  {
    HookRig r;
    r.game.game_state = GameState::SettingsMenu;
    r.game.menu.settings_selection = SettingsOption::KeyJump;
    r.game.menu.waiting_for_keybind = true;
    // Five notches arrive in one event. The first becomes the binding and ends the wait; the other
    // four must not step the page, which would move the selection off the key just bound.
    r.wheel_lines(5.0f);
    EXPECT_EQ(r.game.settings.key_jump, "MouseWheelUp");
    EXPECT_FALSE(r.game.menu.waiting_for_keybind);
    EXPECT_EQ(r.game.menu.settings_selection, SettingsOption::KeyJump) << "not stepped";
  }
  for (GameState join : {GameState::Handshaking, GameState::LoadingMap, GameState::JoiningGame}) {
    HookRig r;
    r.game.game_state = join;
    r.wheel_lines(2.0f);
    EXPECT_TRUE(r.game.controls.wheel_pulse_queue.empty());
  }
  HookRig scenario;
  scenario.game.game_state = GameState::Playing;
  // A scenario's script drives the input, so a real wheel is ignored even in play.
  scenario.game.config.test_scenario = "any";
  scenario.wheel_lines(2.0f);
  EXPECT_TRUE(scenario.game.controls.wheel_pulse_queue.empty());
}

// Writes stay off for the rest of the process once a scenario run turned them off; either way
// each save leaves one line.
usize save_attempts(const game::log::CaptureSink& log) {
  return count_containing(log.lines(), "Saved settings") + count_containing(log.lines(), "Not saving settings");
}

// Sets up all that a notch needs to count as a player's voice volume: a match in play, Tab held,
// player 7 known by the client id "abc", and the cursor inside that player's scoreboard row, which
// spans x 100 to 400 and y 200 to 220. Tests break one of these to see the wheel go elsewhere.
struct VoiceRig : HookRig {
  VoiceRig() {
    game.game_state = GameState::Playing;
    game.controls.tab_held = true;
    game.roster.peer_client_ids[PlayerId(7)] = "abc";
    game.hud.scoreboard_row_hits.emplace_back(PlayerId(7), 100.0f, 200.0f, 300.0f, 20.0f);
    game.controls.cursor_screen_pos = {150.0f, 210.0f};
  }
  // Overrides are stored by client id, not by player number. No entry means the default: full
  // volume 1.0 and not muted.
  std::optional<PlayerVoiceOverride> entry() const {
    const auto& o = game.settings.voice_player_overrides;
    const auto it = o.find("abc");
    return it == o.end() ? std::nullopt : std::optional(it->second);
  }
};

TEST(InputEventWheel, OnAScoreboardRowTheWheelStepsThatPlayersVoiceAndSavesOnce) {
  struct Case {
    const char* name;
    std::optional<PlayerVoiceOverride> before;
    float lines;
    std::optional<f32> after;  // none: no entry
    usize voice_lines, saves;
  };
  // A notch is 0.1 within 0.0 to 2.0, and each notch that changes the volume logs one line. Three
  // notches from 1.0 give 1.3 with three lines but one save. The flood reaches 2.0 after ten steps
  // and logs nothing more. At a limit nothing changes, so nothing is logged or saved. 1.1 down
  // lands on the default, and an entry that says nothing is removed.
  const Case cases[] = {
      {"1.0 up", std::nullopt, 1.0f, 1.1f, 1, 1},
      {"2.0 up stays", PlayerVoiceOverride{false, 2.0f}, 1.0f, 2.0f, 0, 0},
      {"1.1 down is removed", PlayerVoiceOverride{false, 1.1f}, -1.0f, std::nullopt, 1, 1},
      {"0.0 down stays", PlayerVoiceOverride{false, 0.0f}, -1.0f, 0.0f, 0, 0},
      {"three up", std::nullopt, 3.0f, 1.3f, 3, 1},
      // A touch pad's or a driver's flood: the settings file is written once, not per notch.
      {"a bogus 1e9 up", std::nullopt, 1e9f, 2.0f, 10, 1},
  };
  for (const Case& c : cases) {
    VoiceRig r;
    // Written straight into the settings before the capture starts, so only the wheel's own lines
    // are counted.
    if (c.before) r.game.settings.voice_player_overrides["abc"] = *c.before;
    game::log::CaptureSink log;
    r.wheel_lines(c.lines);
    const auto e = r.entry();
    ASSERT_EQ(e.has_value(), c.after.has_value()) << c.name;
    if (e) {
      EXPECT_FLOAT_EQ(e->volume, *c.after) << c.name;
    }
    EXPECT_EQ(log.messages(game::log::Level::Info, "client::game_audio").size(), c.voice_lines) << c.name;
    EXPECT_EQ(save_attempts(log), c.saves) << c.name;
    // A row that takes the wheel keeps it, even at a limit where the volume does not move.
    EXPECT_TRUE(r.game.controls.wheel_pulse_queue.empty()) << c.name;
  }
  VoiceRig muted;
  // The same step as "1.1 down is removed", but the entry also holds the mute. Removing it at
  // volume 1.0 would unmute the player.
  muted.game.settings.voice_player_overrides["abc"] = PlayerVoiceOverride{true, 1.1f};
  muted.wheel_lines(-1.0f);
  ASSERT_TRUE(muted.entry());
  EXPECT_EQ(muted.entry()->volume, 1.0f) << "a muted player's entry stays";
  // The line names the player and the settled percentage.
  VoiceRig one;
  game::log::CaptureSink log;
  one.wheel_lines(1.0f);
  EXPECT_EQ(log.messages(game::log::Level::Info, "client::game_audio"),
            std::vector<std::string>{"[voice] player #7 volume = 110%"});
  // Off the rows, or for a player without a client id, the wheel is a binding again.
  VoiceRig off;
  // Left of the row and above it, so the notch goes to the bindings as one press and one release.
  off.game.controls.cursor_screen_pos = {50.0f, 50.0f};
  off.wheel_lines(1.0f);
  EXPECT_EQ(off.game.controls.wheel_pulse_queue.size(), 2u);
  VoiceRig unknown;
  // Without a client id there is no key to store a volume under. The row still takes the notch: no
  // entry appears and the queue stays empty.
  unknown.game.roster.peer_client_ids.clear();
  unknown.wheel_lines(1.0f);
  EXPECT_FALSE(unknown.entry());
  EXPECT_TRUE(unknown.game.controls.wheel_pulse_queue.empty());
}

TEST(InputEventCursor, AVoiceDragSetsTheVolumeFromTheRiseAndMarksItMovedPast4Pixels) {
  struct Case {
    double rise;
    std::optional<f32> volume;  // none: the entry is removed
    bool moved;
  };
  // The drag starts at height 300 with volume 1.0, and a pixel is worth 0.01. A rise of 6 gives
  // 1.06 and a fall of 40 gives 0.6; a fall of 500 would give -4.0 and stops at 0.0. Rises of 4
  // and 5 come so close to 1.0 that they settle on it and the entry goes. The `moved` mark has its
  // own threshold, which is why 5 sets it although the volume is still the default.
  const Case cases[] = {{4.0, std::nullopt, false},
                        {5.0, std::nullopt, true},
                        {6.0, 1.06f, true},
                        {-40.0, 0.6f, true},
                        {-500.0, 0.0f, true}};
  for (const Case& c : cases) {
    VoiceRig r;
    r.game.game_state = GameState::Playing;
    // Differs from the drag's starting volume on purpose: the result must be reckoned from the
    // drag's start, not from the stored entry.
    r.game.settings.voice_player_overrides["abc"] = PlayerVoiceOverride{false, 1.3f};
    r.game.volume_drag.voice_drag = VoiceDragState{PlayerId(7), 300.0f, 1.0f, false};
    // Screen heights grow downwards, so a rise is subtracted.
    r.cursor(10.0, 300.0 - c.rise);
    ASSERT_TRUE(r.game.volume_drag.voice_drag);
    EXPECT_EQ(r.game.volume_drag.voice_drag->moved, c.moved) << c.rise;
    ASSERT_EQ(r.entry().has_value(), c.volume.has_value()) << c.rise;
    if (c.volume) {
      EXPECT_FLOAT_EQ(r.entry()->volume, *c.volume) << c.rise;
    }
    // The cursor position is kept up to date during a drag too, so a hit test afterwards uses the
    // right place.
    EXPECT_EQ(r.game.controls.cursor_screen_pos, std::make_pair(10.0f, static_cast<f32>(300.0 - c.rise)));
  }
  // The drag sees every screen; moving back does not clear `moved`; nothing is saved.
  VoiceRig r;
  game::log::CaptureSink log;
  r.game.game_state = GameState::MainMenu;
  r.game.volume_drag.voice_drag = VoiceDragState{PlayerId(7), 300.0f, 1.0f, false};
  // Up 20 pixels and back to the start: the volume returns to its default, but the gesture still
  // counts as a drag.
  r.cursor(0.0, 280.0);
  r.cursor(0.0, 300.0);
  EXPECT_TRUE(r.game.volume_drag.voice_drag->moved);
  EXPECT_EQ(save_attempts(log), 0u);
}

TEST(InputEventCursor, HoverMovesTheSelectionOfItsPageUnlessTheMenuWaits) {
  // The position in this list is the line number on screen. It mixes actions of several pages and
  // one line with none, so each screen below can be given its own kind of action.
  const std::vector<std::optional<MenuAction>> lines = {
      MenuAction{MenuAction::Main{MainMenuOption::Play}},
      MenuAction{MenuAction::Main{MainMenuOption::Settings}},
      std::nullopt,
      MenuAction{MenuAction::Settings{SettingsOption::Fxaa}},
      MenuAction{MenuAction::Browser{server_browser_option::Back{}}},
      MenuAction{MenuAction::Crosshair{CrosshairEditorOption::Gap}},
  };
  HookRig r;
  // As many text lines as actions, so that line n on screen belongs to action n.
  const f32 line_height = show_menu_lines(r, lines.size());
  // The middle of a line: with a height of 20, row(1) is 30, halfway between 20 and 40. Aiming
  // there keeps clear of rounding at the edges.
  auto row = [&](int n) { return static_cast<double>(line_height) * (n + 0.5); };
  r.game.menu.menu_line_actions = lines;
  r.game.game_state = GameState::MainMenu;
  r.game.menu.main_menu_confirm = MainMenuOption::Quit;
  r.cursor(5.0, row(1));
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Settings);
  // A pending confirmation belongs to the option it was asked for, so moving to another option
  // drops it; otherwise the next click could confirm the wrong thing.
  EXPECT_FALSE(r.game.menu.main_menu_confirm);
  r.game.menu.main_menu_confirm = MainMenuOption::Quit;
  // Another x on the same line: a real movement that does not change the selection.
  r.cursor(6.0, row(1));
  EXPECT_TRUE(r.game.menu.main_menu_confirm) << "the same option keeps the confirmation";
  r.cursor(5.0, row(2));
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Settings) << "a line without an entry";

  // The text stays the same; only the state changes, and it decides which kind of action a hover
  // may select.
  r.game.game_state = GameState::ServerBrowser;
  r.cursor(5.0, row(4));
  EXPECT_EQ(r.game.menu.server_browser_selection, ServerBrowserOption{server_browser_option::Back{}});
  r.game.game_state = GameState::CrosshairEditor;
  r.cursor(5.0, row(5));
  EXPECT_EQ(r.game.menu.crosshair_editor_selection, CrosshairEditorOption::Gap);

  // The settings screen has no hover; nor has a menu waiting for a key, typing or a display
  // change to confirm.
  r.game.game_state = GameState::SettingsMenu;
  r.cursor(5.0, row(3));
  EXPECT_NE(r.game.menu.settings_selection, SettingsOption::Fxaa);
  r.game.game_state = GameState::MainMenu;
  r.game.menu.main_menu_selection = MainMenuOption::Quit;
  r.game.menu.waiting_for_keybind = true;
  r.cursor(5.0, row(0));
  // Cleared before the next flag is set, so each move is stopped by one condition alone.
  r.game.menu.waiting_for_keybind = false;
  r.game.menu.text_input_active = true;
  r.cursor(5.0, row(0));
  r.game.menu.text_input_active = false;
  r.game.menu.pending_display_change = PendingDisplayChange{};
  r.cursor(5.0, row(0));
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Quit);
}

TEST(InputEventKeys, EscapeLeavesTheMatchViewOnlyWithNothingOpen) {
  {
    HookRig r;
    r.game.game_state = GameState::Playing;
    r.game.controls.cursor_grabbed = true;
    // Input, latch, grab and confirmation all start in a state other than their default, so the
    // checks below can see that each was reset. Movement left in place would go on while the menu
    // is open.
    r.game.controls.input.forward = true;
    r.game.controls.input.mouse_delta = {3.0f, 4.0f};
    r.game.controls.input_press_latch.jump = true;
    r.game.menu.main_menu_confirm = MainMenuOption::Quit;
    r.key(KeyCode::Escape, true);
    EXPECT_EQ(r.game.game_state, GameState::MainMenu);
    EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Play) << "not connected";
    EXPECT_FALSE(r.game.menu.main_menu_confirm);
    EXPECT_EQ(r.game.controls.input, game::PlayerInput{});
    EXPECT_EQ(r.game.controls.input_press_latch, PlayerInputPressLatch{});
    EXPECT_FALSE(r.game.controls.cursor_grabbed);
    // The whole list in order: the grab is released first, then the pointer is shown, and nothing
    // else is asked of the window.
    EXPECT_EQ(*r.e.calls, (std::vector<std::string>{"grab none", "show pointer"}));
  }
  {
    // With a client present the menu opens on Resume instead of Play. The missing window also
    // shows that the menu opens without one.
    HookRig r(/*window=*/false);
    r.game.game_state = GameState::Playing;
    // Nothing listens there: only the client's presence matters.
    auto network = NetworkClient::connect("127.0.0.1:9", "Tester", game::Team::Red, "client-1", "", false);
    ASSERT_TRUE(network) << network.error().to_string();
    r.game.network = std::make_shared<NetworkClient>(std::move(*network));
    r.key(KeyCode::Escape, true);
    EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Resume) << "connected";
    EXPECT_TRUE(r.game.network) << "the connection stays";
    EXPECT_TRUE(r.e.calls->empty()) << "no window, no pointer";
  }
  // Dead or observing, Escape still opens the menu, and Resume finds the camera as it was.
  for (const SpectatorMode mode : {SpectatorMode::DeathCam, SpectatorMode::FollowPlayer, SpectatorMode::FreeRoam}) {
    HookRig r;
    r.game.game_state = GameState::Playing;
    r.game.spectating.spectator_mode = mode;
    // Opening the menu must not touch the spectator mode, or resuming would land the player in
    // another view.
    r.key(KeyCode::Escape, true);
    EXPECT_EQ(r.game.game_state, GameState::MainMenu) << static_cast<int>(mode);
    EXPECT_EQ(r.game.spectating.spectator_mode, mode);
  }
  // An overlay or a scenario takes Escape: it reaches the match's keyboard handler.
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*open)(Game&);
  };
  const Case overlays[] = {
      {"console", [](Game& g) { g.console.console_open = true; }},
      {"chat", [](Game& g) { g.controls.chat_input_active = true; }},
      {"buy menu", [](Game& g) { g.controls.buy_menu_open = true; }},
      {"scenario", [](Game& g) { g.config.test_scenario = "any"; }},
  };
  for (const Case& c : overlays) {
    HookRig r;
    r.game.game_state = GameState::Playing;
    c.open(r.game);
    r.key(KeyCode::Escape, true);
    EXPECT_EQ(r.game.game_state, GameState::Playing) << c.name;
    // The pointer stays as it was: Escape did not leave the match view, so nothing may be released
    // or shown.
    EXPECT_TRUE(r.e.calls->empty()) << c.name;
  }
  HookRig console;
  console.game.game_state = GameState::Playing;
  console.game.console.console_open = true;
  // Staying in the match could also mean that the key was dropped. The closed console shows that
  // it arrived.
  console.key(KeyCode::Escape, true);
  EXPECT_FALSE(console.game.console.console_open) << "the keyboard handler closed it";
}

TEST(InputEventKeys, KeysGoToTheMenusTheMatchOrNowhereByScreenAndTypingTakesPresses) {
  // Held W in a match, then a text field opens: the release still reaches the match.
  HookRig r;
  r.game.game_state = GameState::Playing;
  r.key(KeyCode::KeyW, true, "w");
  EXPECT_TRUE(r.game.controls.input.forward);
  // Opened while W is still down. Presses now belong to the field, but the release must get
  // through, or the player would walk on without a key held.
  r.game.menu.text_input_active = true;
  r.key(KeyCode::KeyA, true, "a");
  EXPECT_FALSE(r.game.controls.input.left) << "a press while typing goes to the field";
  EXPECT_EQ(r.game.menu.text_input_buffer, "a");
  r.key(KeyCode::KeyW, false);
  EXPECT_FALSE(r.game.controls.input.forward);
  // Control characters and keys the shell could not name type nothing.
  r.key(KeyCode::KeyB, true, std::string("\x7f"));
  // The two bytes are the UTF-8 form of U+0085, a control character above the ASCII range, so a
  // check of single bytes below 0x20 would let it pass.
  r.key(KeyCode::KeyB, true, std::string("\xc2\x85"));
  r.send(torvu::make_window_event(torvu::window_event::KeyboardInput{
      torvu::PhysicalKey::native(torvu::PhysicalKey::Kind::Unidentified, 99), torvu::ElementState::Pressed,
      std::string("z"), false}));
  r.key(KeyCode::KeyE, true, "é");
  // One plain letter and one of two bytes are kept; the three presses between them added nothing.
  EXPECT_EQ(r.game.menu.text_input_buffer, "aé");

  HookRig menu;
  menu.game.game_state = GameState::MainMenu;
  menu.key(KeyCode::ArrowDown, false);
  EXPECT_EQ(menu.game.menu.main_menu_selection, MainMenuOption::Play) << "releases are ignored";
  // The same key as the release above, now pressed, so the two differ in nothing but the element
  // state.
  menu.key(KeyCode::ArrowDown, true);
  EXPECT_NE(menu.game.menu.main_menu_selection, MainMenuOption::Play);
  // With no connection there is no match to go back to, so the main menu stays.
  menu.key(KeyCode::Escape, true);
  EXPECT_EQ(menu.game.game_state, GameState::MainMenu);

  // A join screen takes no game key; Escape and Backspace leave it for the main menu, but for a
  // scenario's join, which its script drives.
  for (GameState join : {GameState::Handshaking, GameState::LoadingMap, GameState::JoiningGame}) {
    for (KeyCode leave : {KeyCode::Escape, KeyCode::Backspace}) {
      HookRig j;
      j.game.game_state = join;
      // An old notice must be gone after leaving by choice, or the main menu would show a reason
      // for a disconnect that did not happen.
      j.game.menu.disconnect_notice = "an earlier one";
      // This W goes down on the join screen and must not show up as movement once the match
      // starts.
      j.key(KeyCode::KeyW, true, "w");
      j.key(leave, false);
      EXPECT_FALSE(j.game.controls.input.forward);
      EXPECT_EQ(j.game.game_state, join) << "releases are ignored";
      j.key(leave, true);
      EXPECT_EQ(j.game.game_state, GameState::MainMenu);
      EXPECT_EQ(j.game.menu.main_menu_selection, MainMenuOption::Play);
      EXPECT_FALSE(j.game.menu.disconnect_notice);

      HookRig scenario;
      scenario.game.game_state = join;
      scenario.game.config.test_scenario = "any";
      // The same press that left the screen above does nothing here, as the script owns the join.
      scenario.key(leave, true);
      EXPECT_EQ(scenario.game.game_state, join);
    }
  }
}

// An input method's text (a dead key's accent, a committed word) comes with no key: it types into
// whatever line is open, all of it, without control characters and broken bytes.
TEST(InputEventKeys, ComposedTextTypesIntoTheOpenLineAndNowhereElse) {
  enum class Line { Field, Chat, Console, None };
  struct Case {
    const char* name;
    Line line;
    const char* text;
    const char* typed;
  };
  // Text is filtered character by character, not refused whole: "a`b" into the console loses only
  // the console's own key and becomes "ab". The mixed row drops DEL, U+0085, a byte that is not
  // valid UTF-8 and a newline, and keeps both letters. Its literal is split because a "b" right
  // after \xff would be read as part of the hex escape.
  const Case cases[] = {
      {"an accent into chat", Line::Chat, "\xc3\xa9", "\xc3\xa9"},
      {"a committed word into chat", Line::Chat, "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"into a menu field", Line::Field, "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"into the console", Line::Console, "\xc3\xa0", "\xc3\xa0"},
      {"the console's own key stays out", Line::Console, "a`b", "ab"},
      {"controls and broken bytes dropped", Line::Chat,
       "a\x7f\xc2\x85\xff"
       "b\n",
       "ab"},
      {"no line open: typed nowhere", Line::None, "w", ""},
  };
  for (const Case& c : cases) {
    HookRig r;
    // A menu field lives on a menu screen, the other lines in a match. Only the flag of the line
    // in question is set, so the text has one place to go.
    r.game.game_state = c.line == Line::Field ? GameState::ServerBrowser : GameState::Playing;
    r.game.menu.text_input_active = c.line == Line::Field;
    r.game.controls.chat_input_active = c.line == Line::Chat;
    r.game.console.console_open = c.line == Line::Console;
    r.send(torvu::make_window_event(torvu::window_event::Ime{c.text}));
    // With no line open this reads the chat buffer, which must still be empty.
    const std::string typed = c.line == Line::Field     ? r.game.menu.text_input_buffer
                              : c.line == Line::Console ? r.game.console.console_input
                                                        : r.game.controls.chat_input_buffer;
    EXPECT_EQ(typed, c.typed) << c.name;
    // Matters most for the row with "w": composed text is not a key press, so it must not move the
    // player even though W is bound to forward.
    EXPECT_FALSE(r.game.controls.input.forward) << c.name << ": no key of the match";
  }
  // A scenario's player types nothing of its own.
  HookRig scenario;
  scenario.game.game_state = GameState::Playing;
  scenario.game.config.test_scenario = "any";
  scenario.game.controls.chat_input_active = true;
  scenario.send(torvu::make_window_event(torvu::window_event::Ime{"x"}));
  EXPECT_EQ(scenario.game.controls.chat_input_buffer, "");
}

// Nothing listens there: only the client's presence matters.
void connect_to_nowhere(Game& g) {
  auto network = NetworkClient::connect("127.0.0.1:9", "Tester", game::Team::Red, "client-1", "", false);
  // The connection object is made without an answer from the other end. ASSERT needs a function
  // that returns void, and a failure leaves only this helper, not the test that called it.
  ASSERT_TRUE(network) << network.error().to_string();
  g.network = std::make_shared<NetworkClient>(std::move(*network));
}

// A key held down repeats its press while the window system's auto-repeat runs.
TEST(InputEventKeys, AHeldKeyTypesAndStepsThroughAPageButTogglesAndConfirmsOnce) {
  struct Case {
    const char* name;
    void (*setup)(Game&);
    KeyCode key;
    // Null for a key that produces no text, which is not the same as empty text.
    const char* text;
    void (*check)(const Game&);
  };
  const Case cases[] = {
      {"Escape held in a match opens the menu and leaves it open",
       [](Game& g) {
         // Connected, the main menu has a match to resume, so a repeat that acted as a second
         // Escape could close the menu again.
         connect_to_nowhere(g);
         g.game_state = GameState::Playing;
       },
       KeyCode::Escape, nullptr,
       [](const Game& g) { EXPECT_EQ(g.game_state, GameState::MainMenu); }},
      {"the buy-menu key held opens the menu and leaves it open",
       [](Game& g) {
         g.game_state = GameState::Playing;
         g.match.game_phase = GamePhase::Warmup;
       },
       KeyCode::KeyB, "b", [](const Game& g) { EXPECT_TRUE(g.controls.buy_menu_open); }},
      {"a map's digit held votes for it and keeps the vote",
       [](Game& g) {
         g.game_state = GameState::Playing;
         g.notices.map_vote_active = true;
         // One map, so digit 1 votes for index 0. A repeat counted as a second press could take
         // the vote back and leave the set empty.
         g.notices.map_vote_maps = {"yard"};
       },
       KeyCode::Digit1, "1", [](const Game& g) { EXPECT_EQ(g.roster.my_map_vote, (std::unordered_set<u8>{0})); }},
      {"Enter held on Disconnect asks once and keeps the connection",
       [](Game& g) {
         connect_to_nowhere(g);
         g.game_state = GameState::MainMenu;
         // Disconnect asks before it acts: the first Enter sets the confirmation, and a repeat
         // that counted would confirm it and drop the connection.
         g.menu.main_menu_selection = MainMenuOption::Disconnect;
       },
       KeyCode::Enter, nullptr,
       [](const Game& g) {
         EXPECT_TRUE(g.network);
         EXPECT_EQ(g.menu.main_menu_confirm, MainMenuOption::Disconnect);
       }},
      {"Enter held on a key line waits for a key and binds no Enter",
       [](Game& g) {
         g.game_state = GameState::SettingsMenu;
         // The first Enter starts the wait for a key. The repeat that follows is the first key to
         // arrive in that wait, and must not become the binding.
         g.menu.settings_selection = SettingsOption::KeyJump;
       },
       KeyCode::Enter, nullptr,
       [](const Game& g) {
         EXPECT_TRUE(g.menu.waiting_for_keybind);
         EXPECT_EQ(g.settings.key_jump, GameSettings::make_default().key_jump);
       }},
      {"Down held steps the settings page on",
       [](Game& g) {
         g.game_state = GameState::SettingsMenu;
         g.menu.settings_selection = SettingsOption::PlayerName;
       },
       KeyCode::ArrowDown, nullptr,
       [](const Game& g) { EXPECT_EQ(g.menu.settings_selection, settings_page_order()[2]); }},
      {"Right held moves a slider on",
       [](Game& g) {
         g.game_state = GameState::SettingsMenu;
         g.menu.settings_selection = SettingsOption::FieldOfView;
         // The press and the repeat each add 5 degrees, so 90 becomes 100.
         g.settings.fov = game::Degrees{90.0f};
       },
       KeyCode::ArrowRight, nullptr, [](const Game& g) { EXPECT_FLOAT_EQ(g.settings.fov.value, 100.0f); }},
      {"a letter held types on in a menu field",
       [](Game& g) {
         g.game_state = GameState::ServerBrowser;
         g.menu.text_input_active = true;
       },
       KeyCode::KeyA, "a", [](const Game& g) { EXPECT_EQ(g.menu.text_input_buffer, "aa"); }},
      {"a letter held types on in the chat line",
       [](Game& g) {
         g.game_state = GameState::Playing;
         g.controls.chat_input_active = true;
       },
       KeyCode::KeyG, "g", [](const Game& g) { EXPECT_EQ(g.controls.chat_input_buffer, "gg"); }},
      {"the team-chat key held opens the line and types nothing into it",
       [](Game& g) { g.game_state = GameState::Playing; }, KeyCode::KeyU, "u",
       [](const Game& g) {
         // The key that opens the line must not also write into it, neither with its press nor
         // with its repeat.
         EXPECT_TRUE(g.controls.chat_input_active);
         EXPECT_EQ(g.controls.chat_input_buffer, "");
       }},
      {"the chat key held as the line's first letter types on",
       [](Game& g) {
         g.game_state = GameState::Playing;
         // The line is already open here, so the chat key is a letter like any other and its
         // repeat types on.
         g.controls.chat_input_active = true;
       },
       KeyCode::KeyT, "t", [](const Game& g) { EXPECT_EQ(g.controls.chat_input_buffer, "tt"); }},
      {"the console's key held opens the console and leaves it open",
       [](Game& g) { g.game_state = GameState::Playing; }, KeyCode::Backquote, "`",
       [](const Game& g) { EXPECT_TRUE(g.console.console_open); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HookRig r;
    c.setup(r.game);
    const std::optional<std::string> text = c.text ? std::optional<std::string>(c.text) : std::nullopt;
    r.key(c.key, true, text);
    // One press and one repeat of the same key with no release between them, as when a key is held
    // down.
    r.repeat_key(c.key, text);
    c.check(r.game);
  }
  // A key held since before the match had the keyboard comes as repeats alone: a movement key
  // still moves, but not a spectator's camera, whose jump key switches its mode.
  HookRig held;
  held.game.game_state = GameState::Playing;
  // No press comes first, only the repeat. Ignoring it would leave the player standing with W held
  // down.
  held.repeat_key(KeyCode::KeyW, "w");
  EXPECT_TRUE(held.game.controls.input.forward);
  held.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  // Jump switches the spectator's mode, so a repeat that acted would flick through the modes for
  // as long as the key is held.
  held.repeat_key(KeyCode::Space, " ");
  EXPECT_EQ(held.game.spectating.spectator_mode, SpectatorMode::FollowPlayer);
}

TEST(InputEventButtons, ButtonsClickMenusBindKeysOrReachTheMatch) {
  HookRig r;
  show_menu_lines(r, 1);
  r.game.menu.menu_line_actions = {MenuAction{MenuAction::Main{MainMenuOption::Quit}}};
  r.game.game_state = GameState::MainMenu;
  // Inside the only menu line, which starts at the top left, so each click below is on Quit and
  // only the button and its state decide.
  r.game.controls.cursor_screen_pos = {5.0f, 5.0f};
  r.button(Kind::Right, true);
  r.button(Kind::Left, false);
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Play) << "only a left press clicks";
  r.button(Kind::Left, true);
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Quit);

  r.game.game_state = GameState::SettingsMenu;
  r.game.menu.settings_selection = SettingsOption::KeyReload;
  r.game.menu.waiting_for_keybind = true;
  // A release can belong to a press made before the wait began, so it must not be taken as the
  // chosen button.
  r.button(Kind::Back, false);
  EXPECT_TRUE(r.game.menu.waiting_for_keybind) << "a release keeps waiting";
  r.button(Kind::Back, true);
  EXPECT_EQ(r.game.settings.key_reload, "MouseBack");
  EXPECT_FALSE(r.game.menu.waiting_for_keybind);

  r.game.game_state = GameState::Playing;
  r.button(Kind::Left, true);
  EXPECT_TRUE(r.game.controls.input.fire);
  r.game.console.console_open = true;
  // The release does not reach the match, so `fire` stays as the press left it; that is how the
  // test sees that the console took the event.
  r.button(Kind::Left, false);
  EXPECT_TRUE(r.game.controls.input.fire) << "the console swallows buttons";
  r.game.console.console_open = false;
  r.game.game_state = GameState::LoadingMap;
  // The same on a join screen: `fire` is still set from before, and a release that got through
  // would clear it.
  r.button(Kind::Left, false);
  EXPECT_TRUE(r.game.controls.input.fire);
}

TEST(InputEventWindow, MotionResizeAndFocusFollowTheirConditions) {
  const auto motion = torvu::make_device_event(torvu::device_event::MouseMotion{{2.5, -1.0}});
  struct Case {
    const char* name;
    GameState state;
    bool grabbed, console, scenario;
    glm::vec2 delta;
  };
  // Two movements of (2.5, -1.0) add up to (5, -2) only with the pointer grabbed, in play, without
  // a console or a scenario. Each other row breaks one of these conditions and must stay at zero.
  const Case motions[] = {
      {"grabbed in play", GameState::Playing, true, false, false, {5.0f, -2.0f}},
      {"before the first focus gain", GameState::Playing, false, false, false, {0.0f, 0.0f}},
      {"console open", GameState::Playing, true, true, false, {0.0f, 0.0f}},
      {"scenario", GameState::Playing, true, false, true, {0.0f, 0.0f}},
      {"menu", GameState::MainMenu, true, false, false, {0.0f, 0.0f}},
  };
  for (const Case& c : motions) {
    HookRig r;
    r.game.game_state = c.state;
    r.game.controls.cursor_grabbed = c.grabbed;
    r.game.console.console_open = c.console;
    if (c.scenario) r.game.config.test_scenario = "any";
    // Sent twice, because one event could not show whether the deltas are added up or overwritten.
    r.send(motion);
    r.send(motion);
    EXPECT_EQ(r.game.controls.input.mouse_delta, c.delta) << c.name;
  }

  HookRig resize;
  resize.game.settings.window_mode = WindowMode::Windowed;
  const auto resized = [](u32 w, u32 h) {
    return torvu::make_window_event(torvu::window_event::Resized{w, h});
  };
  // The one size that is taken over; all the resizes after it must leave 1280 x 720 in the
  // settings.
  resize.send(resized(1280, 720));
  EXPECT_EQ(resize.game.settings.resolution, std::make_pair(1280u, 720u));
  // A window without width is no size to remember, so it must not replace the stored resolution.
  resize.send(resized(0, 720));
  // Next come three refusals, each with its own cause: a pending resize, a background window and a
  // borderless one. Each cause is removed before the next is set, so the 1000 x 700 events are
  // held back by one condition at a time, and the check at the end would show any that got
  // through.
  resize.game.menu.pending_windowed_resize = PendingWindowedResize{{640, 480}, 2};
  resize.send(resized(1000, 700));
  resize.game.menu.pending_windowed_resize.reset();
  resize.game.config.background_window = true;
  resize.send(resized(1000, 700));
  resize.game.config.background_window = false;
  resize.game.settings.window_mode = WindowMode::Borderless;
  resize.send(resized(1000, 700));
  EXPECT_EQ(resize.game.settings.resolution, std::make_pair(1280u, 720u));

  const auto focus = [](bool f) { return torvu::make_window_event(torvu::window_event::Focused{f}); };
  HookRig play;
  play.game.game_state = GameState::Playing;
  // A window system may refuse to lock the pointer. The game must then try to confine it, and the
  // pointer still counts as grabbed.
  play.e.window->locked_grab_fails = true;
  play.send(focus(true));
  EXPECT_TRUE(play.game.controls.cursor_grabbed);
  play.send(focus(false));
  EXPECT_FALSE(play.game.controls.cursor_grabbed);
  // The refused attempt is listed as well. The pointer is hidden only after a grab has worked, and
  // losing focus undoes both in turn: release first, then show.
  EXPECT_EQ(*play.e.calls, (std::vector<std::string>{"grab locked", "grab confined", "hide pointer",
                                                     "grab none", "show pointer"}));
  struct Still {
    const char* name;
    void (*set)(HookRig&);
  };
  const Still still[] = {
      {"menu", [](HookRig& r) { r.game.game_state = GameState::MainMenu; }},
      {"scenario", [](HookRig& r) { r.game.config.test_scenario = "any"; }},
      {"background window", [](HookRig& r) { r.game.config.background_window = true; }},
  };
  for (const Still& s : still) {
    HookRig r;
    r.game.game_state = GameState::Playing;
    // Runs after the state is set to Playing, since the menu row replaces that state.
    s.set(r);
    r.send(focus(true));
    EXPECT_FALSE(r.game.controls.cursor_grabbed) << s.name;
    // Not even an attempt: a grab that was tried and undone would still have left its strings in
    // the list.
    EXPECT_TRUE(r.e.calls->empty()) << s.name;
  }
  HookRig windowless(/*window=*/false);
  windowless.game.game_state = GameState::Playing;
  // The state allows a grab, but there is no window to ask, so the flag must not claim one.
  windowless.send(focus(true));
  EXPECT_FALSE(windowless.game.controls.cursor_grabbed);
}

}  // namespace
}  // namespace varlen::client
