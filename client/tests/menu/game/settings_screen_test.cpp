// The settings screen, the text field, the display settings application and the crosshair editor
// on the game record: keys through the window-event hook, the settings file in the rig's working
// folder, a window that records requests, and the clipboard through stand-in openers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <regex>

#include "app/hook_support.hpp"
#include "app/hook_ui_support.hpp"
#include "client/audio/fake_audio_io.hpp"
#include "client/audio/output_devices.hpp"
#include "client/config/crosshair_presets.hpp"
#include "client/config/crosshair_share_code.hpp"
#include "client/hud/crosshair.hpp"
#include "client/menu/crosshair_editor.hpp"
#include "client/menu/settings_page.hpp"
#include "client/voice/voice_capture.hpp"
#include "game/log.hpp"
#include "hud/game/hud_support.hpp"
#include "map/game/map_frame_support.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client {
namespace {

using torvu::KeyCode;
using O = SettingsOption;
using C = CrosshairEditorOption;

// A window whose manager can maximise it, keep a size of its own, or grant requests.
class FakeWindow final : public torvu::Window {
 public:
  glm::uvec2 size{1280, 1000};
  bool maximized = false;
  bool grants = true;  // a request is granted at once, once not maximised
  // Requests in the order they came, as text, so that tests can check both order and number.
  std::vector<std::string> calls;

  glm::uvec2 inner_size() const override { return size; }
  std::optional<glm::ivec2> outer_position() const override { return std::nullopt; }
  std::string title() const override { return "VarLen"; }
  bool is_resizable() const override { return true; }
  bool is_maximized() const override { return maximized; }
  bool is_decorated() const override { return true; }
  std::optional<bool> is_visible() const override { return true; }
  // A refused request is recorded too, which lets a test count the attempts. While maximised the
  // size stays as it is, even when requests are granted.
  void request_inner_size(glm::uvec2 s) override {
    calls.push_back(fmt::format("size {}x{}", s.x, s.y));
    if (grants && !maximized) size = s;
  }
  // Clears the flag but leaves the size alone: the target is reached only through a later size
  // request.
  void unmaximize() override {
    calls.push_back("unmaximize");
    maximized = false;
  }
  void set_fullscreen(std::optional<torvu::Fullscreen> f) override {
    calls.push_back(f ? "fullscreen" : "windowed");
  }
  void request_redraw() override {}
  void swap_buffers() override {}
  torvu::GlProcAddressLoader gl_proc_address_loader() const override { return nullptr; }
  std::string gl_context_version() const override { return "3.3"; }
};

// Starts on the settings page with fake audio and a settings folder of its own. The game holds
// plain pointers to the two device catalogues, and these point at the fake audio, which is
// therefore declared before them.
struct ScreenRig : app_test::HookRig {
  game::log::CaptureSink log;
  FakeAudioIo audio;
  OutputDeviceCatalog outputs{OutputDeviceSources{&audio, "/nonexistent/cards"}};
  InputDeviceCatalog inputs{InputDeviceSources{&audio, "/nonexistent/cards"}};
  ScreenRig() : HookRig(true, {1280, 720}) {
    // An empty scene is put in place and marked as built, so updates work on the page's text
    // without the menu's own scene. The test that draws a picture sets the mark back to false.
    game.menu.menu_scene_built = true;
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    // The updater points at loopback and already counts as up to date, so these tests need no
    // update server.
    game.updater.base_url = "https://127.0.0.1:1";
    game.updater.status = updater::UpdateStatus::UpToDate{};
    game.run_services.output_devices = &outputs;
    game.run_services.input_devices = &inputs;
    game.game_state = GameState::SettingsMenu;
  }
  // Sends the key down and up through the window-event hook. Typed text belongs to the press; the
  // release carries none.
  void press(KeyCode k, std::optional<std::string> text = std::nullopt) {
    key(k, true, std::move(text));
    key(k, false);
  }
  // One menu frame with a frame time of 1/192 s. A test that depends on time passing advances the
  // rig's clock itself.
  void update() {
    auto context = e.context(1.0f / 192.0f);
    game.update_menu_state_and_display(context);
  }
  // Tells only whether the file exists, not when it was written. To see a second save, a test has
  // to remove the file first.
  bool saved() const { return std::filesystem::exists(workspace.path() / "settings.json"); }
  // Counts the lines equal to the whole text, so expecting 1 also catches a message that was
  // logged twice.
  usize info(std::string_view target, std::string_view text) {
    usize n = 0;
    for (const std::string& line : log.messages(game::log::Level::Info, target)) n += line == text;
    return n;
  }
};

// The arrows go round: Up from the first entry lands on Back, and Down from Back on the first. The
// page keys jump several entries and stop at the ends, so PageDown from KeyTeamSwitch rests on
// Back instead of coming round to PlayerName.
TEST(SettingsScreen, NavigationWrapsAndPagesStopAtTheEnds) {
  ScreenRig r;
  const struct {
    O from;
    KeyCode key;
    O to;
  } kCases[] = {{O::PlayerName, KeyCode::ArrowUp, O::Back},
                {O::Back, KeyCode::ArrowDown, O::PlayerName},
                {O::MouseSensitivity, KeyCode::PageUp, O::PlayerName},
                {O::KeyTeamSwitch, KeyCode::PageDown, O::Back},
                {O::PlayerName, KeyCode::PageDown, O::WindowMode}};
  for (const auto& c : kCases) {
    r.game.menu.settings_selection = c.from;
    r.press(c.key);
    EXPECT_EQ(r.game.menu.settings_selection, c.to) << settings_option_name(c.from);
  }
}

// The font runs count in code points while the page is UTF-8, where a mark such as ▲ takes three
// bytes. Cutting the page by a run's start and end is right only after this conversion.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (usize at = 0; at < text.size();) {
    char32_t c = 0;
    // A length of 0 means that the bytes don't decode. One byte is then skipped and U+FFFD put in
    // its place, so the loop still moves on and ends.
    const usize length = torvu::utf8::decode(text, at, c);
    out.push_back(length == 0 ? U'\uFFFD' : c);
    at += length == 0 ? 1 : length;
  }
  return out;
}

