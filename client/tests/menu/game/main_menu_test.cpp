// The menus outside play on the client's real user interface: the widgets built for the screen,
// the per-update upkeep with the updater's messages, the main page and its keys and mouse, and
// the career page.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <ranges>
#include <regex>

#include "app/hook_support.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "hud/game/hud_support.hpp"
#include "hud/hud_ui_probe.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {
namespace {

using torvu::KeyCode;
using updater::Manifest;
using updater::UpdateMsg;
using updater::UpdateStatus;

// A record on the main page whose home scene counts as standing (the scene has its own tests).
struct MenuRig : app_test::HookRig {
  // built_count and builds read the menu's rebuilds out of this capture, so the "Menu UI created
  // (N widgets)" wording, its level and its log target are something these tests depend on.
  game::log::CaptureSink log;
  // Empty until the first push, which makes the channel. A test that never pushes leaves the
  // updater's own receiver alone.
  std::optional<updater::ChannelSender<UpdateMsg>> tx;

  explicit MenuRig(glm::uvec2 size = {1280, 720}, bool window = true) : HookRig(window, size) {
    // With the scene marked as standing, the main page's background is fully transparent. Tests of
    // a page without the scene clear this flag before they update.
    game.menu.menu_scene_built = true;
    // An empty scene: tearing the set down finds nothing of it.
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    // A check that would start goes to a closed loopback port.
    game.updater.base_url = "https://127.0.0.1:1";
    // An Idle updater would start a check on the first update; UpToDate keeps the other tests free
    // of one.
    game.updater.status = UpdateStatus::UpToDate{};
    // The browser's own socket, as the record's construction binds it.
    game.menu.probe_socket = std::make_shared<proto::NetworkSocket>(std::move(*proto::NetworkSocket::bind("127.0.0.1:0")));
  }
  // One upkeep step followed by a settled layout, so positions and sizes read afterwards through
  // `at` belong to the text and widgets this step produced. Tests that depend on elapsed time pass
  // their own step.
  void update(f32 dt = 1.0f / 192.0f) {
    auto context = e.context(dt);
    game.update_menu_state_and_display(context);
    hud_test::settle(ui());
  }
  // The first push replaces whatever receiver the updater holds, so a check already running can no
  // longer deliver its result to it. Later pushes use the same sender, and messages pushed between
  // two updates queue up in order.
  void push(UpdateMsg message) {
    if (!tx) {
      auto [sender, receiver] = updater::make_channel<UpdateMsg>();
      tx = sender;
      game.updater.rx = receiver;
    }
    tx->send(std::move(message));
  }
  hud_test::WidgetLook at(WidgetHandle w) { return hud_test::look(ui(), w); }
  // Each matching line overwrites the last, so this is the count of the latest build, or 0 when
  // nothing was built yet.
  usize built_count() {
    std::smatch m;
    usize n = 0;
    for (const std::string& line : log.messages(game::log::Level::Info, "client::ui::main_menu")) {
      if (std::regex_search(line, m, std::regex(R"(Menu UI created \((\d+) widgets\))"))) n = std::stoul(m[1]);
    }
    return n;
  }
  usize builds() {
    usize n = 0;
    for (const std::string& line : log.messages(game::log::Level::Info, "client::ui::main_menu"))
      n += line.starts_with("Menu UI created");
    return n;
  }
  // The centre of displayed page line `k` in screen pixels, from the laid-out text.
  glm::vec2 line_point(usize k, f32 dx = 5.0f);
};

glm::vec2 MenuRig::line_point(usize k, f32 dx) {
  const hud_test::WidgetLook text = at(game.menu.menu_text);
  const f32 line = text.actual_size.y / static_cast<f32>(std::ranges::count(game.menu.menu_display_text, '\n') + 1);
  return {text.position.x + dx, text.position.y + (static_cast<f32>(k) + 0.5f) * line};
}

// A client that talks to a port nobody listens on: present is all the menus look at.
std::shared_ptr<NetworkClient> a_connection() {
  // Taking the value requires connect to succeed without an answer from the other side; the client
  // is then held as present however the connection fares.
  return std::make_shared<NetworkClient>(
      NetworkClient::connect("127.0.0.1:9", "Ann", game::Team::Red, "id", "00:00:00:00:00:00", false).value());
}

LocalStats played_profile() {
  LocalStats s;
  s.career.matches = 4;
  s.career.wins = 1;
  s.career.kd = 1.25f;
  s.ranks.casual = {7, 300};
  s.rating_history = {{1.05f, 0.0f, 10}, {0.95f, 1.1f, 20}};
  return s;
}

TEST(MenuWidgets, AtTwelveEightyByTwentyTheWidgetsSitAtTheirPlaces) {
  MenuRig r;
  r.update();
  ASSERT_TRUE(r.game.menu.menu_created);
  struct Case {
    WidgetHandle widget;
    glm::vec2 position;
    f32 size;
    std::string text;
  };
  const Case cases[] = {
      {r.game.menu.menu_title, {460, 144}, 72, "VARLEN"},
      {r.game.menu.menu_version, {1180, 690}, 14, "v0.1.0"},
      {r.game.menu.menu_stats_text, {64, 108}, 14, "YOUR STATS\n----------\nPlay a match to start\ntracking your stats."},
      {r.game.menu.menu_rank_toggle, {64, 432}, 14, "[ Switch to Competitive ]"},
      {r.game.menu.menu_chart_label, {103.2f, 518.4f}, 14, "SKILL PROGRESSION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const hud_test::WidgetLook look = r.at(c.widget);
    // Places such as 103.2 and 518.4 have no exact float value, so positions get a small
    // tolerance.
    EXPECT_NEAR(look.position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(look.position.y, c.position.y, 1e-3f);
    EXPECT_FLOAT_EQ(look.font_size, c.size);
    EXPECT_EQ(look.text, c.text);
  }
  EXPECT_EQ(r.at(r.game.menu.menu_text).position, glm::vec2(560, 324));
  EXPECT_EQ(r.at(r.game.menu.menu_background).background, (torvu::Color{15, 15, 25, 0})) << "the home scene shows through";
  // Background, six texts, and the career page: four texts, no chart, the clutch heading, five
  // rows of a label, a track and a count, and the two tables.
  EXPECT_EQ(r.built_count(), 29u);
  // The sum is 1 + 6 + 4 + 1 + 5 * 3 + 2 = 29. The handles kept must match the logged count; a
  // widget added to the screen changes both numbers.
  EXPECT_EQ(r.game.menu.menu_handles.size(), 29u);
  EXPECT_TRUE(r.game.menu.menu_chart_bars.empty()) << "no history, no chart";
}

TEST(MenuWidgets, TheSummaryAndSwitchFollowTheCareerAndTheRankMode) {
  MenuRig r;
  // Set before the first update, so the first build already shows it and no dirty flag is needed.
  r.game.tallies.local_stats = played_profile();
  r.update();
  const std::string summary = r.at(r.game.menu.menu_stats_text).text;
  EXPECT_NE(summary.find("WORLD RANK  #7 of 300 (casual)\n"), std::string::npos) << summary;
  // Comes from the career rating of the newest history point, 1.1, not from the 0.95 of that
  // match.
  EXPECT_NE(summary.find("RATING    1.10\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("WIN RATE  25%\n"), std::string::npos);
  EXPECT_NE(summary.find("MATCHES   4\n"), std::string::npos);
  EXPECT_EQ(r.at(r.game.menu.menu_rank_toggle).text, "[ Switch to Competitive ]");
  EXPECT_TRUE(r.at(r.game.menu.menu_stats_text).visible);
  EXPECT_FALSE(r.game.menu.menu_chart_bars.empty());

  r.game.settings.home_rank_mode = HomeRankMode::Competitive;
  r.game.tallies.local_stats.career.wins = 0;
  r.game.tallies.local_stats.rating_history.back().career_rating = 0.0f;
  // The changed numbers reach the widgets through a rebuild, and this flag asks for it. The build
  // count of 2 below confirms that one request makes one rebuild.
  r.game.tallies.stats_panel_dirty = true;
  r.update();
  const std::string again = r.at(r.game.menu.menu_stats_text).text;
  EXPECT_NE(again.find("WORLD RANK  unranked (need 5)\n"), std::string::npos) << again;
  EXPECT_NE(again.find("WIN RATE  0%\n"), std::string::npos);
  EXPECT_NE(again.find("RATING    0.95\n"), std::string::npos) << "the match rating of a point without career rating";
  EXPECT_EQ(r.at(r.game.menu.menu_rank_toggle).text, "[ Switch to Casual ]");
  EXPECT_EQ(r.builds(), 2u);

  r.game.tallies.local_stats.rating_history.assign(120, RatingPoint{1.0f, 0.0f, 0});
  // Ratings climb from 0.50 at index 0 to 1.69 at index 119. The chart covers the last 50 points,
  // so its low is index 70, 0.50 + 0.70 = 1.20, and not the 0.50 of the whole history.
  for (usize i = 0; i < 120; ++i) r.game.tallies.local_stats.rating_history[i].match_rating = 0.5f + 0.01f * i;
  r.game.tallies.stats_panel_dirty = true;
  r.update();
  // The caption is looked up among the chart's widgets by its opening words. Without the flag, a
  // chart that has no caption would pass unnoticed.
  bool summary_seen = false;
  for (const WidgetHandle w : r.game.menu.menu_chart_bars)
    if (r.at(w).text.starts_with("now ")) {
      EXPECT_EQ(r.at(w).text, "now 1.69   high 1.69   low 1.20   50 games");
      summary_seen = true;
    }
  EXPECT_TRUE(summary_seen);
}

TEST(MenuUpkeep, UpdateMessagesTurnIntoTheStatusTheMainPageShows) {
  {
    MenuRig r;
    // All four messages wait in the channel when the single update runs. It must drain them all,
    // leaving the last one's status rather than the first progress value.
    for (f32 f : {0.1f, 0.4f, 0.9f}) r.push(UpdateMsg::Progress{f});
    r.push(UpdateMsg::Installing{});
    r.update();
    EXPECT_TRUE(r.game.updater.status.is<UpdateStatus::Installing>());
  }
  {
    MenuRig r;
    const Manifest m{"1.2.3", "0123456789ab", "", 45'000'000};
    r.push(UpdateMsg::Available{m});
    r.push(UpdateMsg::Failed{"timed out"});
    r.update();
    // The failure changes the status but leaves the manifest in place.
    EXPECT_EQ(r.game.updater.available, m);
    EXPECT_EQ(r.game.updater.status, UpdateStatus(UpdateStatus::Failed{"timed out"}));
    EXPECT_TRUE(r.log.contains(fmt::format("Update available: 1.2.3 (hash 0123456789ab), we are {}",
                                           r.game.updater.setup.build_hash)));
    EXPECT_EQ(r.log.messages(game::log::Level::Warn, "client::updater"),
              (std::vector<std::string>{"Update failed: timed out"}));
    EXPECT_NE(r.game.menu.menu_display_text.find(" UPDATE FAILED: timed out — RETRY"), std::string::npos)
        << r.game.menu.menu_display_text;
  }
  {
    MenuRig r;
    // Overrides the rig's UpToDate, since only an updater that has not checked yet starts a check
    // by itself.
    r.game.updater.status = UpdateStatus::Idle{};
    r.update();
    // The check's thread may already have failed against the closed port by the time the same
    // update drains its channel: started is all that is sure.
    EXPECT_FALSE(r.game.updater.status.is<UpdateStatus::Idle>()) << "the first update starts the check";
    const auto first = r.game.updater.rx;
    r.update();
    ASSERT_TRUE(first && r.game.updater.rx);
    // This push swaps in the rig's own channel, so the outcome below rests on the pushed message
    // and not on how fast the check's thread fails. The updates that follow must leave the
    // finished status standing.
    r.push(UpdateMsg::UpToDate{});
    r.update();
    r.update();
    EXPECT_FALSE(r.game.updater.status.is<UpdateStatus::Checking>());
    EXPECT_FALSE(r.game.updater.status.is<UpdateStatus::Idle>()) << "no second check";
  }
}

TEST(MenuUpkeep, ANewSizeRebuildsOnceWithTheSameCountAndAMissingWindowDropsTheRequest) {
  MenuRig r;
  r.update();
  const usize count = r.built_count();
  // The first update after the change rebuilds for the new size; the second finds the built size
  // equal to the window's and must do nothing, hence two builds in all.
  r.e.window->size = {1600, 900};
  r.update();
  r.update();
  EXPECT_EQ(r.builds(), 2u);
  EXPECT_EQ(r.built_count(), count);
  EXPECT_EQ(r.game.menu.menu_built_size, glm::vec2(1600, 900));
  EXPECT_EQ(menu_screen_size(r.ui()), glm::vec2(1600, 900));
  // A zero size is nothing to lay out for. The rebuild request is dropped, not kept for later, so
  // the flag is false although no build happened.
  r.e.window->size = {0, 0};
  r.game.tallies.stats_panel_dirty = true;
  r.update();
  EXPECT_EQ(r.builds(), 2u) << "a minimised window rebuilds nothing";
  EXPECT_FALSE(r.game.tallies.stats_panel_dirty);

  MenuRig headless({1280, 720}, false);
  headless.update();
  EXPECT_EQ(headless.builds(), 1u) << "the first build needs no window";
  headless.game.tallies.stats_panel_dirty = true;
  headless.update();
  EXPECT_EQ(headless.builds(), 1u);
  EXPECT_FALSE(headless.game.tallies.stats_panel_dirty);
}

TEST(MenuUpkeep, HomeMenuScreenshotsEveryIntervalOfSummedStepsOnlyWhileTheSceneStands) {
  MenuRig r;
  r.game.config.screenshot_interval = 2.0f;
  r.game.config.debug_output_dir = (r.workspace.path() / "debug").string();
  // Nine steps of 0.5 sum to 4.5 seconds: the fourth and the eighth complete an interval of 2 and
  // take a picture, and the ninth leaves 0.5 in the sum. These values are exact in binary, so no
  // rounding moves a capture to another step.
  for (int i = 0; i < 9; ++i) r.update(0.5f);
  EXPECT_EQ(r.game.screenshots.screenshot_count, 2u);
  EXPECT_TRUE(std::filesystem::exists(r.workspace.path() / "debug" / "state_0000_home_menu.txt"));
  r.game.menu.menu_scene_built = false;
  r.game.game_state = GameState::SettingsMenu;
  // Another 4 seconds would be enough for two more pictures. Neither the count nor the 0.5 left
  // over may move while the scene is gone.
  for (int i = 0; i < 8; ++i) r.update(0.5f);
  EXPECT_EQ(r.game.screenshots.screenshot_count, 2u);
  EXPECT_FLOAT_EQ(r.game.screenshots.last_screenshot_time, 0.5f) << "the sum waits for the scene";
}

TEST(MenuPage, BackgroundAndWidgetsByScreen) {
  MenuRig r;
  r.update();
  // One entry per displayed line, spacers included, which is what lets a line number under the
  // cursor be turned into an action.
  EXPECT_EQ(r.game.menu.menu_line_actions.size(), 9u);
  EXPECT_FLOAT_EQ(r.at(r.game.menu.menu_text).font_size, 22.0f);
  struct Case {
    std::string name;
    std::function<void(Game&)> set;
    u8 alpha;
    bool text, title;
  };
  const Case cases[] = {
      {"home scene", [](Game&) {}, 0, true, true},
      {"settings without the scene",
       [](Game& g) {
         g.menu.menu_scene_built = false;
         g.game_state = GameState::SettingsMenu;
       },
       255, true, false},
      {"career", [](Game& g) { g.menu.stats_page_open = true; }, 240, false, false},
      {"connected",
       [](Game& g) {
         g.menu.menu_scene_built = false;
         g.network = a_connection();
       },
       180, true, true},
      // The loading screen hides what lies behind it: the last match's weapon on a rejoin, the
      // half-built map of this one.
      {"connecting",
       [](Game& g) {
         g.network = a_connection();
         g.game_state = GameState::Handshaking;
       },
       255, false, false},
      {"loading the map",
       [](Game& g) {
         g.network = a_connection();
         g.game_state = GameState::LoadingMap;
       },
       255, false, false},
      {"waiting for the baseline",
       [](Game& g) {
         g.network = a_connection();
         g.game_state = GameState::JoiningGame;
       },
       255, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rig of its own for each case keeps the state, connection and open page of one case out of
    // the next.
    MenuRig s;
    c.set(s.game);
    s.update();
    EXPECT_EQ(s.at(s.game.menu.menu_background).background, (torvu::Color{15, 15, 25, c.alpha}));
    EXPECT_EQ(s.at(s.game.menu.menu_text).visible, c.text);
    EXPECT_EQ(s.at(s.game.menu.menu_title).visible, c.title);
    // The career page's widgets exist on every screen and are only hidden, so their visibility has
    // to be checked in all the cases, not just in the one that shows them.
    for (const WidgetHandle w : s.game.menu.menu_dashboard) EXPECT_EQ(s.at(w).visible, c.name == "career");
  }
  // In play the line actions are emptied as well as the text hidden, so a click cannot trigger an
  // entry of a menu that is not on screen.
  r.game.game_state = GameState::Playing;
  r.update();
  EXPECT_TRUE(r.game.menu.menu_line_actions.empty());
  EXPECT_FALSE(r.at(r.game.menu.menu_text).visible);
  EXPECT_FALSE(r.game.menu_action_under_cursor(r.ui()));
  r.game.game_state = GameState::ServerBrowser;
  r.update();
  EXPECT_NEAR(r.at(r.game.menu.menu_text).position.x, 340.0f, 1e-3f);
  EXPECT_NEAR(r.at(r.game.menu.menu_text).position.y, 57.6f, 1e-3f);
  MenuRig first_run;
  // Name entry takes the place of the whole main page. The trailing underscore marks the typing
  // position and is not part of the buffer.
  first_run.game.menu.force_name_entry = true;
  first_run.game.menu.text_input_buffer = "Ann";
  first_run.update();
  EXPECT_EQ(first_run.game.menu.menu_display_text, "WELCOME\n\nEnter player name:\n\n Ann_\n\n\n[Enter] Confirm");
}

TEST(MenuCareer, TheOverviewAndTheTablesAreSetInTheMonospacedHudFont) {
  MenuRig r;
  // The fonts must be in the workspace before the first update.
  hud_test::add_fonts(r.workspace.path());
  r.game.menu.stats_page_open = true;
  r.update();
  ASSERT_TRUE(r.game.hud.hud_font) << "the HUD font of the data set";
  // Their columns are padded with spaces; in a proportional face they would not line up.
  std::vector<std::string> monospaced, proportional;
  // Sorts each non-empty text by whether it carries a font of its own, keeping only its first line
  // as a name. The comparison below therefore also fails when a further text gets the HUD font or
  // the order changes.
  for (const WidgetHandle w : r.game.menu.menu_dashboard) {
    const hud_test::WidgetLook look = r.at(w);
    if (!look.is_text || look.text.empty()) continue;
    const std::string first = look.text.substr(0, look.text.find('\n'));
    (look.own_font ? monospaced : proportional).push_back(first);
  }
  EXPECT_EQ(monospaced, (std::vector<std::string>{"OVERVIEW", "WEAPON USAGE", "MAP PERFORMANCE"}));
  EXPECT_TRUE(std::ranges::count(proportional, "CAREER STATS")) << "headings keep the UI's font";
}

// The HUD is built after the menu, so without a raise its crosshair and notices would cross the
// menu's lines when the menu opens over a match.
TEST(MenuPage, OpenedOverAMatchTheMenuIsDrawnOverTheHud) {
  MenuRig r;
  hud_test::add_fonts(r.workspace.path());
  r.update();
  {
    auto context = r.e.context();
    r.game.create_hud(context);
    r.game.hud.hud_created = true;
  }
  hud_test::settle(r.ui());
  // The root's children are drawn in order, so the last one lies on top.
  const auto top_child = [&] { return menu_root_children(r.ui()).back(); };
  ASSERT_NE(top_child(), r.game.menu.menu_handles.back()) << "the HUD on top, as it was built";

  // A connection together with an open menu is what counts as a menu over a match; the next update
  // does the raising.
  r.game.network = a_connection();
  r.update();
  const std::vector<WidgetHandle> children = menu_root_children(r.ui());
  // A handle that is not among the children gets the index past the end, so a HUD widget that went
  // missing fails the comparison below instead of passing as lower.
  const auto place = [&](WidgetHandle w) { return std::ranges::find(children, w) - children.begin(); };
  for (const WidgetHandle w : r.game.hud.hud_handles) EXPECT_LT(place(w), place(r.game.menu.menu_background));
  // As many children from the end as the menu has handles. Equality shows at once that nothing
  // else lies above or between them and that the background is still beneath the text.
  const std::vector<WidgetHandle> raised(children.end() - static_cast<std::ptrdiff_t>(r.game.menu.menu_handles.size()),
                                         children.end());
  EXPECT_EQ(raised, r.game.menu.menu_handles) << "raised in their own order";

  r.update();
  EXPECT_EQ(menu_root_children(r.ui()), children) << "raised once, not every update";
}

TEST(MenuKeys, MainPageNavigationConfirmationsAndTheCareerPage) {
  MenuRig r;
  r.game.game_state = GameState::MainMenu;
  r.key(KeyCode::ArrowDown, true);
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::CareerStats);
  // The first press returns to Play, the second wraps from the top entry round to Quit, the last.
  r.key(KeyCode::ArrowUp, true);
  r.key(KeyCode::ArrowUp, true);
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Quit);
  r.key(KeyCode::Escape, true);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu) << "nothing to cancel or resume";
  // The first Enter only arms the confirmation. Moving the selection, as further down, disarms it,
  // so the next Enter on Quit has to ask again.
  r.key(KeyCode::Enter, true);
  EXPECT_EQ(r.game.menu.main_menu_confirm, MainMenuOption::Quit);
  r.update();
  EXPECT_NE(r.game.menu.menu_display_text.find("> QUIT — ARE YOU SURE?"), std::string::npos);
  EXPECT_NE(r.game.menu.menu_display_text.find("[Enter] Confirm [ESC] Cancel"), std::string::npos);
  r.key(KeyCode::ArrowDown, true);
  EXPECT_FALSE(r.game.menu.main_menu_confirm);
  std::optional<int> ended;
  // Replaces the real exit, which would end the test program, and records the status it was asked
  // for. Left empty, it shows that the first press ended nothing.
  r.game.run_services.end_process = [&](int status) { ended = status; };
  r.game.menu.main_menu_selection = MainMenuOption::Quit;
  r.key(KeyCode::Enter, true);
  EXPECT_FALSE(ended);
  r.key(KeyCode::Space, true);
  EXPECT_EQ(ended, 0);

  r.game.menu.main_menu_selection = MainMenuOption::CareerStats;
  r.key(KeyCode::Enter, true);
  EXPECT_TRUE(r.game.menu.stats_page_open);
  // No update has run since the key press, so the request for a rebuild is still there to be seen.
  EXPECT_TRUE(r.game.tallies.stats_panel_dirty);
  r.key(KeyCode::Space, true);
  EXPECT_TRUE(r.game.menu.stats_page_open) << "Space does not close the career page";
  r.key(KeyCode::Backspace, true);
  EXPECT_FALSE(r.game.menu.stats_page_open);

  r.game.menu.main_menu_selection = MainMenuOption::Play;
  // Text left over from another entry must not turn up in the browser, so going there empties the
  // buffer.
  r.game.menu.text_input_buffer = "x";
  r.key(KeyCode::Enter, true);
  EXPECT_EQ(r.game.game_state, GameState::ServerBrowser);
  EXPECT_FLOAT_EQ(r.game.menu.last_probe_time, -10.0f);
  EXPECT_TRUE(r.game.menu.text_input_buffer.empty());
  r.key(KeyCode::Escape, true);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu) << "the browser's Escape";
}

TEST(MenuKeys, ConnectedTheMenuResumesAndDisconnectsInTwoSteps) {
  MenuRig r;
  r.game.network = a_connection();
  r.game.menu.main_menu_selection = MainMenuOption::Play;
  r.key(KeyCode::ArrowDown, true);
  // Disconnect appears directly below Play only while connected; without a connection the same key
  // leads to the career entry.
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Disconnect);
  r.game.menu.main_menu_selection = MainMenuOption::Play;
  r.key(KeyCode::ArrowUp, true);
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Quit);
  r.game.menu.main_menu_selection = MainMenuOption::Disconnect;
  // Stands for a movement key still held down. Disconnecting has to release it, or it would carry
  // over into the next match.
  r.game.controls.input.forward = true;
  r.key(KeyCode::Enter, true);
  EXPECT_TRUE(r.game.network);
  r.key(KeyCode::Enter, true);
  EXPECT_FALSE(r.game.network);
  // The entry just used does not exist on the unconnected page, so the selection goes back to one
  // that does.
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Play);
  EXPECT_FALSE(r.game.controls.input.forward);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu);

  r.game.network = a_connection();
  // With a connection Escape resumes play and asks for the cursor to be grabbed; without one, the
  // same key on the main page does nothing.
  r.key(KeyCode::Escape, true);
  EXPECT_EQ(r.game.game_state, GameState::Playing);
  EXPECT_TRUE(r.game.controls.pending_cursor_grab_for_gameplay);
}

