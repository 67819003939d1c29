// The join's pieces that need no server: starting a connection, the career card of an
// acceptance, pongs, and the loading screen's texts and backdrop in the real user interface.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/app_test_support.hpp"
#include "app/game_fixture.hpp"
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "net/game/loading_screen_ui.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/scene/model.hpp"
#include "ui/ui_render_support.hpp"
#include "varlen-tools/png.hpp"

namespace varlen::client::join_session_test {
namespace {

namespace fs = std::filesystem;
namespace SM = game::protocol::server_messages;
using app_test::HeadlessEngine;
using app_test::ManualInstantClock;
using app_test::Workspace;
using Level = game::log::Level;

TEST(InitiateServerConnection, TheAddressGetsItsPortJoinsTheRecentListAndStartsTheHandshake) {
  Workspace w;
  Game g;
  g.settings = GameSettings::make_default();
  g.settings.recent_servers.clear();
  g.settings.player_name = "Saved";
  g.config.player_name = "Typed";
  struct Case {
    const char* address;
    const char* stored;
  };
  const Case cases[] = {
      {"10.0.0.5", "10.0.0.5:27015"}, {"[::1]:27015", "[::1]:27015"}, {"10.0.0.5:1234", "10.0.0.5:1234"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Put back before each call, so that the Handshaking state checked below comes from this case
    // and not from the one before it.
    g.game_state = GameState::ServerBrowser;
    g.initiate_server_connection(c.address);
    EXPECT_EQ(g.config.server_addr, c.stored);
    EXPECT_EQ(g.game_state, GameState::Handshaking);
    EXPECT_EQ(g.settings.recent_servers.front().address, c.stored);
    EXPECT_FALSE(g.network) << "the Handshaking step opens it";
  }
  // With player_name_given unset, the saved name has replaced the typed one during the calls
  // above.
  EXPECT_EQ(g.config.player_name, "Saved");
  g.initiate_server_connection("10.0.0.5");
  ASSERT_EQ(g.settings.recent_servers.size(), 3u) << "one entry per address";
  EXPECT_EQ(g.settings.recent_servers[0].address, "10.0.0.5:27015");
  // Three new addresses on top of three old ones make six, but the list keeps five. The newest
  // goes to the front each time, so the entry at the back is the one to drop off.
  for (const char* a : {"1.1.1.1", "2.2.2.2", "3.3.3.3"}) g.initiate_server_connection(a);
  ASSERT_EQ(g.settings.recent_servers.size(), 5u);
  EXPECT_EQ(g.settings.recent_servers[0].address, "3.3.3.3:27015");
  EXPECT_EQ(g.settings.recent_servers[4].address, "10.0.0.5:1234") << "the oldest, [::1]:27015, went";
  // A name the command line gave wins over the saved one for the whole run.
  g.config.player_name = "Typed";
  g.config.player_name_given = true;
  g.initiate_server_connection("3.3.3.3");
  EXPECT_EQ(g.config.player_name, "Typed");
  // Saved at once, through the settings' own writer (which an earlier scenario set-up in this
  // process may have turned to logging only).
  if (!settings_writes_enabled()) return;
  // If the file were absent the text would stay empty, and the search below would fail the test.
  std::ifstream saved("settings.json");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("3.3.3.3:27015"), std::string::npos);
}

// The table holds two separate rules. A career is saved when the address is official, the server
// is ranked and the match is not marked unranked; the list of official servers is requested
// whenever the address is not an official one. Loopback addresses, IPv4 and IPv6 alike, count as
// official here.
TEST(PersistConnectSnapshot, ACareerIsSavedOnlyFromAnOfficialServerInARankedMatch) {
  struct Case {
    const char* name;
    const char* server;
    bool ranked, unranked_match;
    bool saved, fetch;
  };
  const Case cases[] = {
      {"official, ranked", "127.0.0.1:27015", true, false, true, false},
      {"official, ranked, unranked match", "127.0.0.1:27015", true, true, false, false},
      {"official, not ranked", "[::1]:27015", false, false, false, false},
      {"other server, ranked", "10.0.0.5:27015", true, false, false, true},
      {"other server, not ranked", "10.0.0.5:27015", false, false, false, true},
  };
  // Deliberately not empty: comparing my_ranks with it can then tell a case that stored the ranks
  // from one that left them at their default.
  const game::protocol::PlayerRanks ranks{{3, 50}, {9, 80}};
  game::protocol::CareerCard career;
  career.opening_kills = 42;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own folder and record, because a stats.json or ranks left by the first
    // case would show up in the later ones, which expect neither.
    Workspace w;
    Game g;
    g.config.server_addr = c.server;
    g.config.player_name = "Ann";
    g.match.unranked_match = c.unranked_match;
    g.run_services.wall_clock = [] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    };
    g.persist_connect_snapshot(ranks, career, c.ranked);
    // The server's flag is kept as it came, even when the match itself is unranked and nothing is
    // saved.
    EXPECT_EQ(g.tallies.server_ranked, c.ranked);
    EXPECT_EQ(fs::exists("stats.json"), c.saved);
    EXPECT_EQ(g.menu.official_servers.requested, c.fetch);
    EXPECT_EQ(g.tallies.my_ranks == ranks, c.saved);
    if (!c.saved) continue;
    // Loaded from disk again rather than taken from the game, so these checks cover what was
    // really written. The time is the fixed wall clock in whole Unix seconds.
    const LocalStats read = LocalStats::load();
    EXPECT_EQ(read.player_name, "Ann");
    EXPECT_EQ(read.ranks, ranks);
    EXPECT_EQ(read.career.opening_kills, 42u);
    EXPECT_EQ(read.updated_unix, 1'700'000'000u);
  }
}

TEST(Pong, TheRoundTripComesFromTheWallClockAndABrowserEchoIsIgnored) {
  Game g;
  u64 now_ms = 1'700'000'000'000;
  // A pong carries the sender's own time back, so the round trip is this clock minus the echo.
  // Holding the clock still makes each result below exact.
  g.run_services.wall_clock = [&] {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_ms));
  };
  const auto pong = [](u64 sent) {
    SM::Pong p;
    // The echo is the time in milliseconds as eight bytes, lowest byte first: 0x0102 gives echo[0]
    // = 0x02 and echo[1] = 0x01.
    for (usize i = 0; i < 8; ++i) p.echo[i] = static_cast<u8>(sent >> (8 * i));
    return p;
  };
  // A zero echo carries no send time. It must leave both the ping and the history untouched, or
  // the average would start from a bogus sample.
  join::handle_pong(g, pong(0));
  EXPECT_EQ(g.connection.current_ping_ms, 0u);
  EXPECT_EQ(g.connection.ping_history.size(), 0u);
  // The first real sample is taken as it is, with no average against the initial zero.
  join::handle_pong(g, pong(now_ms - 50));
  EXPECT_EQ(g.connection.current_ping_ms, 50u);
  // Later samples are smoothed with four parts of the old value to one of the new: (4 × 50 + 100)
  // / 5 = 60.
  join::handle_pong(g, pong(now_ms - 100));
  EXPECT_EQ(g.connection.current_ping_ms, 60u);
  // The difference is about 1.7 × 10^12 ms, far beyond 32 bits, so it is clamped instead of
  // truncated. The sum must be wider too: in 32 bits 240 + 0xFFFFFFFF would wrap to 239 and give a
  // ping of 47.
  join::handle_pong(g, pong(1));
  EXPECT_EQ(g.connection.ping_history.back(), 0xFFFF'FFFFu) << "a far echo saturates";
  EXPECT_EQ(g.connection.current_ping_ms, 858'993'507u) << "(4 × 60 + 2^32 − 1) / 5 in 64 bits";
}