// Turns a cut line back into UTF-8 for the failure messages.
std::string utf8_of(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) torvu::utf8::append(out, c);
  return out;
}

// The key lines pad their names with spaces to one width: drawn in the monospaced face their
// bindings line up; every other line keeps the menu's face.
TEST(SettingsScreen, KeyBindingLinesAreDrawnInTheMonospacedFace) {
  ScreenRig r;
  hud_test::add_fonts(r.workspace.path());
  // The page shows a part around the selection, so choosing a key entry brings the key lines into
  // view.
  r.game.menu.settings_selection = O::KeyCrouch;
  r.update();
  ASSERT_TRUE(r.game.hud.hud_font) << "the menu's build loads the face";
  // The first update loads the face; this one writes the page with it at hand.
  r.update();
  hud_test::settle(r.ui());
  const std::u32string page = code_points(r.game.menu.menu_display_text);
  std::vector<std::u32string> drawn;
  for (const auto& [start, end] : hud_test::look(r.ui(), r.game.menu.menu_text).font_runs)
    drawn.push_back(page.substr(start, end - start));
  ASSERT_GE(drawn.size(), 10u);
  for (const std::u32string& line : drawn) {
    // A run covers exactly one key line: it ends at the closing bracket and takes in no line
    // break.
    EXPECT_TRUE(line.ends_with(U" ]")) << utf8_of(line);
    EXPECT_EQ(line.find(U'\n'), std::u32string::npos);
    // "Crouch" has 6 letters and 15 spaces after it, which puts the bracket at index 21 and the
    // space before it at 20. A longer or shorter name must give the same 20.
    EXPECT_EQ(line.find(U" ["), 20u) << "the binding after the padded name: " << utf8_of(line);
  }
  // Crouch is the selected line, yet its run starts at the name: the cursor mark in front stays
  // outside.
  EXPECT_NE(std::ranges::find(drawn, U"Crouch               [ CTRL ]"), drawn.end()) << "the cursor in the page's face";
  EXPECT_EQ(std::ranges::find(drawn, U"--- KEYBINDS ---"), drawn.end());
}

// The monospaced runs must not squeeze the page's blank lines away: the two before each section
// header still part the voice chat lines from the key bindings.
TEST(SettingsScreen, BlankLinesKeepTheirHeightBesideTheMonospacedKeyLines) {
  ScreenRig r;
  hud_test::add_fonts(r.workspace.path());
  r.game.menu.settings_selection = O::KeyPtt;
  r.update();
  r.update();
  hud_test::settle(r.ui());
  const hud_test::WidgetLook look = hud_test::look(r.ui(), r.game.menu.menu_text);
  // Without any monospaced run the heights below would prove nothing about the lines beside them.
  ASSERT_FALSE(look.font_runs.empty());
  ASSERT_GE(look.line_heights.size(), 10u);
  // The tallest line serves as the measure, so the test doesn't depend on the font's size in
  // pixels. A squeezed blank line would fall under half of it.
  const f32 tallest = std::ranges::max(look.line_heights);
  for (usize i = 0; i < look.line_heights.size(); ++i)
    EXPECT_GT(look.line_heights[i], 0.5f * tallest) << "line " << i << " of\n" << look.text;
}

TEST(SettingsScreen, ADisplayChangeWaitsForConfirmationAndEscapeRevertsToTheFirstValues) {
  ScreenRig r;
  r.game.settings.resolution = {3840, 2160};
  r.game.settings.window_mode = WindowMode::Windowed;
  r.game.menu.settings_selection = O::Resolution;
  // The setting itself changes at once, from 3840x2160 to 1280x720; what waits for the answer is
  // applying it to the window.
  r.press(KeyCode::ArrowRight);
  EXPECT_EQ(r.game.settings.resolution, (Size{1280, 720}));
  r.update();
  EXPECT_NE(r.game.menu.menu_display_text.find("Apply 1280x720 windowed? [Enter] Yes [Esc] No"), std::string::npos);
  // The page scrolls to its end while the prompt waits.
  EXPECT_TRUE(r.game.menu.menu_display_text.starts_with(" ▲ more above"));
  // Up, Down, R, and Left/Right off the display entries do nothing while the prompt waits.
  for (const KeyCode k : {KeyCode::ArrowUp, KeyCode::ArrowDown, KeyCode::KeyR}) r.press(k);
  // The selection is set directly, since the arrows that would move it are blocked by the prompt.
  r.game.menu.settings_selection = O::FpsCap;
  r.press(KeyCode::ArrowRight);
  EXPECT_EQ(r.game.settings.fps_cap, GameSettings{}.fps_cap);
  r.game.menu.settings_selection = O::Resolution;
  EXPECT_TRUE(r.game.menu.pending_display_change);
  EXPECT_EQ(r.game.settings.resolution, (Size{1280, 720}));
  // Left and Right still work on the display entry, so the choice can move on while the prompt is
  // open: two steps lead from 1280x720 to 1600x900.
  r.press(KeyCode::ArrowRight);
  r.press(KeyCode::ArrowRight);
  EXPECT_EQ(r.game.settings.resolution, (Size{1600, 900}));
  // Escape goes back to 3840x2160, the value from before the first change, and not to 1280x720,
  // where the last presses started. Neither the change nor the way back writes the file.
  r.press(KeyCode::Escape);
  EXPECT_EQ(r.game.settings.resolution, (Size{3840, 2160}));
  EXPECT_FALSE(r.game.menu.pending_display_change);
  EXPECT_FALSE(r.saved());

  // Starts again from the restored 3840x2160, so one step gives 1280x720 once more, as the log
  // line below confirms.
  r.press(KeyCode::ArrowRight);
  r.press(KeyCode::Enter);
  EXPECT_FALSE(r.game.menu.pending_display_change);
  // Enter only marks the change. The window is dealt with in a later update, which takes the mark
  // down.
  EXPECT_TRUE(r.game.menu.pending_settings_apply);
  EXPECT_EQ(r.info("client::ui::settings", "Applied display change: 1280x720 mode=WINDOWED monitor=None"), 1u);
}

