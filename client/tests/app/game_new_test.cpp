// `Game::new` in-process: the construction table, the command line's overrides, the first screen,
// the built-in blast-indicator resources, the probe socket and the scenario and bot set-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/run_client.hpp"
#include "client/config/crosshair_presets.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-test/scoped_env.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::client::app_test {
namespace {

using game::log::Level;

// A command line that fails to parse fails the test with the parser's message, yet the helper
// still returns a default config. The expectation does not stop the test, so dereferencing an
// empty result must be avoided here.
ClientConfig parse_config(std::vector<std::string> args) {
  auto config = parse_command_line(args);
  EXPECT_TRUE(config) << (config ? "" : config.error().err);
  return config ? std::move(*config) : ClientConfig{};
}

// The state of a construction and what it wrote on standard output.
struct Built {
  // Owns the game, so a reference taken from it in a test holds only as long as its Built does.
  std::unique_ptr<Game> game;
  // Holds what was written on standard output while the arguments were parsed and the game was
  // created; log messages are checked separately through a CaptureSink.
  std::string out;
};

// A fixed, arbitrary instant. Because the clock never moves, fields stamped during construction
// can be compared for exact equality.
const Instant kMonotonic = Instant(std::chrono::seconds(1234));

// Replaces both clocks with constants. The wall time is captured by value, since the lambda is
// called long after this function's parameter is gone. The remaining services keep their defaults.
GameNewServices services_at(std::chrono::system_clock::time_point wall) {
  GameNewServices services;
  services.monotonic_clock = [] { return kMonotonic; };
  services.wall_clock = [wall] { return wall; };
  return services;
}

// Parses and constructs inside a single capture of standard output. GoogleTest allows only one
// such capture at a time, so calls must not be nested, and a construction expected to panic must
// not go through here: it would leave before the capture is closed. By default the wall clock
// stands at the epoch.
Built build(std::vector<std::string> args, GameNewServices services = services_at({})) {
  ::testing::internal::CaptureStdout();
  // The text starts empty because the capture can be read only after the construction has
  // finished.
  Built built{Game::create(parse_config(std::move(args)), services), {}};
  built.out = ::testing::internal::GetCapturedStdout();
  return built;
}

// Reads in binary, so no newline is translated and the result can be compared byte for byte with
// what a test wrote. A file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Pins the starting value of fields across the game's records. The workspace is declared before
// the build because construction reads settings.json and stats.json; being declared first, it is
// also destroyed last, after the game.
TEST(GameNew, EveryFieldOfTheConstructionTableStartsAsGiven) {
  Workspace w;
  // The address reappears as the updater's base_url below, which shows that the option reaches the
  // service object.
  const Built b = build({"--update-url", "https://127.0.0.1:1"});
  const Game& g = *b.game;
  // Without a scenario, construction prints nothing on standard output. The scenario tests further
  // down expect header lines here.
  EXPECT_EQ(b.out, "");

  const game::PlayerState& s = g.player.state;
  EXPECT_TRUE(s.is_alive);
  EXPECT_EQ(s.health.get(), 100.0f);
  EXPECT_EQ(s.yaw, std::numbers::pi_v<f32>);
  EXPECT_EQ(s.pitch, 0.0f);
  EXPECT_EQ(s.position, game::WorldPos{});
  EXPECT_EQ(s.team, game::Team::Spectator);
  const game::WeaponInventory& inv = g.player.weapons;
  EXPECT_EQ(inv.knife.type(), game::WeaponType::Knife);
  ASSERT_TRUE(inv.pistol);
  EXPECT_EQ(inv.pistol->type(), game::WeaponType::Pistol);
  EXPECT_EQ(inv.pistol->ammo, 12u);
  EXPECT_EQ(inv.pistol->reserve, 48u);
  EXPECT_FALSE(inv.primary);
  EXPECT_TRUE(inv.utility.empty());
  // The inventory holds both a knife and a pistol, so this checks which of the two is selected,
  // not just that one exists.
  EXPECT_EQ(inv.current_weapon().type(), game::WeaponType::Pistol);
  EXPECT_EQ(inv.money, 800u);

  EXPECT_EQ(g.match.phase_timer, 15.0f);
  EXPECT_EQ(g.map_join.client_ready_resend_timer, 0.5f);
  EXPECT_EQ(g.menu.last_probe_time, -10.0f);
  EXPECT_EQ(g.match.mr_rounds, 12u);
  EXPECT_EQ(g.match.team_size, 5u);
  EXPECT_EQ(g.local_view.current_h_fov, 90.0f);
  EXPECT_EQ(g.spectating.free_cam_position, glm::vec3(0.0f, 5.0f, 0.0f));
  EXPECT_EQ(g.map_scene.sun_dir, glm::vec3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(g.audio.bomb_beep_phase, 1.0f);
  EXPECT_EQ(g.showcases.hrtf_lr_right_slot, -1);
  EXPECT_EQ(g.showcases.hrtf_lr_left_slot, -1);
  EXPECT_TRUE(g.spectating.director_auto);
  EXPECT_TRUE(g.harness.test_confirmed_has_pistol);
  EXPECT_EQ(g.menu.direct_connect_address, "127.0.0.1:27015");

  // A sample of the fields that start empty, zero, false, absent or first.
  EXPECT_EQ(g.game_state, GameState::MainMenu);
  EXPECT_EQ(g.menu.settings_return_state, GameState::MainMenu);
  EXPECT_EQ(g.menu.main_menu_selection, MainMenuOption::Play);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::None);
  EXPECT_EQ(g.match.game_phase, GamePhase::Warmup);
  EXPECT_EQ(g.match.mode, game::GameMode::Casual);
  EXPECT_EQ(g.debug_overlay.active_overlay, DebugOverlay::None);
  EXPECT_FALSE(g.network);
  EXPECT_FALSE(g.harness.test_player);
  EXPECT_FALSE(g.map_tools.shader_watcher);
  EXPECT_FALSE(g.initialized);
  EXPECT_FALSE(g.spectating.observer);
  EXPECT_TRUE(g.scene.is_none());
  EXPECT_TRUE(g.camera.is_none());
  EXPECT_TRUE(g.hud.health_text.is_none());
  EXPECT_EQ(g.prediction.pre_collision_velocity, glm::vec3(0.0f));
  EXPECT_EQ(g.bomb.dropped_bomb_pose, std::nullopt);
  EXPECT_EQ(g.prediction.game_tick, 0u);
  EXPECT_EQ(g.frame_stats.update_ns_accum, u128(0));
  EXPECT_TRUE(g.remote.remote_players.empty());
  EXPECT_FALSE(g.voice.voice_capture);
  EXPECT_FALSE(g.audio.audio_output);
  EXPECT_FALSE(g.voice.voice_encoder);

  // The service objects.
  EXPECT_EQ(g.updater.base_url, "https://127.0.0.1:1");
  EXPECT_TRUE(g.updater.status.is<updater::UpdateStatus::Idle>());
  EXPECT_TRUE(g.menu.official_servers.addresses.empty());
  EXPECT_FALSE(g.menu.official_servers.rx);
  EXPECT_FALSE(g.menu.official_servers.requested);
  // Equality with the fixed instant shows that the decoder took its time from the supplied clock;
  // a reading of the real clock would not match.
  EXPECT_EQ(g.voice_streams.voice_decoder.last_log, kMonotonic);
  EXPECT_EQ(g.voice.voice_playback.last_log, kMonotonic);
  EXPECT_EQ(g.voice_streams.voice_decoder.packets_received, 0u);
  EXPECT_EQ(g.voice.voice_playback.active_speakers(), 0u);
  EXPECT_EQ(g.audio.room_estimator, RoomEstimator{});
  // The comparison with a default RoomEstimator above would still pass if that default itself
  // changed. This number pins one of its values independently.
  EXPECT_EQ(g.audio.room_estimator.current.pre_delay_samples, 441.0f);
  EXPECT_EQ(g.audio.tinnitus_accumulator.threshold, 0.35f);
  EXPECT_TRUE(g.audio.sound_tracker.tracked.empty());
}

// Checks the room reserved for each container as well as its emptiness, since a dropped reserve
// would alter no visible value and would otherwise go unnoticed.
TEST(GameNew, ContainersStartEmptyWithTheirRoom) {
  Workspace w;
  const Built b = build({});
  const Game& g = *b.game;
  struct Case {
    const char* field;
    // Sizes and capacities are copied when the table is built, so they describe the game straight
    // after construction.
    usize size, capacity, room;
  };
  const Case cases[] = {
      {"predicted_states", g.prediction.predicted_states.size(), g.prediction.predicted_states.capacity(),
       512},
      {"tallies.combat_log", g.tallies.combat_log.size(), g.tallies.combat_log.capacity(), 12},
      {"input_backup_ring", g.prediction.input_backup_ring.size(), g.prediction.input_backup_ring.capacity(),
       16},
      {"frame_time_sparkline", g.frame_stats.frame_time_sparkline.size(),
       g.frame_stats.frame_time_sparkline.capacity(), 64},
      {"ping_history", g.connection.ping_history.size(), g.connection.ping_history.capacity(), 32},
      {"frame_times", g.frame_stats.frame_times.size(), g.frame_stats.frame_times.capacity(), 500},
      {"scratch_ids", g.figures.scratch_ids.size(), g.figures.scratch_ids.capacity(), 16},
      {"scratch_remote_samples", g.remote_samples.scratch_remote_samples.size(),
       g.remote_samples.scratch_remote_samples.capacity(), 16},
      {"scratch_input_batch", g.prediction.scratch_input_batch.size(), g.prediction.scratch_input_batch.capacity(), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, 0u) << c.field;
    // At least, not exactly: a container may allocate more than was asked for.
    EXPECT_GE(c.capacity, c.room) << c.field;
  }
}

// Checks each listed picker's generator state against its own seed. A draw made during
// construction would show as a changed state or as a recorded last pick.
TEST(GameNew, EverySoundPickerStartsAtItsSeedWithNoLastPick) {
  struct Case {
    std::string_view name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. They
    // are run only after the game has been built.
    const ShuffleBag& (*field)(const Game&);
    u32 seed;
  };
// Makes one row from a picker's record, name and seed, so the printed name cannot drift from the
// field read. The lambda's return type must be spelled out: a deduced one would be a ShuffleBag by
// value, and the lambda would no longer convert to the pointer type of the row.
#define VARLEN_BAG(record, name, seed) {#name, [](const Game& g) -> const ShuffleBag& { return g.record.name; }, seed}
  const Case cases[] = {
      VARLEN_BAG(sound_schedule, chest_impact_rr, 0xC4E57A01),
      VARLEN_BAG(sound_schedule, limb_impact_rr, 0x11B05A02),
      VARLEN_BAG(sound_schedule, head_impact_rr, 0xEAD05A03),
      VARLEN_BAG(sound_schedule, surface_impact_rr_concrete, 0x5051FACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_dirt, 0xD127FACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_wood, 0x600DFACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_glass, 0x91A5FACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_metal, 0xBEEFFACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_steel, 0x57EE1FAC),
      VARLEN_BAG(sound_schedule, surface_impact_rr_tile, 0x71E5FACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_carpet, 0xCA99E701),
      VARLEN_BAG(sound_schedule, surface_impact_rr_sand, 0x5A71DEAD),
      VARLEN_BAG(sound_schedule, surface_impact_rr_mud, 0x14D5FACE),
      VARLEN_BAG(sound_schedule, surface_impact_rr_grass, 0x61A55702),
      VARLEN_BAG(sound_schedule, surface_impact_rr_foliage, 0xF01A6E03),
      VARLEN_BAG(sound_schedule, surface_impact_rr_cardboard, 0xCA3D80A8),
      VARLEN_BAG(sound_schedule, shell_hit_rr_small, 0x5A115E11),
      VARLEN_BAG(sound_schedule, shell_hit_rr_rifle, 0x21F15E11),
      VARLEN_BAG(sound_schedule, shell_hit_rr_sniper, 0x5A1B5E11),
      VARLEN_BAG(sound_schedule, shell_hit_rr_shotgun, 0x50365E11),
      VARLEN_BAG(sound_schedule, hit_confirm_rr, 0x4170C055),
      VARLEN_BAG(sound_schedule, took_body_hit_rr, 0xB0D971D5),
      VARLEN_BAG(sound_schedule, took_head_hit_rr, 0xEAD971D5),
      VARLEN_BAG(sound_schedule, took_limb_hit_rr, 0x11B971D5),
      VARLEN_BAG(sound_schedule, remote_footstep_index, 0xF0075751),
      VARLEN_BAG(sound_schedule, crack_rr, 0xC2ACC001),
      VARLEN_BAG(sound_schedule, whiz_rr, 0xBEE5BEE5),
      VARLEN_BAG(sound_schedule, footstep_index, 0xF0075752),
      VARLEN_BAG(sound_schedule, land_index, 0x1A8D1A8D),
      VARLEN_BAG(sound_schedule, flashbang_rr, 0xF1A5F1A5),
      VARLEN_BAG(sound_schedule, he_rr, 0x4E604E60),
      VARLEN_BAG(sound_schedule, molotov_rr, 0x70707070),
      VARLEN_BAG(sound_schedule, knife_swing_rr, 0x4B4E1FE5),
  };
#undef VARLEN_BAG
  Workspace w;
  const Built b = build({});
  // Guards against a row being lost from the table. It counts the rows here, not the pickers the
  // game holds, so a new picker needs both a row and a new count.
  EXPECT_EQ(std::size(cases), 33u);
  for (const Case& c : cases) {
    const ShuffleBag& bag = c.field(*b.game);
    EXPECT_EQ(bag.rng, c.seed) << c.name;
    EXPECT_FALSE(bag.last) << c.name;
  }
}

// A registry for the scenario set-up: the shapes the tests need.
test_input::InputFrame frame_of(u32 ticks) {
  // Only the duration matters to these tests; the rest of the frame keeps its default input.
  test_input::InputFrame frame;
  frame.duration_ticks = ticks;
  return frame;
}
// Builds a scripted shooter scenario with one frame per tick count, so its declared length is the
// sum of the list. The closing false marks it as scripted, where the a_bot entry passes true and
// has no role.
TestScenario scripted_of(std::string_view name, std::vector<u32> ticks,
                         std::vector<TestAssertion> checks = {}) {
  TestScenario s{
      name, "A test of the set-up", {}, std::move(checks), TestRole::Shooter, "data/maps/t/map.glb", false};
  for (const u32 t : ticks) s.frames.push_back(frame_of(t));
  return s;
}
const ScenarioEntry kTestRegistry[] = {
    {"ten_seconds",
     [] {
       // 441 + 144 + 1335 = 1920, exactly ten seconds. Spreading it over three frames makes the
       // set-up add them up, not just read one.
       return scripted_of("ten_seconds", {441, 144, 1335});
     }},
    {"just_short", [] { return scripted_of("just_short", {1919}); }},
    {"exactly_ten", [] { return scripted_of("exactly_ten", {1920}); }},
    {"three_seconds", [] { return scripted_of("three_seconds", {441, 144}); }},
    {"no_frames", [] { return scripted_of("no_frames", {}); }},
    {"overflowing",
     [] {
       // The true sum is 4294967297, which would wrap to 1 in 32 bits. The expected refusal names
       // the overflow, so a wrapped total reported as a short script would fail the test.
       return scripted_of("overflowing", {0xFFFF'FFFFu, 2});
     }},
    {"two_gates",
     [] {
       // Puts a different kind of assertion first, then two waypoint gates and two pose matrices
       // in turn. Taking the last of a kind, or merging them, would therefore give a different
       // runner from taking the first.
       return scripted_of(
           "two_gates", {1920},
           {assertion::GotKill{}, assertion::TraversedWaypoints{{{"first", {1.0f, 0.0f, 2.0f}, 0.5f}}},
            assertion::PoseMatrixCovered{{{"crouch_up", true, PitchBucket::Up, 90.0f, 10.0f}}},
            assertion::TraversedWaypoints{{{"second", {3.0f, 0.0f, 4.0f}, 1.0f}, {"third", {}, 1.0f}}},
            assertion::PoseMatrixCovered{{}}});
     }},
    {"a_bot",
     [] { return TestScenario{"a_bot", "A bot", {}, {}, std::nullopt, "data/maps/bots/map.glb", true}; }},
};

// Swaps in the test registry on top of the fixed clocks. The table has static storage, so it
// outlives any services value that refers to it.
GameNewServices with_test_registry(std::chrono::system_clock::time_point wall = {}) {
  GameNewServices services = services_at(wall);
  services.scenarios = kTestRegistry;
  return services;
}

// Runs all eight combinations of the three conditions. Only the one with none of them set may open
// the name prompt; any single one is enough to suppress it.
TEST(GameNew, FirstLaunchAsksForTheNameOnlyWithoutSettingsScenarioAndHosting) {
  for (int mask = 0; mask < 8; ++mask) {
    // Bit 0 stands for a settings file, bit 1 for a scenario and bit 2 for hosting. Mask 5, for
    // example, is hosting with saved settings but no scenario.
    const bool has_settings = mask & 1, scenario = mask & 2, hosting = mask & 4;
    SCOPED_TRACE(::testing::Message()
                 << "settings " << has_settings << " scenario " << scenario << " hosting " << hosting);
    // A fresh workspace for each combination keeps a settings file or shader folder from one round
    // out of the next.
    Workspace w;
    if (has_settings) w.write("settings.json", "{}");
    std::vector<std::string> args;
    if (scenario) args.insert(args.end(), {"--test-scenario", "ten_seconds"});
    if (hosting) {
      args.insert(args.end(), {"--host-map", "data/maps/m.glb"});
      // Hosting is the case in which a shader watcher is expected below, so the folder is put in
      // place before the game is built.
      std::filesystem::create_directories("data/shaders");
    }
    const Built b = build(args, with_test_registry());
    const bool first = mask == 0;
    EXPECT_EQ(b.game->menu.text_input_active, first);
    EXPECT_EQ(b.game->menu.editing_player_name, first);
    EXPECT_EQ(b.game->menu.force_name_entry, first);
    EXPECT_EQ(static_cast<bool>(b.game->map_tools.shader_watcher), hosting);
  }
}

// An exclusive window leaves a pending change even without a monitor index, a borderless one only
// with an index, and a windowed one not even with an index. The fullscreen option turns the saved
// mode into borderless and drops the saved monitor, after which nothing is pending.
TEST(GameNew, DisplayChangesWaitForTheMenuWhenTheModeNeedsAMonitor) {
  struct Case {
    const char* saved;
    bool fullscreen;
    WindowMode mode;
    // The index expected after loading and overrides. Index 0 is a real choice of monitor and
    // differs from no choice: borderless with 0 is pending, borderless without one is not.
    std::optional<u32> monitor;
    bool pending;
  };
  const Case cases[] = {
      {R"({"window_mode":"Exclusive","monitor_index":1})", false, WindowMode::Exclusive, 1, true},
      {R"({"window_mode":"Exclusive","monitor_index":1})", true, WindowMode::Borderless, std::nullopt, false},
      {R"({"window_mode":"Exclusive"})", false, WindowMode::Exclusive, std::nullopt, true},
      {R"({"window_mode":"Borderless","monitor_index":0})", false, WindowMode::Borderless, 0, true},
      {R"({"window_mode":"Borderless","monitor_index":0})", true, WindowMode::Borderless, std::nullopt,
       false},
      {R"({"window_mode":"Borderless"})", false, WindowMode::Borderless, std::nullopt, false},
      {R"({"window_mode":"Windowed","monitor_index":2})", false, WindowMode::Windowed, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.saved << " fullscreen " << c.fullscreen);
    Workspace w;
    w.write("settings.json", c.saved);
    std::vector<std::string> args;
    if (c.fullscreen) args.push_back("--fullscreen");
    const Built b = build(args);
    EXPECT_EQ(b.game->settings.window_mode, c.mode);
    EXPECT_EQ(b.game->settings.monitor_index, c.monitor);
    EXPECT_EQ(b.game->menu.pending_settings_apply, c.pending);
  }
}

// Covers a match in mixed case, an unknown name, and then each row of the preset table by its own
// name.
TEST(GameNew, ACrosshairPresetIsFoundWhateverItsCaseAndAnUnknownOneIsNamed) {
  Workspace w;
  {
    // The sink must exist before the build to see its messages, and the block ends its life so
    // that the next case collects only its own.
    game::log::CaptureSink log;
    const Built b = build({"--crosshair-preset", "x_With_Dot"});
    EXPECT_EQ(b.game->settings.crosshair.default_, crosshair::preset_x_only());
    EXPECT_EQ(log.messages(Level::Info, "client::game_new"),
              std::vector<std::string>{"[CROSSHAIR] Applying preset override: X_WITH_DOT"});
  }
  {
    game::log::CaptureSink log;
    const Built b = build({"--crosshair-preset", "foo"});
    // Loads the same workspace's settings again as the reference, so the check is that an unknown
    // preset changes nothing, whatever the defaults are.
    EXPECT_EQ(b.game->settings.crosshair, GameSettings::load().crosshair) << "kept as loaded";
    EXPECT_EQ(log.messages(Level::Warn, "client::game_new"),
              std::vector<std::string>{
                  "[CROSSHAIR] Unknown preset: foo (available: CLASSIC_GREEN, TINY_CYAN_DOT, "
                  "T_SHAPE_WHITE, DYNAMIC_YELLOW, AWPER_DOT_RING, X_WITH_DOT, RING_PLUS_DOT)"});
  }
  // Every row is found by its own name, each a different look.
  for (usize i = 0; i < CROSSHAIR_PRESETS.size(); ++i) {
    const Built b = build({"--crosshair-preset", std::string(CROSSHAIR_PRESETS[i].name)});
    EXPECT_EQ(b.game->settings.crosshair.default_, CROSSHAIR_PRESETS[i].make());
    // Compares each preset with the earlier ones, so every pair is met once. If two looked the
    // same, the check above could not tell which of them had been picked.
    for (usize j = 0; j < i; ++j) EXPECT_NE(CROSSHAIR_PRESETS[i].make(), CROSSHAIR_PRESETS[j].make());
  }
}

// Zero must count as a given amount and not as a missing option, which would leave the usual 800.
TEST(GameNew, StartingMoneyIsLoggedAndCarried) {
  Workspace w;
  game::log::CaptureSink log;
  const Built zero = build({"--starting-money", "0"});
  EXPECT_EQ(zero.game->player.weapons.money, 0u);
  EXPECT_EQ(log.messages(Level::Info, "client::game_new"),
            std::vector<std::string>{"[TEST] Starting money override: $0"});
  // The shorter option sets the same field. It is built after the log has been read, so nothing it
  // writes can disturb the exact comparison above.
  EXPECT_EQ(build({"--money", "16000"}).game->player.weapons.money, 16000u);
}

// An address alone, whether bare or after the server option, still opens the menu. A map, a map to
// host or a scenario goes straight to the handshake, while an empty map name counts as none.
TEST(GameNew, TheFirstScreenIsTheMenuUnlessAConnectionIsAskedFor) {
  struct Case {
    std::vector<std::string> args;
    GameState state;
  };
  const Case cases[] = {
      {{}, GameState::MainMenu},
      {{"10.1.2.3:27015"}, GameState::MainMenu},
      {{"--server", "10.1.2.3:27015"}, GameState::MainMenu},
      {{"--map", ""}, GameState::MainMenu},
      {{"--map", "data/maps/yard/map_baked.glb"}, GameState::Handshaking},
      {{"--host-map", "data/maps/m.glb"}, GameState::Handshaking},
      {{"--test-scenario", "ten_seconds"}, GameState::Handshaking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Workspace w;
    // Made for every row, though the hosting row is the one for which the other tests also prepare
    // this folder.
    std::filesystem::create_directories("data/shaders");
    EXPECT_EQ(build(c.args, with_test_registry()).game->game_state, c.state);
  }
}

// Overrides change the game's own copy of the settings. The file must keep its exact bytes, or a
// one-time option would become a saved preference.
TEST(GameNew, OverridesStayInMemoryAndTheSettingsFileIsNotRewritten) {
  Workspace w;
  // A whole file, as the settings save writes it: the load has nothing to repair.
  GameSettings on_disk = GameSettings::make_default();
  on_disk.window_mode = WindowMode::Exclusive;
  on_disk.monitor_index = 1;
  on_disk.master_volume = 0.25f;
  // Kept as text so that the later comparison also notices a rewrite that changes only the
  // formatting.
  const std::string saved = settings_file_text(on_disk);
  w.write("settings.json", saved);
  const Built b = build({"--master-volume", "3.5", "--fullscreen", "--crosshair-preset", "RING_PLUS_DOT"});
  EXPECT_EQ(b.game->settings.master_volume, 3.5f) << "not clamped";
  // The file says exclusive, so borderless can only have come from the command line.
  EXPECT_EQ(b.game->settings.window_mode, WindowMode::Borderless);
  EXPECT_EQ(read_file(w.path() / "settings.json"), saved);
  // The workspace began without this file, and construction must not create it.
  EXPECT_FALSE(std::filesystem::exists(w.path() / "stats.json"));
  // The other spelling of the volume option. The file still holds 0.25, so 0.75 cannot have come
  // from there.
  EXPECT_EQ(build({"--master-volume-override", "0.75"}).game->settings.master_volume, 0.75f);
}

// The ranks, career and weapons shown by the game must equal the loaded statistics. Literal values
// are checked too, since two empty sets would also be equal.
TEST(GameNew, TheCareerPageStartsFromTheLocalStatistics) {
  Workspace w;
  w.write("stats.json",
          R"({"player_name":"Ada","ranks":{"comp":{"rank":3,"total":40},"casual":{"rank":0,"total":0}},
    "weapons":[{"weapon_id":5,"kills":7,"damage":812.5,"shots":90,"hits":30,"headshots":4}]})");
  const Built b = build({});
  EXPECT_EQ(b.game->tallies.local_stats.player_name, "Ada");
  EXPECT_EQ(b.game->tallies.my_ranks.comp.rank, 3u);
  EXPECT_EQ(b.game->tallies.my_ranks, b.game->tallies.local_stats.ranks);
  EXPECT_EQ(b.game->tallies.my_career, b.game->tallies.local_stats.career);
  ASSERT_EQ(b.game->local_inventory.my_weapons.size(), 1u);
  EXPECT_EQ(b.game->local_inventory.my_weapons, b.game->tallies.local_stats.weapons);
  // 812.5 has an exact binary form, so the trip through JSON and f32 can be compared without a
  // tolerance.
  EXPECT_EQ(b.game->local_inventory.my_weapons[0].damage, 812.5f);
}

// Two games are built in the same workspace so that their resource identifiers can be compared;
// the definition itself is read from the first.
TEST(GameNew, TheBlastIndicatorShaderIsTheEmbeddedDefinition) {
  Workspace w;
  const Built a = build({}), b = build({});
  const auto& shader = a.game->effects.blast_indicator_shader;
  EXPECT_EQ(shader.kind(), torvu::ResourceKind::Embedded);
  EXPECT_NE(shader.resource_uuid(), b.game->effects.blast_indicator_shader.resource_uuid()) << "a fresh UUID each";
  // The upper four bits of byte 6 hold the version of a UUID, and version 4 is the random kind.
  EXPECT_EQ(shader.resource_uuid().as_bytes()[6] >> 4, 4) << "version 4";
  // The guard stays in a local because the definition and everything taken from it below are
  // references into its data.
  const auto data = shader.data_ref();
  const torvu::ShaderDefinition& d = data->definition;
  EXPECT_EQ(d.name, "BlastIndicator");
  ASSERT_EQ(d.passes.size(), 1u);
  EXPECT_EQ(d.passes[0].name, "Forward");
  const torvu::DrawParameters& p = d.passes[0].draw_parameters;
  // No culling means that the pass draws triangles from both sides.
  EXPECT_EQ(p.cull_face, std::nullopt);
  EXPECT_EQ(p.color_write, (torvu::ColorMask{true, true, true, true}));
  // The pass blends over what is already drawn, so it tests against the depth buffer but leaves it
  // unchanged; things drawn later are not hidden behind a transparent surface.
  EXPECT_FALSE(p.depth_write);
  EXPECT_EQ(p.depth_test, torvu::CompareFunc::LessOrEqual);
  EXPECT_EQ(p.stencil_test, std::nullopt);
  ASSERT_TRUE(p.blend);
  EXPECT_EQ(p.blend->func.sfactor, torvu::BlendFactor::SrcAlpha);
  EXPECT_EQ(p.blend->func.dfactor, torvu::BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(p.blend->func.alpha_sfactor, torvu::BlendFactor::SrcAlpha);
  EXPECT_EQ(p.blend->func.alpha_dfactor, torvu::BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(p.blend->equation.rgb, torvu::BlendMode::Add);
  EXPECT_EQ(p.blend->equation.alpha, torvu::BlendMode::Add);
  EXPECT_EQ(p.stencil_op.fail, torvu::StencilAction::Keep);
  EXPECT_EQ(p.stencil_op.zfail, torvu::StencilAction::Keep);
  EXPECT_EQ(p.stencil_op.zpass, torvu::StencilAction::Keep);
  EXPECT_EQ(p.stencil_op.write_mask, 0xFFFF'FFFFu);
  EXPECT_EQ(p.scissor_box, std::nullopt);
  const torvu::ShaderProperty* color = d.find_property("properties", "color");
  const torvu::ShaderProperty* alpha = d.find_property("properties", "alpha");
  ASSERT_TRUE(color && alpha);
  ASSERT_TRUE(color->kind.as<torvu::ShaderPropertyKind::Vector3>());
  EXPECT_EQ(color->kind.as<torvu::ShaderPropertyKind::Vector3>()->value, glm::vec3(1.0f));
  ASSERT_TRUE(alpha->kind.as<torvu::ShaderPropertyKind::Float>());
  EXPECT_EQ(alpha->kind.as<torvu::ShaderPropertyKind::Float>()->value, 1.0f);
  ASSERT_TRUE(d.find_resource("torvu_instanceData"));
  EXPECT_EQ(d.find_resource("properties")->binding, 0u);
  // The two resources need different binding points, or one would take the other's slot.
  EXPECT_EQ(d.find_resource("torvu_instanceData")->binding, 1u);
  // Looks for the uses inside the shader text, tying the declared resource and property names to
  // what the source really reads.
  EXPECT_NE(d.passes[0].vertex_shader.find("torvu_instanceData.worldViewProjection"), std::string::npos);
  EXPECT_NE(d.passes[0].fragment_shader.find("vec4(properties.color, properties.alpha)"), std::string::npos);
}

// Checks the counts first, then every vertex, then every triangle. The outer shell fills the first
// half of both buffers and the inner shell the second half.
TEST(GameNew, TheBlastIndicatorSurfaceIsTwoConcentricShells) {
  Workspace w;
  const Built b = build({});
  const auto& surface = b.game->effects.blast_indicator_surface;
  EXPECT_EQ(surface.kind(), torvu::ResourceKind::Embedded);
  EXPECT_EQ(surface.resource_uuid().as_bytes()[6] >> 4, 4) << "version 4";
  const auto data = surface.data_ref();
  const torvu::VertexBuffer& vb = data->vertex_buffer;
  const auto& triangles = data->geometry_buffer.triangles;
  // 3362 is twice 1681, and 1681 is 41 × 41, which fits a grid of 40 × 40 cells for each shell.
  // Two triangles a cell give 3200 for each shell and 6400 in all.
  ASSERT_EQ(vb.vertex_count, 3362u);
  ASSERT_EQ(triangles.size(), 6400u);
  EXPECT_EQ(vb.dense_layout.size(), 5u);
  EXPECT_EQ(vb.vertex_size, sizeof(torvu::StaticVertex));
  for (torvu::u32 i = 0; i < vb.vertex_count; ++i) {
    const glm::vec3 p = *vb.read_vec3(i, torvu::VertexAttributeUsage::Position);
    const glm::vec3 n = *vb.read_vec3(i, torvu::VertexAttributeUsage::Normal);
    // Vertices 0 to 1680 belong to the outer shell of radius 1, and 1681 to 3361 to the inner one
    // of radius 0.99.
    const bool inner = i >= 1681;
    ASSERT_NEAR(glm::length(p), inner ? 0.99f : 1.0f, 1e-5f) << i;
    ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f) << i;
    // The normal is the direction from the centre, reversed on the inner shell.
    ASSERT_NEAR(glm::dot(n, p / glm::length(p)), inner ? -1.0f : 1.0f, 1e-5f) << i;
  }
  for (usize t = 0; t < triangles.size(); ++t) {
    const auto& tri = triangles[t].indices;
    const bool inner = t >= 3200;
    // All three corners must lie in the triangle's own shell, so no triangle joins the two.
    for (const torvu::u32 index : tri) ASSERT_EQ(index >= 1681, inner) << t;
    // Outer triangles face out, inner ones in: their winding agrees with the normals.
    const glm::vec3 a = *vb.read_vec3(tri[0], torvu::VertexAttributeUsage::Position);
    const glm::vec3 bb = *vb.read_vec3(tri[1], torvu::VertexAttributeUsage::Position);
    const glm::vec3 c = *vb.read_vec3(tri[2], torvu::VertexAttributeUsage::Position);
    // The cross product follows the winding order, so swapping two corners would flip its
    // direction. Its length is twice the triangle's area.
    const glm::vec3 face = glm::cross(bb - a, c - a);
    // A triangle with two corners at the same point has no area and so no facing. Its sign in the
    // next check would be zero or rounding noise.
    if (glm::length(face) < 1e-7f) continue;  // the rows that meet at a pole
    // The sum of the corners is three times the centroid and so points away from the centre. A
    // positive product means the triangle faces outwards, as it must on the outer shell only.
    ASSERT_EQ(glm::dot(face, a + bb + c) > 0.0f, !inner) << t;
  }
}

// Port 0 asks the system for a free port, and the bound address must then show the real one. A
// fixed port would clash when two games run on one machine.
TEST(GameNew, TheProbeSocketListensOnEveryIPv4AddressAtAPortOfTheSystemsChoice) {
  Workspace w;
  const Built b = build({});
  ASSERT_TRUE(b.game->menu.probe_socket);
  const std::string address = b.game->menu.probe_socket->local_address().to_string();
  EXPECT_TRUE(address.starts_with("0.0.0.0:")) << address;
  EXPECT_NE(address, "0.0.0.0:0");
  // Shared: a copy of the holder names the same socket.
  const auto again = b.game->menu.probe_socket;
  // One owner is the game and the other is this copy, so nothing else still holds the socket once
  // construction is over.
  EXPECT_EQ(again.use_count(), 2);
}

// The scenario supplies the map when the command line names none. The header goes to standard
// output, while the choice of map goes to the log.
TEST(GameNewScenario, TheHeaderTheMapAndTheDurationOfAScriptedScenario) {
  Workspace w;
  game::log::CaptureSink log;
  const Built b = build({"--test-scenario", "ten_seconds"}, with_test_registry());
  EXPECT_EQ(b.out,
            "[TEST] Loading scenario: ten_seconds\n[TEST] Description: A test of the set-up\n"
            "[TEST] Map: data/maps/t/map.glb\n[TEST] Duration: 10.0s (1920 ticks)\n");
  EXPECT_EQ(b.game->config.map_path, "data/maps/t/map.glb");
  EXPECT_EQ(log.messages(Level::Info, "client::game_new"),
            std::vector<std::string>{"[TEST] Using map from scenario: data/maps/t/map.glb"});
  ASSERT_TRUE(b.game->harness.test_player);
  const TestInputPlayer& runner = *b.game->harness.test_player;
  EXPECT_EQ(runner.scenario->name, "ten_seconds");
  EXPECT_FALSE(runner.bot_brain);
  EXPECT_TRUE(runner.waypoints.empty());
  EXPECT_TRUE(runner.frame_times.empty());
  // The list of frame times starts empty but with its room reserved, so the first 8192 entries
  // cause no reallocation.
  EXPECT_GE(runner.frame_times.capacity(), 8192u);
  EXPECT_FALSE(runner.last_frame_instant);
}

// The header describes the scenario as registered, so it shows that map even when another is
// played. The log line about using the scenario's map must then be absent.
TEST(GameNewScenario, AMapOnTheCommandLineWinsButTheHeaderShowsTheScenariosOwn) {
  Workspace w;
  game::log::CaptureSink log;
  const Built b =
      build({"--test-scenario", "ten_seconds", "--map", "data/maps/mine.glb"}, with_test_registry());
  EXPECT_EQ(b.game->config.map_path, "data/maps/mine.glb");
  EXPECT_NE(b.out.find("[TEST] Map: data/maps/t/map.glb\n"), std::string::npos) << b.out;
  EXPECT_TRUE(log.messages(Level::Info, "client::game_new").empty());
}

// The runner's lists come from the first assertion of each kind. The second gate's points must not
// be appended, or three waypoints would be found here.
TEST(GameNewScenario, TheRunnerKeepsTheFirstGatesAndTheFirstPoseMatrix) {
  Workspace w;
  const Built b = build({"--test-scenario", "two_gates"}, with_test_registry());
  const TestInputPlayer& runner = *b.game->harness.test_player;
  EXPECT_EQ(runner.waypoints, (std::vector<Waypoint>{{"first", {1.0f, 0.0f, 2.0f}, 0.5f}}));
  EXPECT_EQ(runner.pose_capture_expected,
            (std::vector<ExpectedPose>{{"crouch_up", true, PitchBucket::Up, 90.0f, 10.0f}}));
  // Picking out the first ones removes nothing: the scenario keeps all five assertions.
  EXPECT_EQ(runner.scenario->assertions.size(), 5u);
}

// Checks the refusal in the test's own process. 1919 ticks is about 9.995 seconds and prints as
// 10.0s, so the message gives the tick count as well.
TEST(GameNewScenario, AScriptShorterThanTenSecondsIsRefused) {
  Workspace w;
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"just_short",
       "scenario 'just_short' declares only 10.0s (1919 ticks) — under the 10.0s minimum. Extend its frames "
       "(e.g. "
       "trailing idle) so the declared duration hits the floor; tests are not allowed to run shorter than "
       "the "
       "minimum."},
      {"no_frames",
       "scenario 'no_frames' declares only 0.0s (0 ticks) — under the 10.0s minimum. Extend its frames (e.g. "
       "trailing idle) so the declared duration hits the floor; tests are not allowed to run shorter than "
       "the "
       "minimum."},
      {"overflowing", "scenario 'overflowing' declares more ticks than 32 bits count"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    // Calls the factory directly, because a panic inside the build helper would leave its capture
    // open. Here the capture is closed after the panic has been checked, ready for the next case.
    EXPECT_PANIC(Game::create(parse_config({"--test-scenario", c.name}), with_test_registry()), c.message);
    (void)::testing::internal::GetCapturedStdout();
  }
}

// In a child process with the program's own fatal-error hook: the refusal is its one "[PANIC]"
// line on standard error and status 1; a script of ten seconds exactly starts.
TEST(GameNewScenarioDeathTest, TheRealFatalHookEndsAShortScriptWithStatusOne) {
  // Set before the first EXPECT_EXIT, which reads the style when it starts its child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A child runs this body again, from the binary's own folder, and ends without unwinding: its
  // workspace goes in a temporary folder of the parent's, which the parent removes.
  std::optional<torvu::test::ScratchFolder> children_tmp;
  // Declared after the folder and so destroyed before it: the variable stops naming the folder
  // before the folder goes away.
  std::optional<torvu::test::ScopedEnv> tmpdir;
  if (!::testing::internal::InDeathTestChild()) {
    children_tmp.emplace("varlen-death-tmp");
    // Children inherit the environment, so this must come before the workspace below and before
    // any child is started.
    tmpdir.emplace("TMPDIR", children_tmp->path().string());
  }
  const Workspace w;
  // Runs only inside a child, so the fatal hook it installs never touches the parent. The line on
  // standard error and status 0 are reached only if the construction returns.
  const auto start = [](const char* name) {
    install_fatal_error_hook();
    (void)Game::create(parse_config({"--test-scenario", name}), with_test_registry());
    std::fputs("started\n", stderr);
    std::exit(0);
  };
  // The matcher must cover the whole of standard error: other text may come before the panic line
  // only if it ends in a newline. The message is inserted as a regular expression, so callers
  // escape its dots and brackets.
  const auto refusal = [](std::string_view message) {
    return ::testing::MatchesRegex(
        fmt::format(R"((.*
)?\[PANIC\] thread="main" loc=[^ ]+:[0-9]+:[0-9]+ msg={}
)",
                    message));
  };
  EXPECT_EXIT(start("just_short"), ::testing::ExitedWithCode(1),
              refusal(R"(scenario 'just_short' declares only 10\.0s \(1919 ticks\) — under the 10\.0s minimum\..*)"));
  // 441 + 144 = 585 ticks, about 3.05 seconds, printed as 3.0s. This case matches the whole
  // message, where the one above stops after the first sentence.
  EXPECT_EXIT(start("three_seconds"), ::testing::ExitedWithCode(1),
              refusal(R"(scenario 'three_seconds' declares only 3\.0s \(585 ticks\) — under the 10\.0s minimum\. Extend its frames \(e\.g\. trailing idle\) so the declared duration hits the floor; tests are not allowed to run shorter than the minimum\.)"));
  EXPECT_EXIT(start("exactly_ten"), ::testing::ExitedWithCode(0), ::testing::HasSubstr("started\n"));
}

// The minimum is inclusive: 1920 ticks must start, and the duration must be the last line of the
// header.
TEST(GameNewScenario, AScriptOfExactlyTenSecondsStartsAndShowsItsDuration) {
  Workspace w;
  const Built b = build({"--test-scenario", "exactly_ten"}, with_test_registry());
  EXPECT_TRUE(b.out.ends_with("[TEST] Duration: 10.0s (1920 ticks)\n")) << b.out;
  ASSERT_TRUE(b.game->harness.test_player);
}

// The five draws of a bot's personality, written out as the set-up's formulas give them.
struct Personality {
  // Indexed from 1, as the formulas count their draws; slot 0 is padding and stays zero.
  f32 r[6];
};
// Computes the expected draws independently of the set-up, so that a change to its mixing shows
// up. All five come from one seed and differ only in the constant added for each.
Personality draws(u64 seed) {
  const u64 k[6] = {0,
                    0x25F1348EC2E87C5Dull,
                    0xC4A963D990927FA9ull,
                    0x14057B7EF767814Full,
                    0x754D4C3429BD7E03ull,
                    0xCD9F40617652FD30ull};
  Personality p{};
  // Unsigned arithmetic wraps modulo 2 to the power 64, which is well defined and part of the
  // result.
  const u64 h = seed * 0x5851F42D4C957F2Dull;
  for (int i = 1; i <= 5; ++i) {
    const u64 x = h + k[i];
    // Folds the high bits into the low ones before the cut to 32 bits, which would otherwise
    // discard them.
    u32 y = static_cast<u32>((x >> 33) ^ x);
    y ^= y << 13;
    y ^= y >> 7;
    // Keeps 16 bits, so a draw lies from 0 up to but not including 1; 0x8000, for instance, gives
    // 0.5. The division is exact in f32, which allows comparison without a tolerance.
    p.r[i] = static_cast<f32>(y & 0xFFFF) / 65536.0f;
  }
  return p;
}

// A time five seconds before the epoch gives a negative count, for which the seed falls back to
// 42. The fixed seed lets each field be checked against its formula.
TEST(GameNewScenario, ABotBeforeTheEpochHasThePersonalityOfSeed42) {
  Workspace w;
  const auto before_epoch = std::chrono::system_clock::time_point(std::chrono::seconds(-5));
  const Built b = build({"--test-scenario", "a_bot"}, with_test_registry(before_epoch));
  // A bot has no script, so the header ends with the mode line in place of a duration, and the
  // ten-second minimum does not stop it.
  EXPECT_EQ(b.out,
            "[TEST] Loading scenario: a_bot\n[TEST] Description: A bot\n[TEST] Map: data/maps/bots/map.glb\n"
            "[TEST] Mode: BOT AI (reactive input)\n");
  ASSERT_TRUE(b.game->harness.test_player && b.game->harness.test_player->bot_brain);
  const bot::BotBrain& brain = *b.game->harness.test_player->bot_brain;
  const Personality p = draws(42);
  EXPECT_EQ(brain.personality_seed, 42u);
  EXPECT_EQ(brain.aggression, p.r[3]);
  EXPECT_EQ(brain.skill, p.r[2]);
  // A higher skill draw shortens the delay: a draw of 0 gives 0.55, and one near 1 gives almost
  // 0.30. The expression must round as the set-up's does, since the comparison is exact.
  EXPECT_EQ(brain.reaction_base, 0.55f - 0.25f * p.r[2]);
  EXPECT_EQ(brain.reaction_timer, brain.reaction_base);
  EXPECT_EQ(brain.trigger_pull_base, 0.22f - 0.12f * p.r[2]);
  // Centres the draw on zero, so the bias runs from -0.6 to just under 0.6, and a draw of 0.5
  // means none.
  EXPECT_EQ(brain.flank_bias, (p.r[4] - 0.5f) * 1.2f);
  // The fifth draw moves the target along x and the first along z, each by at most 2.5. The height
  // is left alone.
  EXPECT_EQ(brain.grenade_target_offset, glm::vec3((p.r[5] - 0.5f) * 5.0f, 0.0f, (p.r[1] - 0.5f) * 5.0f));
  EXPECT_EQ(brain.stuck_check_timer, 1.5f);
  EXPECT_EQ(brain.stuck_orbit_timer, 3.0f);
  EXPECT_EQ(brain.aim_height_offset, 1.25f);
  // Minus one stored in an unsigned field is the largest 64-bit value, with every bit set.
  EXPECT_EQ(brain.spawn_anchor_life, std::bit_cast<u64>(std::int64_t{-1}));
  EXPECT_EQ(brain.strafe_phase, bot::StrafePhase(bot::strafe_phase::Moving{30, false}));
  // Compares the whole brain with one made directly from the seed, which also covers fields not
  // named above.
  EXPECT_EQ(brain, bot::BotBrain(42));
}

TEST(GameNewScenario, BotsStartedInTheSameNanosecondAreAlikeAndOthersDiffer) {
  Workspace w;
  // This converts only where the system clock counts in nanoseconds; a coarser clock would not
  // compile here.
  const auto at = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1'700'000'000'123'456'789));
  const Built a = build({"--test-scenario", "a_bot"}, with_test_registry(at));
  const Built b = build({"--test-scenario", "a_bot"}, with_test_registry(at));
  // One nanosecond later must already give another bot, so the seed has to keep the clock's full
  // resolution.
  const Built c = build({"--test-scenario", "a_bot"}, with_test_registry(at + std::chrono::nanoseconds(1)));
  const bot::BotBrain& brain = *a.game->harness.test_player->bot_brain;
  EXPECT_EQ(brain.personality_seed, 1'700'000'000'123'456'789ull);
  EXPECT_EQ(brain, *b.game->harness.test_player->bot_brain);
  EXPECT_NE(brain, *c.game->harness.test_player->bot_brain);
}

}  // namespace
}  // namespace varlen::client::app_test