// A game over the headless engine with the client's user interface, the menu's widgets and a
// window of `size`, in a folder the test fills.
struct Screen {
  // Members are destroyed in reverse order, so the game goes before the log, clock, engine and
  // folder that it works with. Keep it declared after them.
  Workspace w;
  HeadlessEngine e;
  ManualInstantClock clock;
  game::log::CaptureSink log;
  Game game;
  // Not owned: the engine's user interface container holds the object, so this pointer is good
  // only while the interface stays there.
  UserInterfaceHost* host = nullptr;

  explicit Screen(glm::uvec2 size = {1920, 1080}) {
    e.with_window(size);
    auto ui = std::make_unique<UserInterfaceHost>(glm::vec2(size));
    // Taken before the move below, which leaves `ui` null.
    host = ui.get();
    e.engine.user_interfaces.spawn(std::move(ui));
    const join_test::MenuWidgets menu = join_test::build_menu_widgets(ui_ref(), glm::vec2(size));
    game.menu.menu_text = menu.text;
    game.menu.menu_background = menu.background;
    game.run_services.monotonic_clock = clock.fn();
    game.initialized = true;
  }
  torvu::UserInterface& ui_ref() { return host->user_interface(); }
  // Runs the backdrop search once and then settles the interface, so that the widget queries that
  // follow see the result.
  void ensure() {
    auto context = e.context();
    game.ensure_loading_screen_image(context);
    join_test::settle(ui_ref());
  }
  // Writes an RGB picture whose colours tell where a pixel came from: red rises from 40 at the
  // left towards 220 at the right, blue falls from 200 at the top towards 50 at the bottom. In a
  // 2000 x 1000 image the middle pixel (1000, 500) has red 130 and blue 125. Red never drops below
  // 40, so no part of the picture is black.
  void image(const fs::path& path, u32 width, u32 height) const {
    fs::create_directories(path.parent_path());
    const std::vector<u8> pixels(usize{width} * height * 3, 0);
    std::vector<u8> rgb = pixels;
    for (usize i = 0; i < rgb.size(); i += 3) {
      const usize px = i / 3;
      rgb[i] = static_cast<u8>(40 + (px % width) * 180 / width);
      rgb[i + 1] = 90;
      rgb[i + 2] = static_cast<u8>(200 - (px / width) * 150 / height);
    }
    const std::vector<u8> png = tools::encode_png(width, height, 3, rgb);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller goes on to read or patch it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // Counts lines, not occurrences: a line that holds the text twice still adds one.
  usize count(std::string_view part) const {
    usize n = 0;
    for (const auto& line : log.lines()) n += line.message.find(part) != std::string::npos;
    return n;
  }
};

TEST(LoadingScreen, TheBackdropIsTheFirstImageBesideTheMapCoverFittedAndSettledOncePerMap) {
  Screen s;
  s.image("maps/harbor/harbor.png", 2000, 1000);
  s.game.map_join.pending_map_path = "maps/harbor/harbor_baked.glb";
  s.ensure();
  ASSERT_FALSE(s.game.loading_backdrop.loading_screen_image.is_none());
  // Despite its name the field holds the map's path, not the image's. It is the key that tells
  // whether the search for this map is already done.
  EXPECT_EQ(s.game.loading_backdrop.loading_screen_image_path, "maps/harbor/harbor_baked.glb");
  EXPECT_EQ(
      s.count("Loading screen backdrop: maps/harbor/harbor.png (src 2000x1000, screen 1920x1080, cover-fit "
              "2160x1080 at -120,+0)"),
      1u);
  // The rectangle comes as width, height, x, y.
  const glm::vec4 rect = join_test::image_rect(s.ui_ref(), s.game.loading_backdrop.loading_screen_image);
  EXPECT_EQ(rect, glm::vec4(2160, 1080, -120, 0));

  // The key settles it: no second search, whatever lies there now.
  s.image("maps/harbor/harbor_baked.jpg", 10, 10);
  // Kept to show first that the second call leaves the same widget in place, and later that the
  // map change removes it.
  const WidgetHandle first = s.game.loading_backdrop.loading_screen_image;
  s.ensure();
  EXPECT_EQ(s.game.loading_backdrop.loading_screen_image, first);
  EXPECT_EQ(s.count("Loading screen backdrop"), 1u);

  // Another map: the old backdrop goes before the new search, which finds nothing.
  s.game.map_join.pending_map_path = "yard.glb";
  s.ensure();
  EXPECT_FALSE(join_test::alive(s.ui_ref(), first));
  EXPECT_TRUE(s.game.loading_backdrop.loading_screen_image.is_none());
  EXPECT_EQ(s.count("Loading screen: no image found for 'yard.glb' (tried .jpg/.png siblings)"), 1u);
  s.ensure();
  EXPECT_EQ(s.count("no image found"), 1u) << "a missing image is settled too";
}

// Only host_map is set, and no mine.blend exists in the folder; the key becomes the map.glb beside
// it, whose picture is then found. For 800 x 600 the width decides: 1920 / 800 = 2.4 gives 1920 x
// 1440, and the surplus height of 360 puts the top at -180.
TEST(LoadingScreen, AHostedMapIsLookedForBesideTheMapItStandsFor) {
  Screen s({1920, 1080});
  fs::create_directories("maps/mine");
  std::ofstream("maps/mine/map.glb") << "glb";
  s.image("maps/mine/map.png", 800, 600);
  s.game.config.host_map = fs::path("maps/mine/mine.blend");
  s.ensure();
  EXPECT_EQ(s.game.loading_backdrop.loading_screen_image_path, "maps/mine/map.glb");
  EXPECT_EQ(
      s.count(
          "Loading screen backdrop: maps/mine/map.png (src 800x600, screen 1920x1080, cover-fit 1920x1440 "
          "at +0,-180)"),
      1u);
}

TEST(LoadingScreen, WithoutAWindowTheSearchIsRetriedAndABrokenOrEmptyImageIsSkipped) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> file;
    // Null marks the zero-sized case: the loop then patches the PNG's header and expects the size
    // message instead.
    const char* line;
  };
  const Case cases[] = {
      {"unreadable header", [](Screen&) { std::ofstream("maps/a/a.png") << "not a png"; },
       "Loading screen: could not read dimensions of 'maps/a/a.png'; skipping backdrop"},
      {"zero-sized image", [](Screen& s) { s.image("maps/a/a.png", 1, 1); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    fs::create_directories("maps/a");
    c.file(s);
    if (c.line == nullptr) {
      // A header that says 0 x 5.
      std::fstream f("maps/a/a.png", std::ios::in | std::ios::out | std::ios::binary);
      // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte
      // type, so the width begins at byte 16. The height after it stays 1, hence the 0x1 in the
      // expected line.
      f.seekp(16);
      // The length is explicit because a plain C string would end at its first zero byte and write
      // nothing.
      f.write("\0\0\0\0", 4);
    }
    s.game.map_join.pending_map_path = "maps/a/a.glb";
    s.ensure();
    EXPECT_TRUE(s.game.loading_backdrop.loading_screen_image.is_none());
    EXPECT_EQ(s.count(c.line ? c.line : "is 0x1 on a 1920x1080 window; skipping backdrop"), 1u);
  }

  Screen s;
  s.image("maps/b/b.png", 64, 64);
  s.game.map_join.pending_map_path = "maps/b/b.glb";
  // A context freshly made from parameters has no window, so there is no size to fit the image to.
  // The key must stay unset then; setting it would settle this map without a backdrop for good.
  s.e.engine.graphics_context = torvu::GraphicsContext(torvu::GraphicsContextParams{});
  s.ensure();
  EXPECT_FALSE(s.game.loading_backdrop.loading_screen_image_path) << "no window yet: tried again next time";
  s.e.with_window({640, 480});
  s.ensure();
  EXPECT_FALSE(s.game.loading_backdrop.loading_screen_image.is_none());
}

TEST(LoadingScreen, EachJoinStateWritesItsTextAndTheBackgroundShowsOnlyWithoutABackdrop) {
  struct Case {
    const char* name;
    GameState state;
    std::function<void(Game&)> set;
    std::string text;
  };
  const Case cases[] = {
      {"connecting", GameState::Handshaking, [](Game&) {},
       "\n\n CONNECTING...\n\n Server: 127.0.0.1:9\n Player: Ann\n\n"},
      {"hosting", GameState::Handshaking,
       [](Game& g) { g.config.host_map = fs::path("maps/mine/mine.blend"); },
       "\n\n LOADING\n\n mine.blend\n\n"},
      {"loading, pending first", GameState::LoadingMap,
       [](Game& g) {
         // Both paths are set, and differ, so that the text shows which one the state prefers: the
         // pending map while loading, the current one while joining.
         g.map_join.pending_map_path = "data/maps/b.glb";
         g.map_scene.current_map_path = "data/maps/a.glb";
         // A load under way that never ends.
         g.map_join.pending_map_load = Res<torvu::Model>(
             torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
       },
       "\n\n LOADING\n\n data/maps/b.glb\n\n"},
      {"joining, current first", GameState::JoiningGame,
       [](Game& g) {
         g.map_join.pending_map_path = "data/maps/b.glb";
         g.map_scene.current_map_path = "data/maps/a.glb";
       },
       "\n\n LOADING\n\n data/maps/a.glb\n\n WAITING FOR SERVER\n\n"},
      {"joining, nothing known", GameState::JoiningGame, [](Game&) {},
       "\n\n LOADING\n\n \n\n WAITING FOR SERVER\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    // The discard port: the Handshaking step's Connect goes nowhere.
    s.game.config.server_addr = "127.0.0.1:9";
    s.game.config.player_name = "Ann";
    // The state goes in before the case's own set-up, and a single update must then write the
    // text. No case puts an image beside its map, so the menu background has to stay visible
    // throughout.
    s.game.game_state = c.state;
    c.set(s.game);
    auto context = s.e.context();
    s.game.update_join_progression(context);
    join_test::settle(s.ui_ref());
    EXPECT_EQ(join_test::text_of(s.ui_ref(), s.game.menu.menu_text), c.text);
    EXPECT_TRUE(join_test::visible(s.ui_ref(), s.game.menu.menu_text));
    EXPECT_TRUE(join_test::visible(s.ui_ref(), s.game.menu.menu_background)) << "no backdrop here";
  }

  // An unknown --net-sim profile fails the connect: back to the browser before any text.
  Screen s;
  s.game.config.server_addr = "127.0.0.1:9";
  s.game.config.net_sim = "no-such-profile";
  s.game.game_state = GameState::Handshaking;
  auto context = s.e.context();
  s.game.update_join_progression(context);
  EXPECT_EQ(s.game.game_state, GameState::ServerBrowser);
  EXPECT_FALSE(s.game.network);
  EXPECT_EQ(s.count("Failed to connect: "), 1u);
}

TEST(TransitionToGameplay, TheMenuWidgetsHideAndThePointerIsCapturedUnlessTheWindowIsNotThePlayers) {
  struct Case {
    const char* name;
    bool background, scenario, locked_fails;
    // The pointer calls expected, in order. An empty list also stands for a pointer that must not
    // count as grabbed.
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"player's window", false, false, false, {"grab locked", "hide pointer"}},
      {"locking refused", false, false, true, {"grab locked", "grab confined", "hide pointer"}},
      {"background window", true, false, false, {}},
      {"scenario run", false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s({800, 600});
    // Makes the window refuse a locked grab, which sends the code to its fallback, a confined one.
    s.e.window->locked_grab_fails = c.locked_fails;
    s.game.config.background_window = c.background;
    if (c.scenario) s.game.config.test_scenario = "shoot_target";
    auto context = s.e.context();
    s.game.transition_to_gameplay_state(context);
    join_test::settle(s.ui_ref());
    EXPECT_EQ(s.game.game_state, GameState::Playing);
    EXPECT_FALSE(join_test::visible(s.ui_ref(), s.game.menu.menu_text));
    EXPECT_FALSE(join_test::visible(s.ui_ref(), s.game.menu.menu_background));
    EXPECT_EQ(*s.e.calls, c.calls);
    // A confined grab counts as grabbed just like a locked one.
    EXPECT_EQ(s.game.controls.cursor_grabbed, !c.calls.empty());
  }
}

// Adds nothing of its own: it gives this suite the OpenGL set-up of GlTest, which rendering a real
// frame needs.
class LoadingScreenFrame : public torvu::test::GlTest {};

// The loading screen as a player sees it, for a person to look at: the backdrop covering the
// window, the loading text over it, no menu background.
TEST_F(LoadingScreenFrame, TheBackdropCoversTheWindowUnderTheLoadingText) {
  // The 1200 x 600 picture is scaled by 0.9 to 1080 x 540 in this window, so 60 pixels are cut off
  // at the left and at the right.
  constexpr u32 kW = 960, kH = 540;
  Screen s({kW, kH});
  s.image("data/maps/yard/map.png", 1200, 600);
  s.e.load_registry();
  s.game.map_join.pending_map_path = "data/maps/yard/map_baked.glb";
  s.game.game_state = GameState::JoiningGame;
  s.game.map_scene.current_map_path = "data/maps/yard/map_baked.glb";
  auto context = s.e.context();
  s.game.update_join_progression(context);
  join_test::settle(s.ui_ref());
  EXPECT_FALSE(join_test::visible(s.ui_ref(), s.game.menu.menu_background)) << "the backdrop replaces it";
  // This first pass makes the draw list exist; the backdrop's texture may still be loading at this
  // point.
  s.host->update(glm::vec2(kW, kH), 0.0f);
  const torvu::UiDrawList* list = s.host->draw_list();
  ASSERT_NE(list, nullptr);
  // Give the backdrop's texture time to load, then draw again.
  for (int i = 0; i < 200; ++i) {
    // Texture loading runs in real time, so the loop spends at least one second (200 × 5 ms) while
    // updating the resource manager. It does not stop early.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.e.engine.resource_manager.update(0.0f);
  }
  s.host->update(glm::vec2(kW, kH), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *s.host->draw_list(), kW, kH);
  // Four bytes per pixel. This has to be fatal, because the lookups below index the buffer without
  // a check.
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "loading_screen"));
  // The left edge shows the image's left (red ramp low), the right edge its right (high).
  const auto at = [&](u32 x, u32 y) { return rgba[(usize{y} * kW + x) * 4]; };
  // By the scaling above, column 2 falls near image column 69, where red is about 50, and column
  // 957 near image column 1130, where it is about 209.
  EXPECT_LT(at(2, kH / 2), at(kW - 3, kH / 2));
  EXPECT_GT(at(2, 2) + at(kW - 3, kH - 3), 0) << "no black border: the image covers the window";
}

}  // namespace
}  // namespace varlen::client::join_session_test