TEST(SettingsScreen, DevicesCycleThroughTheCacheFetchedAtMostOnceASecond) {
  ScreenRig r;
  r.audio.device_list = std::vector<AudioDevice>{{"A", true, false}, {"B", true, false}};
  r.game.menu.settings_selection = O::AudioOutputDevice;
  // The system default, stored as no value, is part of the ring: default, A, B, default. Left from
  // the default therefore gives B.
  const std::vector<std::optional<std::string>> right{"A", "B", std::nullopt};
  for (const auto& want : right) {
    r.press(KeyCode::ArrowRight);
    EXPECT_EQ(r.game.settings.audio_output_device, want);
  }
  r.press(KeyCode::ArrowLeft);
  EXPECT_EQ(r.game.settings.audio_output_device, std::optional<std::string>("B"));
  // A second of refreshes at 192 Hz and many presses: one fetch.
  for (int k = 0; k < 192; ++k) {
    r.update();
    // Every sixteenth frame, which makes 12 presses among the 192 frames.
    if (k % 16 == 0) r.press(KeyCode::ArrowRight);
    // 192 steps of 5 ms add up to 0.96 s, just under the second after which the list may be
    // fetched again.
    r.clock.advance(std::chrono::microseconds(5000));
  }
  // The count covers the whole test, with the four presses before the loop, so the bound leaves
  // room for one fetch beyond the first.
  EXPECT_LE(std::ranges::count(r.audio.events, std::string("devices")), 2);
}

TEST(SettingsScreen, KeyCaptureBindsEveryKeyButEscapeAndTheWheelAndButtons) {
  ScreenRig r;
  r.game.menu.settings_selection = O::KeyJump;
  const std::string before = r.game.settings.key_jump;
  r.press(KeyCode::Enter);
  ASSERT_TRUE(r.game.menu.waiting_for_keybind);
  // During a capture Escape ends the capture alone: the binding stays and the page remains open.
  r.press(KeyCode::Escape);
  EXPECT_FALSE(r.game.menu.waiting_for_keybind);
  EXPECT_EQ(r.game.settings.key_jump, before);
  const struct {
    KeyCode key;
    std::string text;
  } kKeys[] = {{KeyCode::Enter, "Enter"}, {KeyCode::KeyR, "KeyR"}};
  for (const auto& c : kKeys) {
    // Opens the capture again for each key. Its release must not be taken as the key to bind, or
    // the next press would come too late.
    r.press(KeyCode::Enter);
    // Enter and R have meanings of their own on this page, confirming and resetting, but a running
    // capture takes them as plain keys.
    r.press(c.key);
    EXPECT_EQ(r.game.settings.key_jump, c.text);
  }
  // The log names both the action and the key by their code names.
  EXPECT_EQ(r.info("client::ui::settings", "Rebound KeyJump to KeyR"), 1u);
  r.press(KeyCode::Enter);
  // Mouse buttons arrive as a different window event than keys, and the capture has to listen to
  // both. The press binds and ends the capture.
  r.button(torvu::MouseButton::Kind::Back, true);
  r.button(torvu::MouseButton::Kind::Back, false);
  EXPECT_EQ(r.game.settings.key_jump, "MouseBack");
  EXPECT_FALSE(r.game.menu.waiting_for_keybind);
  r.press(KeyCode::Enter);
  // One line upwards is enough to bind. The wheel has no release, so the single event does it all.
  r.wheel_lines(1.0f);
  EXPECT_EQ(r.game.settings.key_jump, "MouseWheelUp");
  // Two actions may share a key.
  r.game.menu.settings_selection = O::KeyCrouch;
  // Binds without a capture, to a value that jump already holds. Jump keeps it: a new binding
  // doesn't clear an older equal one.
  r.game.apply_keybind(O::KeyCrouch, "MouseWheelUp");
  EXPECT_EQ(r.game.settings.key_crouch, r.game.settings.key_jump);
  EXPECT_FALSE(r.saved());
}

TEST(SettingsScreen, SavesOnlyWhenLeftOrOnTheThreeImmediateToggles) {
  ScreenRig r;
  r.game.menu.settings_selection = O::MasterVolume;
  // A value away from the default, so that the reset by R can be seen.
  r.game.settings.master_volume = 2.0f;
  r.press(KeyCode::KeyR);
  EXPECT_EQ(r.game.settings.master_volume, GameSettings{}.master_volume);
  r.press(KeyCode::ArrowRight);
  EXPECT_FALSE(r.saved());
  // Leaving the page is what writes the file. The reset and the step before it changed only the
  // settings in memory.
  r.press(KeyCode::Escape);
  ASSERT_TRUE(r.saved());
  EXPECT_EQ(r.game.game_state, GameState::MainMenu);
  EXPECT_EQ(GameSettings::load().master_volume, r.game.settings.master_volume);

  // The file from the first half has to go, since its mere presence would make the last check
  // pass.
  std::filesystem::remove(r.workspace.path() / "settings.json");
  r.game.game_state = GameState::SettingsMenu;
  r.game.menu.settings_selection = O::AllyOutlineEnabled;
  // Still on the page, and the file is there already: this toggle saves by itself.
  r.press(KeyCode::Enter);
  EXPECT_TRUE(r.saved());
}