TEST(MenuKeys, TheUpdateEntryActsByStatus) {
  MenuRig r;
  // A failure with no manifest known leaves nothing to download, so the entry starts over with a
  // check.
  r.game.updater.status = UpdateStatus::Failed{"x"};
  r.game.menu.main_menu_selection = MainMenuOption::Update;
  r.key(KeyCode::Enter, true);
  EXPECT_TRUE(r.game.updater.status.is<UpdateStatus::Checking>()) << "no manifest: a new check";
  r.game.updater.status = UpdateStatus::UpToDate{};
  r.key(KeyCode::Enter, true);
  EXPECT_TRUE(r.game.updater.status.is<UpdateStatus::UpToDate>());
}

TEST(MenuMouse, ClicksMapToThePageLineUnderTheCursor) {
  MenuRig r;
  r.update();
  // Line 6 is " QUIT"; its width from the laid-out text.
  const glm::vec2 quit = r.line_point(6);
  const hud_test::WidgetLook text = r.at(r.game.menu.menu_text);
  const auto hit = menu_text_line_at(r.ui(), r.game.menu.menu_text, quit);
  ASSERT_TRUE(hit);
  // The clickable span follows the line's own width, not that of the whole text block: it reaches
  // 120 pixels past the line's end and 10 before its start. The cases probe one pixel on either
  // side of each limit.
  const f32 end = text.position.x + hit->width;
  struct Case {
    f32 x;
    bool hits;
  };
  for (const Case c : {Case{end + 119.0f, true}, Case{end + 121.0f, false}, Case{text.position.x - 9.0f, true},
                       Case{text.position.x - 11.0f, false}}) {
    SCOPED_TRACE(c.x - text.position.x);
    r.game.controls.cursor_screen_pos = {c.x, quit.y};
    EXPECT_EQ(r.game.menu_action_under_cursor(r.ui()).has_value(), c.hits);
  }
  r.game.controls.cursor_screen_pos = {quit.x, quit.y};
  // A click does what selecting the entry and pressing Enter does, so on Quit it arms the
  // confirmation and does not end anything yet.
  r.game.menu_click_at_cursor(r.ui());
  EXPECT_EQ(r.game.menu.main_menu_selection, MainMenuOption::Quit);
  EXPECT_EQ(r.game.menu.main_menu_confirm, MainMenuOption::Quit);
  const glm::vec2 blank = r.line_point(5);
  r.game.controls.cursor_screen_pos = {blank.x, blank.y};
  EXPECT_FALSE(r.game.menu_action_under_cursor(r.ui())) << "a spacer";
}

