/*
 * Steps the whole game update without a real window or real time and checks which work each screen
 * state does, in which order, and what it asks of the window. `Driver` joins a headless engine, a
 * clock moved by hand and a game record. A test sets the record's state, calls `step`, and then
 * reads the record, the engine's list of calls or the captured log. Game time grows by a fixed
 * amount a step, while the wall clock stands still until a test moves it, so gaps and durations in
 * the log are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "client/map/shader_watcher.hpp"
#include "client/net/network_client.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "app_test_support.hpp"
#include "game_fixture.hpp"
#include "net/game/loading_screen_ui.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client {
namespace {

using namespace std::chrono_literals;
using app_test::HeadlessEngine;
using app_test::ManualInstantClock;

// Ready for use once built. `game` is declared last and so destroyed first, while the engine and
// the clock it works with still exist.
struct Driver {
  HeadlessEngine e;
  ManualInstantClock clock;
  Game game;
  Driver() {
    // Set by hand, since an update does no work on a record that is not initialised.
    game.initialized = true;
    game.run_services.monotonic_clock = clock.fn();
    // An updater that has checked already: the menus' upkeep starts no check.
    game.updater.status = updater::UpdateStatus::UpToDate{};
  }
  // Runs `n` updates at one and the same wall time. A test that needs time to pass moves the clock
  // between calls.
  void step(int n = 1) {
    // A test that brings its own user interface puts it first.
    if (e.engine.user_interfaces.alive_count() == 0)
      e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    for (int i = 0; i < n; ++i) {
      // The record has no scene: the home set counts as standing exactly where it would, so the
      // menus' upkeep has nothing to build or tear down (its own tests cover it).
      game.menu.menu_scene_built = game.game_state == GameState::MainMenu && !game.network;
      // Each update gets a context of its own, made after the state above is in place.
      auto context = e.context();
      game.update(context);
    }
  }
  // Counts exact matches, so an entry with arguments, such as a pointer move, has to be looked up
  // in `calls` directly.
  usize count(std::string_view call) const { return std::ranges::count(*e.calls, std::string(call)); }
};

TEST(GameUpdate, BeforeInitialisationNothingHappensAtAll) {
  Driver d;
  d.e.with_window();
  // Each value set below would make a running update do something: release the voice key, grab the
  // pointer or end the process. All must come through three steps unchanged.
  d.game.initialized = false;
  d.game.controls.ptt_held = true;
  d.game.voice.voice_seq = 5;
  d.game.controls.pending_cursor_grab_for_gameplay = true;
  d.game.config.exit_after = 0.0f;
  d.step(3);
  EXPECT_TRUE(d.game.controls.ptt_held) << "no voice release";
  EXPECT_EQ(d.game.voice.voice_seq, 5u);
  EXPECT_EQ(d.game.prediction.elapsed_time, 0.0f);
  EXPECT_TRUE(d.game.controls.pending_cursor_grab_for_gameplay);
  EXPECT_FALSE(d.game.frame_stats.last_update_wall.has_value());
  EXPECT_EQ(d.game.frame_stats.update_ns_accum, 0u);
  EXPECT_TRUE(d.e.calls->empty());
}

TEST(GameUpdate, TheStepsRunInOrderAndEachScreenStateDoesItsOwnWork) {
  using S = DriverStep;
  // Each row lists the complete expected sequence. Steps without a reason to run, such as Resends
  // without a connection, must be missing from it and not merely idle.
  struct Case {
    const char* name;
    GameState state;
    bool connected, everything_pending;
    std::vector<DriverStep> steps;
  };
  const Case cases[] = {
      {"menu offline",
       GameState::MainMenu,
       false,
       false,
       {S::Voice, S::Clock, S::MenuUpdate, S::Crosshair, S::LightingCapture, S::Redraw, S::Timing}},
      {"menu connected: the game loop first, then the menus",
       GameState::ServerBrowser,
       true,
       false,
       {S::Voice, S::Resends, S::Clock, S::GameUpdate, S::MenuUpdate, S::Crosshair, S::LightingCapture,
        S::Redraw, S::Timing}},
      {"joining",
       GameState::Handshaking,
       true,
       false,
       {S::Voice, S::Resends, S::Clock, S::JoinProgression, S::Crosshair, S::LightingCapture, S::Redraw,
        S::Timing}},
      {"playing: the game loop only",
       GameState::Playing,
       false,
       false,
       {S::Voice, S::Clock, S::GameUpdate, S::Crosshair, S::LightingCapture, S::Redraw, S::Timing}},
      {"playing with a shader change, the pointer held, a capture request and the chrome ball",
       GameState::Playing,
       false,
       true,
       {S::Voice, S::ShaderReload, S::Clock, S::PointerCentre, S::CaptureRequest, S::GameUpdate, S::Crosshair,
        S::LightingCapture, S::ChromeBall, S::Redraw, S::Timing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.e.with_window();
    d.e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    // The browser's own socket, as the record's construction binds it.
    d.game.menu.probe_socket = std::make_shared<proto::NetworkSocket>(std::move(*proto::NetworkSocket::bind("127.0.0.1:0")));
    std::vector<DriverStep> seen;
    // The observer is told of each step as it is reached, which shows the order without looking at
    // the steps' effects.
    d.game.run_services.step_observer = [&](DriverStep s) { seen.push_back(s); };
    d.game.game_state = c.state;
    // Kept outside the `if` so the port stays bound until the step has run. Port 0 lets the system
    // choose a free one, which the client then connects to.
    std::optional<game::protocol::NetworkSocket> server;
    if (c.connected) {
      server = *game::protocol::NetworkSocket::bind("127.0.0.1:0");
      auto client = NetworkClient::connect(fmt::format("127.0.0.1:{}", server->local_address().port()), "P",
                                           game::Team::Spectator, "id", "mac", false);
      // The server does not answer. The client is needed just to be present, as the screen state
      // is set by hand above.
      ASSERT_TRUE(client);
      d.game.network = std::make_shared<NetworkClient>(std::move(*client));
    }
    // Declared out here so that the folder outlives the block and is still there when the step
    // reads the shaders.
    std::optional<app_test::Workspace> folder;
    if (c.everything_pending) {
      // The reload reads the shader files of the working folder.
      folder.emplace();
      const tools::DataPart shaders[] = {tools::DataPart::Shaders};
      ASSERT_TRUE(tools::write_data_set(folder->path() / "data", shaders));
      d.game.map_tools.shader_watcher = std::make_shared<ShaderWatcher>();
      // Raises the flag of a change by hand, so the test does not wait for a file to be noticed.
      d.game.map_tools.shader_watcher->pending->store(true);
      // Together with playing, a held pointer calls for the centring and the pending request for
      // the capture step. Centring comes first in the sequence, and the chrome ball comes from
      // `debug_ibl`.
      d.game.controls.cursor_grabbed = true;
      d.game.controls.pending_cursor_grab_for_gameplay = true;
      d.game.config.debug_ibl = true;
    }
    d.step();
    // Compares the whole list, so a missing, extra or swapped step fails.
    EXPECT_EQ(seen, c.steps);
  }
}

TEST(GameUpdate, ACaptureRequestInPlayHidesTheFrontEndsWidgets) {
  Driver d;
  d.e.with_window();
  auto host = std::make_unique<UserInterfaceHost>(glm::vec2(800, 600));
  // Stays usable after the host is handed over below, because moving the owning pointer does not
  // move the object.
  torvu::UserInterface& ui = host->user_interface();
  // Three sets of the same widgets, of which the record is given just some handles. The rest serve
  // as a check that nothing else gets hidden.
  const join_test::MenuWidgets menu = join_test::build_menu_widgets(ui, {800, 600});
  const join_test::MenuWidgets title = join_test::build_menu_widgets(ui, {800, 100});
  const join_test::MenuWidgets untouched = join_test::build_menu_widgets(ui, {800, 50});
  d.game.menu.menu_text = menu.text;
  d.game.menu.menu_background = menu.background;
  d.game.menu.menu_title = title.text;
  // menu_version stays the empty handle: skipped.
  d.e.engine.user_interfaces.spawn(std::move(host));
  d.game.game_state = GameState::Playing;
  d.game.controls.pending_cursor_grab_for_gameplay = true;
  d.step();
  join_test::settle(ui);
  EXPECT_FALSE(join_test::visible(ui, menu.text));
  EXPECT_FALSE(join_test::visible(ui, menu.background));
  EXPECT_FALSE(join_test::visible(ui, title.text));
  // The title's background and the third set were not given to the record, so they must stay
  // visible.
  EXPECT_TRUE(join_test::visible(ui, title.background));
  EXPECT_TRUE(join_test::visible(ui, untouched.text));
}

TEST(GameUpdate, TheClockAdvancesByTheStepAndEveryStepRequestsARedraw) {
  Driver d;
  d.e.with_window();
  d.step(4);
  // Four steps of 1/192 s each, although the wall clock has not moved at all: game time does not
  // depend on measured time.
  EXPECT_FLOAT_EQ(d.game.prediction.elapsed_time, 4.0f / 192.0f);
  EXPECT_EQ(d.count("redraw"), 4u);
  EXPECT_TRUE(d.game.frame_stats.last_update_wall.has_value());
}

TEST(GameUpdate, ThePointerIsCentredOnlyWhileCapturedInPlayWithAWindowOfItsOwn) {
  // The first row meets all conditions and the second varies the size alone. Each later row breaks
  // one condition, so a failing row names the condition that was ignored.
  struct Case {
    const char* name;
    glm::uvec2 size;
    bool grabbed, tab_unlocked;
    GameState state;
    bool scenario, background;
    const char* expected;  // none: no move
  };
  const Case cases[] = {
      {"playing", {800, 600}, true, false, GameState::Playing, false, false, "pointer 400,300"},
      {"odd sizes round half away",
       {801, 601},
       true,
       false,
       GameState::Playing,
       false,
       false,
       "pointer 401,301"},
      {"zero width", {0, 600}, true, false, GameState::Playing, false, false, nullptr},
      {"zero height", {800, 0}, true, false, GameState::Playing, false, false, nullptr},
      {"not grabbed", {800, 600}, false, false, GameState::Playing, false, false, nullptr},
      {"scoreboard unlocked", {800, 600}, true, true, GameState::Playing, false, false, nullptr},
      {"main menu", {800, 600}, true, false, GameState::MainMenu, false, false, nullptr},
      {"joining", {800, 600}, true, false, GameState::JoiningGame, false, false, nullptr},
      {"scenario", {800, 600}, true, false, GameState::Playing, true, false, nullptr},
      {"background", {800, 600}, true, false, GameState::Playing, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.e.with_window(c.size);
    // The game update keeps its HUD in the window's first user interface.
    d.e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(c.size)));
    d.game.controls.cursor_grabbed = c.grabbed;
    d.game.controls.tab_cursor_unlocked = c.tab_unlocked;
    d.game.game_state = c.state;
    if (c.scenario) d.game.config.test_scenario = "shoot_target";
    d.game.config.background_window = c.background;
    d.step();
    // Moves are recorded as "pointer x,y". Matching the start leaves out "show pointer", which the
    // main menu row causes when it gives the pointer back.
    const auto moved =
        std::ranges::find_if(*d.e.calls, [](const std::string& s) { return s.starts_with("pointer"); });
    if (c.expected) {
      ASSERT_NE(moved, d.e.calls->end());
      // The centre is half the size with halves rounded up: 801 by 601 gives 400.5 and 300.5,
      // hence 401,301.
      EXPECT_EQ(*moved, c.expected);
    } else {
      EXPECT_EQ(moved, d.e.calls->end());
    }
  }
}

// A kick, a lost connection or a refusal leaves play for the main menu from a message handler,
// with the pointer still held: the next update gives it back, in the main menu only.
TEST(GameUpdate, TheMainMenuGetsThePointerBackWhicheverWayItWasReached) {
  struct Case {
    const char* name;
    GameState state;
    bool scenario, background;
    bool released;
  };
  const Case cases[] = {
      {"main menu", GameState::MainMenu, false, false, true},
      {"playing", GameState::Playing, false, false, false},
      {"joining", GameState::JoiningGame, false, false, false},
      {"scenario", GameState::MainMenu, true, false, false},
      {"background", GameState::MainMenu, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.e.with_window({800, 600});
    d.e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    // The pointer is held in each row, so what differs afterwards is due to the screen state or
    // the two window settings.
    d.game.controls.cursor_grabbed = true;
    d.game.game_state = c.state;
    if (c.scenario) d.game.config.test_scenario = "shoot_target";
    d.game.config.background_window = c.background;
    d.step();
    // Where nothing is released the flag must stay set and neither call may appear. Where it is,
    // each call appears exactly once.
    EXPECT_EQ(d.game.controls.cursor_grabbed, !c.released);
    EXPECT_EQ(d.count("grab none"), c.released ? 1u : 0u);
    EXPECT_EQ(d.count("show pointer"), c.released ? 1u : 0u);
  }
}

TEST(GameUpdate, ACaptureRequestHidesTheMenuAndGrabsThePointerUnlessTheWindowIsNotItsOwn) {
  struct Case {
    const char* name;
    bool locked_fails, confined_fails, scenario, background;
    std::vector<std::string> calls;
    bool grabbed;
  };
  const Case cases[] = {
      {"locked", false, false, false, false, {"grab locked", "hide pointer"}, true},
      {"confined fallback",
       true,
       false,
       false,
       false,
       {"grab locked", "grab confined", "hide pointer"},
       true},
      {"both refused", true, true, false, false, {"grab locked", "grab confined", "hide pointer"}, true},
      {"scenario", false, false, true, false, {}, false},
      {"background", false, false, false, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    auto& window = d.e.with_window();
    // The window can be told to refuse either kind of grab. Locked is tried first and confined
    // after a refusal. When both are refused the pointer is still hidden and counts as grabbed.
    window.locked_grab_fails = c.locked_fails;
    window.confined_grab_fails = c.confined_fails;
    auto ui = std::make_unique<UserInterfaceHost>(glm::vec2(800, 600));
    d.e.engine.user_interfaces.spawn(std::move(ui));
    d.game.game_state = GameState::Playing;
    d.game.controls.pending_cursor_grab_for_gameplay = true;
    d.game.menu.menu_text = WidgetHandle(3, 1);
    d.game.menu.menu_title = WidgetHandle(4, 1);
    if (c.scenario) d.game.config.test_scenario = "shoot_target";
    d.game.config.background_window = c.background;
    d.step();
    // The request is used up in each row, also for a scenario or a background window, where no
    // grab follows.
    EXPECT_FALSE(d.game.controls.pending_cursor_grab_for_gameplay);
    std::vector<std::string> grabs;
    // Keeps grabs, hiding and showing. Redraws and moves such as "pointer 400,300" match neither
    // condition and drop out.
    for (const std::string& s : *d.e.calls)
      if (s.starts_with("grab") || s.ends_with("pointer")) grabs.push_back(s);
    EXPECT_EQ(grabs, c.calls);
    EXPECT_EQ(d.game.controls.cursor_grabbed, c.grabbed);
  }
}

TEST(GameUpdate, ACaptureRequestOutsidePlayIsDroppedAtTheNextStep) {
  Driver d;
  d.e.with_window();
  d.game.game_state = GameState::MainMenu;
  d.game.controls.pending_cursor_grab_for_gameplay = true;
  d.step();
  // The request is cleared and not saved up, so it cannot take the pointer at some later entry
  // into play.
  EXPECT_FALSE(d.game.controls.pending_cursor_grab_for_gameplay);
  EXPECT_FALSE(d.game.controls.cursor_grabbed);
  EXPECT_EQ(d.count("grab locked"), 0u);
}

TEST(GameUpdate, ABackgroundWindowIsRedrawnEveryFourthEvenlySpacedStep) {
  Driver d;
  d.e.with_window();
  d.game.config.background_window = true;
  for (int i = 0; i < 12; ++i) {
    d.step();
    // Moves on by one step's length, so the 12 steps are evenly spaced and one in four asks for a
    // redraw, which makes 3.
    d.clock.advance(5'208'333ns);
  }
  EXPECT_EQ(d.count("redraw"), 3u);
}

TEST(GameUpdate, SlowStepsAndGapsAreNamedButNotTheFirstStepsGap) {
  Driver d;
  game::log::CaptureSink log;
  // The tick and the position are given values that can be recognised in the warning, with signs
  // and fractions to show its format.
  d.game.prediction.game_tick = 77;
  d.game.player.state.position = game::WorldPos(1.5f, -2.0f, 0.25f);
  d.clock.advance(10s);  // long since anything: there is no previous step to measure a gap from
  d.step();
  EXPECT_TRUE(log.messages(game::log::Level::Warn, "client").empty());
  d.clock.advance(5ms);
  d.step();
  EXPECT_TRUE(log.messages(game::log::Level::Warn, "client").empty()) << "5 ms is a normal gap";
  // A gap well past the normal one. The clock stands still during the step itself, which is why
  // the line reads update=0.0ms.
  d.clock.advance(80ms);
  d.step();
  const auto warnings = log.messages(game::log::Level::Warn, "client");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[SLOW_FRAME] gap=80.0ms update=0.0ms tick=77 pos=(+1.50,-2.00,+0.25)");
}

TEST(GameUpdate, AStepTakingLongerThan50MsIsNamedEvenAsTheFirst) {
  Driver d;
  game::log::CaptureSink log;
  // Every reading of the clock is 60 ms after the one before.
  auto now = std::make_shared<Instant>(Instant{} + std::chrono::hours(1));
  // The function holds a share of the time value, so each reading moves the same clock on.
  d.game.run_services.monotonic_clock = [now] { return *now += 60ms; };
  d.step();
  const auto warnings = log.messages(game::log::Level::Warn, "client");
  ASSERT_EQ(warnings.size(), 1u);
  // The start and end of the update are one reading apart, which gives 60 ms. A further reading
  // between them would make it 120. The gap is 0.0 because no step came before.
  EXPECT_EQ(warnings[0], "[SLOW_FRAME] gap=0.0ms update=60.0ms tick=0 pos=(+0.00,+0.00,+0.00)");
  EXPECT_EQ(d.game.frame_stats.update_ns_accum, u128(60'000'000));
}

TEST(GameUpdate, SlowFramesInARunAreOneLineASecondWithTheRestHeldBack) {
  Driver d;
  game::log::CaptureSink log;
  d.clock.advance(10s);
  // Gives the first slow step an earlier one to measure its gap from.
  d.step();
  // A machine too busy for the frame rate: every gap is 80 ms, for 3 s.
  for (int i = 0; i < 38; ++i) {
    d.clock.advance(80ms);
    d.step();
  }
  const auto warnings = log.messages(game::log::Level::Warn, "client");
  // The first of the 38 slow steps prints. The next 12 fall within 960 ms of it and are held back,
  // and the 14th, 1040 ms later, prints again. The 27th is the third line, and the 11 after it are
  // still held back at the end.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "[SLOW_FRAME] gap=80.0ms update=0.0ms tick=0 pos=(+0.00,+0.00,+0.00)");
  // Each line a second later, after the 12 slow frames of the second between.
  EXPECT_EQ(warnings[1], "[SLOW_FRAME] gap=80.0ms update=0.0ms tick=0 pos=(+0.00,+0.00,+0.00) (12 more held back)");
  EXPECT_TRUE(warnings[2].ends_with(" (12 more held back)")) << warnings[2];
}

TEST(GameUpdate, TheAutomaticExitSaysDisconnectAndEndsWithStatusZero) {
  Driver d;
  // Plays the server's part: it receives what the client sends so that the messages can be read
  // below.
  auto server = game::protocol::NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(server);
  auto client = NetworkClient::connect(fmt::format("127.0.0.1:{}", server->local_address().port()), "P",
                                       game::Team::Spectator, "id", "mac", false);
  ASSERT_TRUE(client);
  d.game.network = std::make_shared<NetworkClient>(std::move(*client));
  // Empty until the process is told to end, so a missing call differs from a status of 0.
  std::optional<int> status;
  // Takes the place of ending the process, which would take the test run with it. The update
  // therefore returns and the checks can follow.
  d.game.run_services.end_process = [&](int s) { status = s; };
  // A limit of zero seconds is already reached at the first step.
  d.game.config.exit_after = 0.0f;
  game::log::CaptureSink log;
  d.step();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(log.contains("Auto-exit after 0 seconds"));
  std::vector<game::protocol::ClientMessage> got;
  // Datagrams may arrive a little later, so the socket is read up to 100 times with 5 ms between,
  // about half a second at most, and the wait ends once two messages are in.
  for (int i = 0; i < 100 && got.size() < 2; ++i) {
    while (auto datagram = server->recv_bytes()) {
      // A successful read may still hold nothing, which means no more is waiting for now. A failed
      // read ends the loop through its condition.
      if (!*datagram) break;
      // The bytes are unpacked before they are decoded, and a datagram that fails at either stage
      // is left out of the list.
      auto bytes = game::protocol::NetworkSocket::decompress_wire_bytes((*datagram)->bytes);
      if (bytes)
        if (auto m = game::protocol::decode_client_message(*bytes)) got.push_back(std::move(*m));
    }
    std::this_thread::sleep_for(5ms);
  }
  // Stops here if fewer than two messages came, since the next lines index the first two. Connect
  // was sent when the client was made, and Disconnect must follow it from the exit.
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<game::protocol::ClientMessage::Connect>(got[0].value));
  EXPECT_TRUE(std::holds_alternative<game::protocol::ClientMessage::Disconnect>(got[1].value));
}

}  // namespace
}  // namespace varlen::client