TEST(SettingsScreen, SideEffectsReachTheFrameCapTheVoiceGainAndTheHud) {
  ScreenRig r;
  // The cap is shared through this handle, so the test can read the value that the settings page
  // passes on.
  r.game.menu.fps_cap_handle = std::make_shared<u32>(0);
  r.game.menu.settings_selection = O::FpsCap;
  // The step after 500 is 1000, and it must reach both the setting and the handle.
  r.game.settings.fps_cap = 500;
  r.press(KeyCode::ArrowRight);
  EXPECT_EQ(*r.game.menu.fps_cap_handle, 1000u);
  r.game.menu.settings_selection = O::HudScale;
  r.press(KeyCode::ArrowRight);
  // The HUD isn't rebuilt inside the key press; the press leaves a mark for later.
  EXPECT_TRUE(r.game.hud.hud_pending_rebuild);
  r.game.menu.settings_selection = O::Fxaa;
  r.press(KeyCode::ArrowLeft);
  EXPECT_TRUE(r.game.menu.pending_settings_apply);
  r.game.menu.settings_selection = O::VoiceInputGain;
  // Comparisons with NaN are false, so a plain clamp would let it through and the gain could never
  // be stepped back into range. The step has to yield 0 here.
  r.game.settings.voice_input_gain = std::numeric_limits<f32>::quiet_NaN();
  r.press(KeyCode::ArrowRight);
  EXPECT_EQ(r.game.settings.voice_input_gain, 0.0f);
}

TEST(TextField, NameBytesBackspaceAndTheFirstRunEntry) {
  ScreenRig r;
  r.game.menu.settings_selection = O::PlayerName;
  r.press(KeyCode::Enter);
  ASSERT_TRUE(r.game.menu.text_input_active);
  // 63 bytes leave room for the two-byte é, which brings the field to 65. From there even a
  // one-byte letter is refused. The limit counts bytes, and a character is taken whole or not at
  // all.
  r.game.menu.text_input_buffer = std::string(63, 'a');
  r.press(KeyCode::KeyE, "é");
  EXPECT_EQ(r.game.menu.text_input_buffer.size(), 65u);
  r.press(KeyCode::KeyE, "e");
  EXPECT_EQ(r.game.menu.text_input_buffer.size(), 65u);
  // Characters of one, two and four bytes. Backspace takes a whole character: first four bytes go,
  // then two, and never half a sequence that would leave broken UTF-8.
  r.game.menu.text_input_buffer = "a\xC3\xA9\xF0\x9F\x99\x82";
  r.press(KeyCode::Backspace);
  EXPECT_EQ(r.game.menu.text_input_buffer, "a\xC3\xA9");
  r.press(KeyCode::Backspace);
  EXPECT_EQ(r.game.menu.text_input_buffer, "a");
  // Tab neither adds a character nor ends the edit.
  r.press(KeyCode::Tab);
  EXPECT_EQ(r.game.menu.text_input_buffer, "a");
  // On the settings page Enter puts the name into the settings but writes no file; that waits
  // until the page is left.
  r.press(KeyCode::Enter);
  EXPECT_EQ(r.game.settings.player_name, "a");
  EXPECT_FALSE(r.game.menu.text_input_active);
  EXPECT_FALSE(r.saved());

  // The name entry of a first run sits on the main menu, so its three flags are set by hand here.
  r.game.game_state = GameState::MainMenu;
  r.game.menu.force_name_entry = true;
  r.game.menu.text_input_active = true;
  r.game.menu.editing_player_name = true;
  // In other fields a move ends the edit. The forced entry holds on to it.
  r.press(KeyCode::ArrowDown);
  EXPECT_TRUE(r.game.menu.text_input_active);
  // Escape ends the forced entry with the name as it was. Unlike an edit on the settings page,
  // this saves at once.
  r.press(KeyCode::Escape);
  EXPECT_FALSE(r.game.menu.force_name_entry);
  EXPECT_EQ(r.game.settings.player_name, "a");
  EXPECT_TRUE(r.saved());
}

TEST(TextField, TheAddressIsStoredByArrowDownAndEnterOnAnEmptyFieldReconnects) {
  ScreenRig r;
  r.game.game_state = GameState::ServerBrowser;
  r.game.menu.text_input_active = true;
  r.game.menu.text_input_buffer = "127.0.0.1:1";
  // Moving off the line stores what was typed without joining.
  r.press(KeyCode::ArrowDown);
  EXPECT_EQ(r.game.menu.direct_connect_address, "127.0.0.1:1");
  EXPECT_EQ(r.game.game_state, GameState::ServerBrowser);
  EXPECT_FALSE(r.game.menu.text_input_active);
  // The field is opened again with no new text. Enter then falls back on the address stored by the
  // move and starts the handshake with it.
  r.game.menu.text_input_active = true;
  r.press(KeyCode::Enter);
  EXPECT_EQ(r.game.game_state, GameState::Handshaking);
  EXPECT_EQ(r.game.config.server_addr, "127.0.0.1:1");
}

// The window belongs to the engine's graphics context; the rig keeps a plain pointer to read the
// recorded requests. It is valid for as long as that context is in place.
struct DisplayRig : ScreenRig {
  FakeWindow* window = nullptr;
  DisplayRig() {
    auto w = std::make_unique<FakeWindow>();
    // Taken before the move below, after which w is null. The window itself stays at the same
    // address.
    window = w.get();
    // No renderer is given, so these tests see the window's side of applying settings alone.
    e.engine.graphics_context.set(torvu::InitializedGraphicsContext{std::move(w), nullptr, {}});
  }
  void updates(usize n) {
    for (usize k = 0; k < n; ++k) update();
  }
};

TEST(DisplayApply, AMaximisingManagerIsUnmaximisedAndTheTargetIsReached) {
  DisplayRig r;
  // A maximised window ignores size requests here, so the target of 1600x900 can't be reached
  // until the window is unmaximised.
  r.window->maximized = true;
  r.window->size = {1920, 1080};
  r.game.settings.window_mode = WindowMode::Windowed;
  r.game.settings.resolution = {1600, 900};
  r.game.menu.pending_settings_apply = true;
  r.update();
  EXPECT_FALSE(r.game.menu.pending_settings_apply);
  ASSERT_GE(r.window->calls.size(), 2u);
  // Fullscreen is left first and the maximised state second; the size comes after both.
  EXPECT_EQ(r.window->calls[0], "windowed");
  EXPECT_EQ(r.window->calls[1], "unmaximize");
  // The resize spreads over several updates: one asks, and a later one sees that the size has
  // arrived and ends the wait.
  r.updates(2);
  EXPECT_FALSE(r.game.menu.pending_windowed_resize);
  EXPECT_EQ(r.info("client::ui::main_menu", "Windowed resize reached target 1600x900 (physical)"), 1u);
}