TEST(MenuMouse, ALineBreakInANoticeDoesNotShiftTheLinesBelowIt) {
  MenuRig r;
  r.game.menu.disconnect_notice = "Kicked by admin:\nspamming\n\nfor real";
  r.update();
  EXPECT_EQ(std::ranges::count(r.game.menu.menu_display_text, '\n') + 1,
            static_cast<long>(r.game.menu.menu_line_actions.size()));
  // Notice, spacer, PLAY, spacer, CAREER STATS, spacer, SETTINGS, spacer, QUIT.
  const glm::vec2 settings = r.line_point(6);
  r.game.controls.cursor_screen_pos = {settings.x, settings.y};
  const auto action = r.game.menu_action_under_cursor(r.ui());
  ASSERT_TRUE(action);
  EXPECT_EQ(*action, (MenuAction{MenuAction::Main{MainMenuOption::Settings}}));
}

// The browser's page starts a third across the screen: a refusal that runs on wraps at the
// spaces onto the rows under it, inside the screen, and the lines under it keep their actions.
TEST(MenuPage, ALongNoticeOnTheBrowserWrapsInsideTheScreen) {
  MenuRig r;
  // The server's refusal of a second process with the same identity: 164 characters.
  const std::string notice =
      "client_id 'cfdc0a81e8429a75-f37c25bba2a6d182' is already in use by another active client. Two processes are "
      "sharing the same client_id — each client must have a unique id.";
  r.game.menu.disconnect_notice = notice;
  r.game.game_state = GameState::ServerBrowser;
  r.update();
  r.update();
  const hud_test::WidgetLook text = r.at(r.game.menu.menu_text);
  EXPECT_LE(text.position.x + text.actual_size.x, 1280.0f) << r.game.menu.menu_display_text;
  std::vector<std::string> lines;
  for (const auto part : std::views::split(r.game.menu.menu_display_text, '\n'))
    lines.emplace_back(part.begin(), part.end());
  ASSERT_GT(lines.size(), 3u);
  std::string joined;
  usize rows = 0;
  for (usize i = 2; i < lines.size() && !lines[i].empty(); ++i, ++rows)
    joined += (joined.empty() ? "" : " ") + lines[i];
  EXPECT_EQ(joined, notice) << "every word, in order";
  EXPECT_GT(rows, 1u);
  EXPECT_EQ(lines.size(), r.game.menu.menu_line_actions.size());
}