TEST(DisplayApply, ATilingManagerKeepsItsSizeAfterSixtyRequests) {
  // Both cases never get their size. In the foreground the setting gives in and takes the window's
  // real 1280x1000, with one warning. For a background window the chosen 1600x900 stays and
  // nothing is logged, even though the mode is Exclusive.
  const struct {
    bool background;
    WindowMode mode;
    Size saved;
  } kCases[] = {{false, WindowMode::Windowed, {1280, 1000}}, {true, WindowMode::Exclusive, {1600, 900}}};
  for (const auto& c : kCases) {
    DisplayRig r;
    r.window->grants = false;
    r.game.config.background_window = c.background;
    r.game.settings.window_mode = c.mode;
    r.game.settings.resolution = {1600, 900};
    r.game.menu.pending_settings_apply = true;
    // Two updates more than the 60 requests, so that giving up is seen and a 61st request would be
    // counted.
    r.updates(62);
    EXPECT_EQ(std::ranges::count(r.window->calls, std::string("size 1600x900")), 60);
    EXPECT_FALSE(r.game.menu.pending_windowed_resize);
    EXPECT_EQ(r.game.settings.resolution, c.saved);
    EXPECT_EQ(r.log.messages(game::log::Level::Warn, "client::ui::main_menu").size(), c.background ? 0u : 1u);
    // The size taken over from the window stays in memory; the file isn't touched.
    EXPECT_FALSE(r.saved());
  }
}

// A real renderer over llvmpipe whose context refuses the chosen swap intervals.
struct GlDisplayRig : ScreenRig {
  std::unique_ptr<torvu::test::EglTestContext> egl;
  // The swap intervals that the context turns down; the test fills this in after make().
  std::set<i32> refused;
  std::vector<i32> asked;
  // Borrowed: the object belongs to the ClearRenderer, which moves into the engine.
  torvu::Renderer* renderer = nullptr;
  // Gives false when there is no EGL context or a step of the setup fails, and the test is then
  // skipped.
  bool make() {
    auto made = torvu::test::EglTestContext::create(torvu::test::requested_gl_kind());
    if (!made) return false;
    egl = std::move(*made);
    torvu::GlContext context = egl->gl_context();
    // Replaces the context's own function before the graphics server gets it. The function holds a
    // pointer to this rig, so the rig has to stay where it is.
    context.set_swap_interval = [this](i32 interval) -> std::expected<void, std::string> {
      // Noted before the refusal is decided, so that refused intervals show up in the list too.
      asked.push_back(interval);
      if (refused.contains(interval)) return std::unexpected(std::string("refused"));
      return {};
    };
    auto server = torvu::GlGraphicsServer::create({.context = context, .vsync = torvu::VSync::On, .frame_size = {64, 64}});
    if (!server) return false;
    auto clear = std::make_unique<torvu::ClearRenderer>(std::make_shared<app_test::FakeFrameServer>(),
                                                        glm::uvec2(64, 64), std::chrono::steady_clock::now());
    if (!clear->create_scene_renderer(*server)) return false;
    // Taken while clear still owns its content. Moving the outer pointer below doesn't move the
    // renderer.
    renderer = clear->scene_renderer.get();
    e.engine.graphics_context.set(
        torvu::InitializedGraphicsContext{std::make_unique<FakeWindow>(), std::move(clear), {}});
    // Setting up the server with vsync on may ask for an interval of its own. Emptying the list
    // leaves just what the update asks for.
    asked.clear();
    return true;
  }
};

TEST(DisplayApply, VsyncRefusalsAreLoggedAndFxaaReachesTheRenderer) {
  // Interval -1 is adaptive, 1 waits for each refresh and 0 doesn't wait. Adaptive has a second
  // try: when -1 is refused, 1 follows, and an error is logged only if that fails as well. Off and
  // On ask once, and a refusal is an error straight away.
  const struct {
    VsyncMode mode;
    std::set<i32> refused;
    std::vector<i32> asked;
    std::string error;  // empty: applied
  } kCases[] = {
      {VsyncMode::Adaptive, {-1}, {-1, 1}, ""},
      {VsyncMode::Adaptive, {-1, 1}, {-1, 1},
       "set_swap_interval fallback Wait(1) failed at runtime after Adaptive was rejected — driver refuses both adaptive "
       "and standard vsync."},
      {VsyncMode::Off, {0}, {0}, "set_swap_interval(DontWait) failed at runtime — driver rejected vsync-off request"},
      {VsyncMode::On, {1}, {1},
       "set_swap_interval(Wait(1)) failed at runtime — driver rejected vsync-on request, frames will tear. Check "
       "driver config (on Linux+NVIDIA: enable ForceCompositionPipeline in nvidia-settings, or set "
       "__GL_SYNC_TO_VBLANK=1)."},
  };
  bool fxaa = false;
  for (const auto& c : kCases) {
    GlDisplayRig r;
    if (!r.make()) GTEST_SKIP() << "no EGL context";
    // FXAA alternates, each time from the other state in the renderer.
    fxaa = !fxaa;
    torvu::QualitySettings quality = r.renderer->quality_settings();
    // The renderer starts in the opposite state, so the check after the update can't pass by
    // chance.
    quality.fxaa_enabled = !fxaa;
    ASSERT_TRUE(r.renderer->set_quality_settings(quality));
    r.refused = c.refused;
    r.game.settings.vsync = c.mode;
    r.game.settings.fxaa = fxaa;
    r.game.menu.pending_settings_apply = true;
    r.update();
    EXPECT_EQ(r.asked, c.asked);
    const std::vector<std::string> errors = r.log.messages(game::log::Level::Error, "client::ui::main_menu");
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
      // The log names the chosen mode, although the interval in use is the fallback 1.
      EXPECT_EQ(r.info("client::ui::main_menu", "Applied vsync: Adaptive"), 1u);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
    // A refused swap interval doesn't stop the rest: FXAA is applied in the failing cases too.
    EXPECT_EQ(r.renderer->quality_settings().fxaa_enabled, fxaa);
    EXPECT_EQ(r.info("client::ui::main_menu", fxaa ? "Applied FXAA: on" : "Applied FXAA: off"), 1u);
  }
}

TEST(DisplayApply, ARequestBeforeTheWindowExistsIsLost) {
  ScreenRig r;
  r.e.engine.graphics_context.set(torvu::UninitializedGraphicsContext{});
  r.game.menu.pending_settings_apply = true;
  r.update();
  // The mark is taken down although there was no window to act on, and no resize stays open, so
  // nothing is caught up on when a window appears later.
  EXPECT_FALSE(r.game.menu.pending_settings_apply);
  EXPECT_FALSE(r.game.menu.pending_windowed_resize);
}

struct EditorRig : ScreenRig {
  EditorRig() {
    game.game_state = GameState::CrosshairEditor;
    // Copy and paste go through a clipboard in memory, which keeps the tests away from the
    // desktop's own.
    game.run_services.open_clipboard = memory_clipboard_opener();
  }
  // Puts the selection straight on the entry, so a test doesn't depend on the order of the
  // entries.
  void at(C option, KeyCode k) {
    game.menu.crosshair_editor_selection = option;
    press(k);
  }
};

TEST(CrosshairEditor, AStepInASlotWithoutOverrideMakesOneFromTheDefault) {
  EditorRig r;
  const CrosshairConfig base = r.game.settings.crosshair.default_;
  // CopyCode has no value to step, yet Right on it creates the override as well, as an exact copy
  // of the default. ArmLength differs from the default by its one step.
  for (const C option : {C::ArmLength, C::CopyCode}) {
    r.game.settings.crosshair.rifle.reset();
    r.game.menu.crosshair_editor_slot = CrosshairSlot::Rifle;
    r.update();
    EXPECT_NE(r.game.menu.menu_display_text.find("Slot < Rifle > (using default)"), std::string::npos);
    r.at(option, KeyCode::ArrowRight);
    ASSERT_TRUE(r.game.settings.crosshair.rifle);
    CrosshairConfig want = base;
    if (option == C::ArmLength) want.arm_length += 1.0f;
    EXPECT_EQ(*r.game.settings.crosshair.rifle, want);
    EXPECT_EQ(r.game.settings.crosshair.default_, base);
    r.update();
    // The line break right after the slot's name shows that the note about the default is gone.
    EXPECT_NE(r.game.menu.menu_display_text.find("Slot < Rifle >\n"), std::string::npos);
  }
  EXPECT_TRUE(r.game.crosshair_view.crosshair_pending_rebuild);
  EXPECT_FALSE(r.saved());
}

// Opened from the menus there is no game and so no HUD: the editor shows the look it edits at
// the screen's centre over the menu, follows each change, and takes it away when it closes.
TEST(CrosshairEditor, OpenedFromTheMenusItShowsItsLookOverTheMenuUntilItCloses) {
  EditorRig r;
  ASSERT_FALSE(r.game.hud.hud_created);
  r.update();
  // The update writes the page; the crosshair's widgets are made by this separate call.
  r.refresh_crosshair();
  const CrosshairWidgets shown = r.game.crosshair_view.crosshair;
  ASSERT_FALSE(shown.root.is_none());
  hud_test::settle(r.ui());
  EXPECT_TRUE(app_test::widget_visible(r.ui(), shown.root));
  EXPECT_EQ(shown.capacity, 22u) << "the classic plus of the default slot";
  // The picture is 22 pixels wide and high, so its corner lies 11 left of and above the centre at
  // 640, 360.
  EXPECT_EQ(hud_test::look(r.ui(), shown.image).position, glm::vec2(640 - 11, 360 - 11));
  const std::vector<HudWidget> order = hud_root_children(r.ui());
  // Later children of the root are drawn over earlier ones, so a higher index means further in
  // front.
  const auto at = [&](HudWidget w) { return std::ranges::find(order, w) - order.begin(); };
  EXPECT_GT(at(shown.root), at(r.game.menu.menu_background)) << "drawn over the menu";

  r.at(C::Gap, KeyCode::ArrowRight);
  r.refresh_crosshair();
  // The gap grows on both sides of the centre, so one step adds two pixels: 22 becomes 24.
  EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, 24u) << "one more pixel of gap";
  EXPECT_FALSE(r.game.crosshair_view.crosshair_pending_rebuild);

  r.press(KeyCode::Escape);
  ASSERT_EQ(r.game.game_state, GameState::SettingsMenu);
  // Keeps the handles from before the refresh. They let the test ask whether the widgets
  // themselves are gone, and not just whether the view has forgotten them.
  const CrosshairWidgets last = r.game.crosshair_view.crosshair;
  // Escape changes the page alone; this refresh is what removes the widgets.
  r.refresh_crosshair();
  hud_test::settle(r.ui());
  EXPECT_TRUE(r.game.crosshair_view.crosshair.root.is_none());
  EXPECT_FALSE(app_test::widget_alive(r.ui(), last.root));
  EXPECT_FALSE(app_test::widget_alive(r.ui(), last.image));
}