TEST(MenuMouse, TheRankSwitchStoresTheModeItNamesInSettingsJson) {
  MenuRig r;
  r.game.tallies.local_stats = played_profile();
  // With the rank mode setting untouched, a competitive rank makes the page show that mode, so the
  // switch offers casual. With a casual rank alone it is the other way round.
  r.game.tallies.local_stats.ranks.comp = {12, 500};
  r.update();
  const hud_test::WidgetLook toggle = r.at(r.game.menu.menu_rank_toggle);
  EXPECT_EQ(toggle.text, "[ Switch to Casual ]");
  r.game.controls.cursor_screen_pos = {toggle.position.x + 2.0f, toggle.position.y + 2.0f};
  r.game.menu_click_at_cursor(r.ui());
  EXPECT_EQ(r.game.settings.home_rank_mode, HomeRankMode::Casual);
  EXPECT_TRUE(r.game.tallies.stats_panel_dirty);
  // Read before another update runs, so the click itself must have written the file.
  std::ifstream file(r.workspace.path() / "settings.json");
  const std::string saved((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(saved.find("\"home_rank_mode\": \"Casual\""), std::string::npos) << saved;
  r.update();
  EXPECT_NE(r.at(r.game.menu.menu_stats_text).text.find("WORLD RANK  #7 of 300 (casual)"), std::string::npos);
}

TEST(MenuMouse, MonitorCyclingStepsThroughTheCachedMonitors) {
  MenuRig r;
  // Two monitors make a cycle of three, since no chosen monitor is a stop too: unset, 0, 1 and
  // unset again. Stepping back from unset wraps to the last monitor, index 1.
  r.game.menu.monitors_cache = {{"A", {1920, 1080}}, {"B", {1280, 1024}}};
  std::vector<std::optional<u32>> seen;
  for (int i = 0; i < 3; ++i) {
    r.game.cycle_monitor_index(1);
    seen.push_back(r.game.settings.monitor_index);
  }
  EXPECT_EQ(seen, (std::vector<std::optional<u32>>{0u, 1u, std::nullopt}));
  r.game.cycle_monitor_index(-1);
  EXPECT_EQ(r.game.settings.monitor_index, 1u);
}

}  // namespace
}  // namespace varlen::client