TEST(CrosshairEditor, ClampsWrapsColoursAndPresets) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const struct {
    C option;
    // A pointer to the member lets one table cover several fields.
    f32 CrosshairConfig::* field;
    f32 from;
    i32 step;
    f32 to;
  } kNumbers[] = {{C::Gap, &CrosshairConfig::gap, 30.0f, 1, 30.0f},
                  {C::Gap, &CrosshairConfig::gap, -10.0f, -1, -10.0f},
                  {C::ExpandDecay, &CrosshairConfig::expand_decay, 0.05f, -1, 0.05f},
                  {C::ArmLength, &CrosshairConfig::arm_length, 1e9f, -1, 30.0f},
                  {C::ArmLength, &CrosshairConfig::arm_length, nan, 1, 0.0f}};
  for (const auto& c : kNumbers) {
    CrosshairConfig config;
    // The dot binds tighter than the pointer-to-member operator, so this reads the field named by
    // the table row and then that member of config.
    config.*c.field = c.from;
    // The result is clamped after the step: 1e9 less one step is still far too long and ends at
    // 30, while a gap of 30 or -10 stays at its end. NaN has no place in the range and becomes 0.
    step_crosshair_option(config, c.option, c.step);
    EXPECT_EQ(config.*c.field, c.to);
  }
  CrosshairConfig config;
  config.dynamic = DynamicMode::ExpandAll;
  // ExpandAll is the last mode, so a step forward comes round to Static and a step back returns.
  step_crosshair_option(config, C::Dynamic, 1);
  EXPECT_EQ(config.dynamic, DynamicMode::Static);
  step_crosshair_option(config, C::Dynamic, -1);
  EXPECT_EQ(config.dynamic, DynamicMode::ExpandAll);
  // The default colour isn't one of the named ones and shows as hex. From such a colour a step
  // forward enters the list at Cyan and a step back at Blue.
  EXPECT_EQ(crosshair_color_name(CrosshairConfig{}.color), "#00F0FF");
  EXPECT_EQ(crosshair_color_name(cycle_crosshair_color(CrosshairConfig{}.color, 1)), "Cyan");
  EXPECT_EQ(crosshair_color_name(cycle_crosshair_color(CrosshairConfig{}.color, -1)), "Blue");
  // Stepping sets the alpha to 220 even from a fully transparent colour, so the new look can be
  // seen.
  EXPECT_EQ(cycle_crosshair_color({0, 0, 0, 0}, 1)[3], 220);

  const struct {
    CrosshairConfig from;
    i32 step;
    std::string_view name;
  } kPresets[] = {{crosshair::preset_classic_green(), 1, "TINY_CYAN_DOT"},
                  {crosshair::preset_classic_green(), -1, "RING_PLUS_DOT"},
                  {[] {
                     CrosshairConfig c = crosshair::preset_classic_green();
                     // The changed gap makes the look differ from the preset. A step forward then
                     // gives CLASSIC_GREEN itself, and a step back X_WITH_DOT, where the unchanged
                     // preset would give RING_PLUS_DOT.
                     c.gap = 7.0f;
                     return c;
                   }(),
                   1, "CLASSIC_GREEN"},
                  {[] {
                     CrosshairConfig c = crosshair::preset_classic_green();
                     c.gap = 7.0f;
                     return c;
                   }(),
                   -1, "X_WITH_DOT"}};
  for (const auto& c : kPresets) {
    CrosshairConfig target = c.from;
    EXPECT_EQ(step_crosshair_option(target, C::LoadPreset, c.step), std::optional<std::string_view>(c.name));
  }
}

TEST(CrosshairEditor, PagesNavigationCopyToAllAndResets) {
  EditorRig r;
  r.at(C::Slot, KeyCode::ArrowUp);
  EXPECT_EQ(r.game.menu.crosshair_editor_selection, C::Back);
  r.press(KeyCode::ArrowDown);
  EXPECT_EQ(r.game.menu.crosshair_editor_selection, C::Slot);

  // With a message set, its line is part of the count below.
  r.game.menu.crosshair_editor_message = "x";
  r.update();
  // A static crosshair has no expand lines.
  EXPECT_EQ(std::ranges::count(r.game.menu.menu_display_text, '\n') + 1, 48);
  r.game.settings.crosshair.default_.dynamic = DynamicMode::ExpandOnFire;
  r.update();
  // Expanding on fire brings in two more lines, 48 becoming 50.
  EXPECT_EQ(std::ranges::count(r.game.menu.menu_display_text, '\n') + 1, 50);

  r.game.menu.crosshair_editor_slot = CrosshairSlot::Sniper;
  // The rifle gets a look of its own so that its removal shows: copying to all drops the override
  // and moves the editor to the default slot.
  r.game.settings.crosshair.rifle = crosshair::preset_x_only();
  r.at(C::CopyToAll, KeyCode::Enter);
  EXPECT_EQ(r.game.menu.crosshair_editor_message, "Applied Sniper config to all weapons");
  EXPECT_EQ(r.game.menu.crosshair_editor_slot, CrosshairSlot::Default);
  EXPECT_FALSE(r.game.settings.crosshair.rifle);

  r.game.menu.crosshair_editor_slot = CrosshairSlot::Pistol;
  r.game.settings.crosshair.pistol = crosshair::preset_x_only();
  // On a weapon's slot Reset removes the override, and the weapon follows the default again. On
  // the default slot there is nothing to fall back on, so the classic green preset is loaded.
  r.at(C::Reset, KeyCode::Enter);
  EXPECT_EQ(r.game.menu.crosshair_editor_message, "Pistol override cleared (using default)");
  EXPECT_FALSE(r.game.settings.crosshair.pistol);
  r.game.menu.crosshair_editor_slot = CrosshairSlot::Default;
  r.at(C::Reset, KeyCode::Enter);
  EXPECT_EQ(r.game.menu.crosshair_editor_message, "Reset to defaults");
  EXPECT_EQ(r.game.settings.crosshair.default_, crosshair::preset_classic_green());
  EXPECT_FALSE(r.saved());
  // Leaving the editor is what saves, and it leads back to the settings page rather than the main
  // menu.
  r.press(KeyCode::Escape);
  EXPECT_TRUE(r.saved());
  EXPECT_EQ(r.game.game_state, GameState::SettingsMenu);
}

TEST(CrosshairEditor, ShareCodesThroughTheClipboard) {
  EditorRig r;
  r.at(C::CopyCode, KeyCode::Enter);
  const std::string code = crosshair::encode_share_code(r.game.settings.crosshair.default_);
  EXPECT_EQ(r.game.menu.crosshair_editor_message, "Copied: " + code);

  CrosshairConfig other = crosshair::preset_ring_plus();
  const std::string pasted = crosshair::encode_share_code(other);
  // Blanks and line breaks around a code are dropped, as they easily come along when copying. A
  // blank inside it makes the code invalid, and the look stays as it was.
  const struct {
    std::string text;
    std::string message;
    bool changes;
  } kPastes[] = {{" \n" + pasted + " \r\n", "Pasted crosshair code", true},
                 {pasted.substr(0, 10) + " " + pasted.substr(10), "Invalid share code in clipboard", false}};
  for (const auto& c : kPastes) {
    // Starts each paste from a look that differs from the pasted one, so the comparison below
    // shows whether anything changed.
    r.game.settings.crosshair.default_ = CrosshairConfig{};
    ASSERT_TRUE(write_clipboard(r.game.run_services.open_clipboard, c.text));
    r.at(C::PasteCode, KeyCode::Enter);
    EXPECT_EQ(r.game.menu.crosshair_editor_message, c.message);
    EXPECT_EQ(r.game.settings.crosshair.default_ == other, c.changes);
  }

  // A pasted arm of 1e9 is stored as it is and drawn bounded.
  other.arm_length = 1e9f;
  ASSERT_TRUE(write_clipboard(r.game.run_services.open_clipboard, crosshair::encode_share_code(other)));
  r.at(C::PasteCode, KeyCode::Enter);
  EXPECT_EQ(r.game.settings.crosshair.default_.arm_length, 1e9f);
  EXPECT_EQ(bounded_to_editor_ranges(r.game.settings.crosshair.default_).arm_length, 30.0f);

  // An opener that always fails; the text it returns ends up in the editor's message.
  r.game.run_services.open_clipboard = [] {
    return std::expected<std::shared_ptr<torvu::Clipboard>, std::string>(std::unexpect, "no display");
  };
  const CrosshairLoadout before = r.game.settings.crosshair;
  for (const C option : {C::CopyCode, C::PasteCode}) {
    r.at(option, KeyCode::Enter);
    EXPECT_EQ(r.game.menu.crosshair_editor_message, "Clipboard error: no display");
  }
  // Neither a failed copy nor a failed paste may leave an override or a half-changed look behind.
  EXPECT_EQ(r.game.settings.crosshair, before);
}

}  // namespace
}  // namespace varlen::client

namespace varlen::client {
namespace {

class SettingsFrame : public torvu::test::GlTest {};

// The settings page (a display change waiting) and the crosshair editor at 1280 × 720, drawn by
// the real renderer and written as PNG for a person to look at.
TEST_F(SettingsFrame, TheSettingsPageAndTheCrosshairEditor) {
  constexpr u32 kW = 1280, kH = 720;
  const struct {
    GameState state;
    std::string_view name;
  } kPages[] = {{GameState::SettingsMenu, "settings_page"}, {GameState::CrosshairEditor, "crosshair_editor_page"}};
  for (const auto& page : kPages) {
    ScreenRig r;
    // Here the picture includes the scene behind the page, so the menu has to build it.
    r.game.menu.menu_scene_built = false;
    r.game.game_state = page.state;
    if (page.state == GameState::SettingsMenu) {
      r.game.menu.settings_selection = O::Resolution;
      // Leaves the confirmation prompt open, so that the picture shows it.
      r.press(KeyCode::ArrowRight);
    } else {
      // An expanding mode adds its lines to the page, so the picture shows the longer form.
      r.game.settings.crosshair.default_.dynamic = DynamicMode::ExpandAll;
      r.game.menu.crosshair_editor_selection = C::Color;
      // From the unnamed default colour this step picks Cyan, which the check of the centre pixel
      // relies on.
      r.press(KeyCode::ArrowRight);
      r.game.menu.crosshair_editor_message = "Preset: TINY_CYAN_DOT";
    }
    r.update();
    r.refresh_crosshair();
    UserInterfaceHost& host = ui_container::first_mut(r.e.engine.user_interfaces);
    host.update(glm::vec2(kW, kH), 0.0f);
    // A second pass without time passing lets the layout come to rest before the draw list is
    // read.
    host.update(glm::vec2(kW, kH), 0.0f);
    ASSERT_NE(host.draw_list(), nullptr);
    std::string error;
    const auto rgba =
        map_test::render_scenes(server, r.e.engine.scenes.pool, kW, kH, error, false, host.draw_list());
    // Four bytes for each pixel. The check also guards the indexing below, and a failed drawing
    // shows its reason here.
    ASSERT_EQ(rgba.size(), usize{kW} * kH * 4) << error;
    // The suffix keeps the OpenGL ES picture from overwriting the desktop one.
    EXPECT_NE(map_test::write_png(rgba, kW, kH, std::string(page.name) + (es() ? "_es" : "")), "");
    usize lit = 0;
    // Counts pixels whose red, green and blue are all above 120, which a single strong colour
    // doesn't reach.
    for (usize i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 120 && rgba[i + 1] > 120 && rgba[i + 2] > 120;
    EXPECT_GT(lit, 2000u) << "the page's white text";
    if (page.state == GameState::CrosshairEditor) {
      // The edited look at the centre: its dot in the cyan the page just chose (alpha 220).
      const u8* centre = &rgba[(usize{kH / 2} * kW + kW / 2) * 4];
      // At alpha 220 the background keeps 35 of 255 parts, so red stays below 40 even over white,
      // given that the cyan has no red of its own.
      EXPECT_TRUE(centre[0] < 40 && centre[1] > 150 && centre[2] > 150)
          << int{centre[0]} << "," << int{centre[1]} << "," << int{centre[2]};
    }
  }
}

}  // namespace
}  // namespace varlen::client
