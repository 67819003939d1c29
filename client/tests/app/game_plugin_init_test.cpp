/*
 * Starts the game through Game::init on a headless engine and checks what that leaves behind:
 * scene, camera, audio buses, listener, player spawn and server connection. Tests that start the
 * game go through InitRun, whose constructor prepares the workspace; they then change the game's
 * settings, state or map scene, call init(), and read the results from the game, the scene graph
 * and the captured log. The order matters, because init() acts on the values it finds at the time
 * of the call. Two tests need no engine and call the free functions for the start spawn and the
 * connection options directly. The last two talk over loopback sockets and poll a bounded number
 * of times for the client's first message to arrive.
 */
#include "client/app/game_plugin_init.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/net/game/connection.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game_fixture.hpp"
#include "map/game/map_frame_support.hpp"
#include "server/clock.hpp"
#include "server/game_server.hpp"
#include "server/server_config.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {
namespace {

using game::Team;
namespace snd = torvu::sound;

// A workspace with the client's data and a throw-away ALSA configuration whose default device
// writes to a file, so that the audio output starts without a sound card.
struct InitRun {
  // Members are destroyed in reverse order, so the log sink and the game go before the engine, and
  // the workspace goes last.
  app_test::Workspace workspace;
  app_test::HeadlessEngine e;
  Game game;
  game::log::CaptureSink log;

  // ALSA reads ALSA_CONFIG_PATH when it loads its configuration, so the file and the variable have
  // to be in place before init() opens the output.
  InitRun() {
    app_test::add_client_data(workspace.path());
    // The file plugin writes the samples to out.raw and passes them on to the null device, which
    // discards them.
    workspace.write("asound.conf", "pcm.!default { type file slave { pcm { type null } } file \"" +
                                       (workspace.path() / "out.raw").string() + "\" format \"raw\" }\n");
    ::setenv("ALSA_CONFIG_PATH", (workspace.path() / "asound.conf").c_str(), 1);
    e.load_registry();
  }
  // The variable belongs to the whole process; left set, it would point later tests at this run's
  // configuration.
  ~InitRun() { ::unsetenv("ALSA_CONFIG_PATH"); }
  // Kept apart from the constructor so that a test can first set the fields init() decides on,
  // such as game_state, map_loaded or the server address.
  void init() {
    auto context = e.context();
    game.init(std::nullopt, context);
  }
  // Dereferences the lookup without a check, so call it only once init() has created the scene.
  torvu::Scene& scene() { return *e.engine.scenes.try_get(game.scene); }
};

// Leaves the map and the game state at their defaults, so init() must neither place the player on
// a spawn nor try to connect; the two negative log checks hold it to that.
TEST(PluginInit, TheSceneCameraAndBusTreeOfAStartWithoutAMap) {
  InitRun r;
  r.init();
  ASSERT_TRUE(r.game.scene.is_some());
  const torvu::IntegrationParameters& p = r.scene().graph.physics.integration_parameters.get();
  EXPECT_EQ(p.num_solver_iterations, 16u);
  EXPECT_EQ(p.num_internal_stabilization_iterations, 8u);
  EXPECT_EQ(p.normalized_max_corrective_velocity, 3.0f);
  // Compared with a default-constructed value, so the check says that init() leaves this parameter
  // alone, whatever the engine's default is.
  EXPECT_EQ(p.allowed_linear_error, torvu::IntegrationParameters{}.allowed_linear_error);

  torvu::Node& node = r.scene().graph[r.game.camera];
  const auto* camera = node.cast<torvu::Camera>();
  ASSERT_NE(camera, nullptr);
  // The test with a loaded map puts the camera 1.8 above the player; the same offset here
  // corresponds to a player at height 100.
  EXPECT_EQ(node.base().local_transform().position().get(), glm::vec3(0.0f, 101.8f, 0.0f));
  const auto* perspective = camera->projection.get().as_perspective();
  ASSERT_NE(perspective, nullptr);
  // 75 degrees in radians: 75 * pi / 180 = 1.3089969.
  EXPECT_FLOAT_EQ(perspective->fov, 1.3089969f);
  EXPECT_EQ(perspective->z_near, 0.025f);
  EXPECT_EQ(perspective->z_far, 2048.0f);
  EXPECT_EQ(camera->exposure.get(), torvu::Exposure::manual(1.0f));
  EXPECT_EQ(camera->hdr_adaptation_speed.get(), 0.5f);
  EXPECT_FALSE(r.log.contains("Set initial player position"));

  EXPECT_TRUE(r.game.character_manager.has_value());
  EXPECT_TRUE(r.game.effects.vfx_emission_tex.has_value());
  EXPECT_EQ(r.game.arms.last_weapon_slot, r.game.player.weapons.current_slot);
  EXPECT_FALSE(r.game.network) << "not handshaking";
  EXPECT_FALSE(r.log.contains("Attempting connection"));

  // The bus references below lead into the data behind this object, so it stays in scope for as
  // long as they are used.
  auto state = r.scene().graph.sound_context.native().state();
  EXPECT_TRUE(state->renderer.is_hrtf());
  const snd::AudioBusGraph& graph = state->bus_graph;
  const snd::AudioBus& primary = *graph.try_get_bus(graph.root);
  ASSERT_FALSE(primary.effects.empty());
  // Takes the last effect: others may come before the limiter on the primary bus, but none after
  // it.
  const auto* limiter = std::get_if<snd::LimiterEffect>(&primary.effects.back().value);
  ASSERT_NE(limiter, nullptr);
  EXPECT_EQ(limiter->threshold_db, -3.0f);
  EXPECT_EQ(limiter->ratio, 20.0f);
  EXPECT_EQ(limiter->knee_db, 6.0f);
  EXPECT_EQ(limiter->attack_secs, 0.0003f);
  EXPECT_EQ(limiter->release_secs, 0.01f);
  EXPECT_EQ(limiter->makeup_db, 0.0f);
  std::vector<std::string> children;
  for (const auto child : primary.child_buses) children.push_back(graph.try_get_bus(child)->name);
  // The order counts as well as the names, for the buses are picked by index 0, 1 and 2 below.
  EXPECT_EQ(children, (std::vector<std::string>{"Gameplay", "Reverb", "Ambient"}));
  const snd::AudioBus& gameplay = *graph.try_get_bus(primary.child_buses[0]);
  const snd::AudioBus& reverb = *graph.try_get_bus(primary.child_buses[1]);
  const snd::AudioBus& ambient = *graph.try_get_bus(primary.child_buses[2]);
  EXPECT_EQ(gameplay.gain, 1.0f);
  ASSERT_EQ(gameplay.effects.size(), 1u);
  // std::get throws if the effect is of another type, so this line checks the kind of filter along
  // with its cutoff.
  EXPECT_EQ(std::get<snd::LowPassFilterEffect>(gameplay.effects[0].value).cutoff_frequency_hz, 22000.0f);
  EXPECT_EQ(reverb.gain, 4.5f);
  // The reverb comes first and the two filters after it; between them they leave the band from 100
  // to 6000 Hz.
  ASSERT_EQ(reverb.effects.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<snd::StereoReverb>(reverb.effects[0].value));
  EXPECT_EQ(std::get<snd::HighPassFilterEffect>(reverb.effects[1].value).cutoff_frequency_hz, 100.0f);
  EXPECT_EQ(std::get<snd::LowPassFilterEffect>(reverb.effects[2].value).cutoff_frequency_hz, 6000.0f);
  EXPECT_EQ(std::get<snd::LowPassFilterEffect>(reverb.effects[2].value).quality, 0.5f);
  EXPECT_EQ(ambient.gain, 1.0f);
  EXPECT_TRUE(ambient.effects.empty());

  EXPECT_TRUE(r.log.contains("Loaded HRTF dataset: data/sounds/hrir/IRC_1047_C.bin"));
  EXPECT_TRUE(r.log.contains("Game initialized"));
  EXPECT_TRUE(r.game.sound_engine);
  // A failed start is logged as a warning, so the message prints the warnings to show why there is
  // no output.
  EXPECT_TRUE(r.game.audio.audio_output.has_value())
      << testing::PrintToString(r.log.messages(game::log::Level::Warn, "client::game_plugin_init"));
  EXPECT_TRUE(r.log.contains("game-audio output started on 'default'"));
}

// Every positional sound, fly-by, occlusion and ambience reads the sound context's listener: it
// must follow the camera, not stay at the world's origin.
TEST(PluginInit, TheListenerFollowsTheCamera) {
  InitRun r;
  r.init();
  torvu::Graph& graph = r.scene().graph;
  torvu::Transform& camera = graph[r.game.camera].base_mut().local_transform_mut();
  camera.set_position(glm::vec3(12.0f, 1.7f, -30.0f));
  // A quarter turn to the left about the vertical: the camera looks down +x.
  camera.set_rotation(glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f)));
  // Changing the camera's transform does not move the listener by itself here; the scene update
  // carries the new pose over before the state is read.
  r.scene().update(glm::vec2(640.0f, 360.0f), 1.0f / 192.0f, {});
  auto state = graph.sound_context.native().state();
  const glm::vec3 at = state->listener.position;
  EXPECT_NEAR(at.x, 12.0f, 1e-5f);
  EXPECT_NEAR(at.y, 1.7f, 1e-5f);
  EXPECT_NEAR(at.z, -30.0f, 1e-5f);
  // A sound straight ahead is heard in front: the basis turns the camera's look axis into +z.
  const glm::vec3 ahead = state->listener.basis * glm::vec3(1.0f, 0.0f, 0.0f);
  // The quarter turn takes the camera's local +z to world +x, and the basis has to undo that. An
  // identity basis would leave z at 0, so a listener that followed only the position would fail
  // here.
  EXPECT_NEAR(ahead.z, 1.0f, 1e-5f);
}

// Supplies the `server` that the rendering test draws with.
class PluginInitFrame : public torvu::test::GlTest {};

// A map without a dome of its own (a generated one) shows the scene's sky: above the horizon the
// frame is the sky's blue, not the black of the empty frame.
TEST_F(PluginInitFrame, TheSceneDrawsASkyAboveTheHorizon) {
  InitRun r;
  r.init();
  constexpr u32 kWidth = 160, kHeight = 90;
  r.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
  std::string error;
  const std::vector<u8> rgba = map_test::render_scenes(server, r.e.engine.scenes.pool, kWidth, kHeight, error);
  // Guards the indexing below: 160 * 90 pixels of 4 bytes make 57600. On a mismatch the renderer's
  // error text is printed.
  ASSERT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
  (void)map_test::write_png(rgba, kWidth, kHeight, "start_sky");
  // The top rows: every pixel blue, brighter than its red.
  usize sky = 0;
  // Covers the first ten rows, 160 * 10 * 4 = 6400 bytes, with red at i and blue at i + 2. Black
  // fails the first condition and a grey such as (200, 200, 200) the second. The sum is computed
  // as int, so a red near 255 does not wrap.
  for (usize i = 0; i < usize{kWidth} * 10 * 4; i += 4) sky += rgba[i + 2] > 120 && rgba[i + 2] > rgba[i] + 30;
  EXPECT_EQ(sky, usize{kWidth} * 10) << "top-left pixel " << int(rgba[0]) << "," << int(rgba[1]) << ","
                                     << int(rgba[2]);
}

// Both ways to an output are closed before init(): the settings name an unknown device, and the
// rewritten configuration points the default at a card that cannot open. The failure must leave
// audio_output empty and be reported once, without stopping init().
TEST(PluginInit, AnOutputThatCannotStartIsAWarningAndInitGoesOn) {
  InitRun r;
  // A name the system does not know falls back to its default, which here cannot open.
  r.workspace.write("asound.conf", "pcm.!default { type hw card 99 }\n");
  r.game.settings.audio_output_device = "no_such_device_here";
  r.init();
  EXPECT_FALSE(r.game.audio.audio_output.has_value());
  const auto warnings = r.log.messages(game::log::Level::Warn, "client::game_plugin_init");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("game-audio output failed: ")) << warnings[0];
}

TEST(PluginInit, WithoutPactlTheDeviceListsAreEmptyAndWithoutInfoNoNameIsLookedUp) {
  InitRun r;
  // No pactl there; put back afterwards, for the tests after this one spawn programs by name.
  struct PathRestore {
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    std::string previous = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Runs even when an assertion leaves the test early. As `restore` is declared after `r`, PATH
    // is back before the workspace is torn down.
    ~PathRestore() { ::setenv("PATH", previous.c_str(), 1); }
  } restore;
  ::setenv("PATH", r.workspace.path().c_str(), 1);
  r.init();
  EXPECT_TRUE(r.log.contains("[voice] input devices (deduped): 0"));
  EXPECT_TRUE(r.log.contains("[audio-out] output devices (deduped): 0"));
}

// The rule the table spells out: Red and Blue start from their own list, or from the other one
// when the sides are swapped; a spectator uses the red list either way. An empty list falls back
// to the other, and two empty ones give no spawn. The first entry wins: Red, swapped, lands on
// blue[0] at (-1, 0, 0), and red[1] is never chosen.
TEST(PluginInit, TheStartSpawnFollowsTheSideAndFallsBack) {
  const std::vector<SpawnPoint> red = {{{1, 0, 0}, 0.5f}, {{2, 0, 0}, 0.0f}};
  const std::vector<SpawnPoint> blue = {{{-1, 0, 0}, 1.5f}};
  const std::vector<SpawnPoint> none;
  struct Case {
    Team team;
    bool swapped;
    const std::vector<SpawnPoint>& r;
    const std::vector<SpawnPoint>& b;
    std::optional<glm::vec3> at;
  };
  const Case cases[] = {
      {Team::Spectator, false, red, blue, red[0].first},   {Team::Spectator, true, red, blue, red[0].first},
      {Team::Red, false, red, blue, red[0].first},         {Team::Red, true, red, blue, blue[0].first},
      {Team::Blue, false, red, blue, blue[0].first},       {Team::Blue, true, red, blue, red[0].first},
      {Team::Blue, false, red, none, red[0].first},        {Team::Red, false, none, blue, blue[0].first},
      {Team::Spectator, false, none, blue, blue[0].first}, {Team::Red, false, none, none, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << game::team_name(c.team) << " swapped " << c.swapped);
    const auto got = choose_start_spawn(c.team, c.swapped, c.r, c.b);
    // Must be an assertion that stops the test: past it, a result implies that c.at holds a value
    // to dereference.
    ASSERT_EQ(got.has_value(), c.at.has_value());
    if (got) {
      EXPECT_EQ(got->first, *c.at);
    }
  }
}

TEST(PluginInit, ALoadedMapPutsThePlayerOnItsSpawnAndTheCameraAtEyeHeight) {
  InitRun r;
  // Stands in for a real map load: the flag and a hand-written spawn are what init() works from.
  r.game.map_scene.map_loaded = true;
  r.game.roster.local_team = Team::Red;
  r.game.map_scene.spawns_red = {{{10.0f, 2.0f, -5.0f}, std::numbers::pi_v<float> / 2.0f}};
  r.init();
  EXPECT_EQ(r.game.player.state.position, game::WorldPos(10.0f, 2.0f, -5.0f));
  // The spawn's yaw is stored in radians, so pi / 2 appears as 90 degrees in the log.
  EXPECT_TRUE(r.log.contains("Set initial player position and yaw to [10.0, 2.0, -5.0] yaw=90 deg"));
  // The camera sits 1.8 above the spawn: 2.0 + 1.8 = 3.8, with x and z unchanged.
  EXPECT_EQ(r.scene().graph[r.game.camera].base().local_transform().position().get(),
            glm::vec3(10.0f, 3.8f, -5.0f));
}

TEST(PluginInit, ALoadedMapWithoutSpawnsStops) {
  InitRun r;
  r.game.map_scene.map_loaded = true;
  // With this handler a panic arrives as a PanicError that the test can catch and compare. The
  // previous handler is kept to be put back for later tests.
  const auto previous = torvu::set_panic_handler(torvu::throwing_panic_handler);
  try {
    r.init();
    ADD_FAILURE() << "no stop";
  } catch (const torvu::PanicError& e) {
    EXPECT_EQ(
        e.message,
        "FATAL: map loaded but contains zero spawn markers. Ensure the GLB has at least one 'spawn_red_*' or "
        "'spawn_blue_*' mesh.");
  }
  torvu::set_panic_handler(previous);
}

TEST(PluginInit, TheConditionerAndTheClientIdOfTheConnection) {
  ClientConfig config;
  // The result has three outcomes: an empty optional when no profile is asked for, a conditioner
  // for a known profile, and an error for an unknown one. Hence the double check `c && *c` below.
  EXPECT_EQ(connection_conditioner(config), std::nullopt);
  config.net_sim = "wifi";
  auto c = connection_conditioner(config);
  ASSERT_TRUE(c && *c);
  // Without net_sim_seed the same constant seed is used; a seed in the configuration replaces it.
  EXPECT_EQ((*c)->seed, 0xc0ffee12345678ull);
  config.net_sim_seed = 7;
  EXPECT_EQ((*connection_conditioner(config))->seed, 7u);
  config.net_sim = "nowhere";
  auto bad = connection_conditioner(config);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("--net-sim: unknown profile 'nowhere'")) << bad.error();
  GameSettings settings;
  settings.client_id = "from-settings";
  // The id in the settings counts only while the configuration has no override.
  EXPECT_EQ(connection_client_id(config, settings), "from-settings");
  config.client_id_override = "override";
  EXPECT_EQ(connection_client_id(config, settings), "override");
}

// Two ways to fail before there is a connection: port 99999 lies above the highest port, 65535,
// and the second case pairs a valid address with an unknown profile. Both leave network empty but
// game_state at Handshaking, and log a single error.
TEST(PluginInit, ABadAddressOrProfileLeavesTheClientOffline) {
  for (const auto& [addr, profile] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"127.0.0.1:99999", {}}, {"127.0.0.1:27015", "nowhere"}}) {
    // A fresh run for each case, so that the count of errors covers this case alone.
    InitRun r;
    r.game.game_state = GameState::Handshaking;
    r.game.config.server_addr = addr;
    r.game.config.net_sim = profile;
    r.init();
    EXPECT_FALSE(r.game.network);
    EXPECT_EQ(r.game.game_state, GameState::Handshaking);
    const auto errors = r.log.messages(game::log::Level::Error, "client::game_plugin_init");
    ASSERT_EQ(errors.size(), 1u) << addr;
    EXPECT_TRUE(errors[0].starts_with("Failed to connect to server: ")) << errors[0];
    EXPECT_TRUE(errors[0].ends_with(". Running in offline mode.")) << errors[0];
  }
}

TEST(PluginInit, AHandshakingClientConnectsToARealServerWithItsOverriddenId) {
  InitRun r;
  app_test::add_client_data(r.workspace.path(), true);
  server::ServerConfig config;
  config.map = "data/maps/yard/map_baked.glb";
  // Port 0 lets the system pick a free port, which is read back through port() for the client's
  // address.
  config.port = 0;
  config.stats_db_path = (r.workspace.path() / "stats.sqlite").string();
  config.lookups.lan_probe_targets.clear();
  // Declared before the server, so it outlives it. The test does not advance it, so the sleeps
  // below do not move the server's time.
  server::ManualClock clock;
  auto made = server::GameServer::create(std::move(config), clock.fn());
  ASSERT_TRUE(made) << made.error();
  // Two 16-digit halves make a 32-digit hexadecimal id: 0000000000c11e17 followed by
  // 0000000000000001.
  const std::string id = fmt::format("{:016x}{:016x}", 0xC11E17u, 1);
  r.game.game_state = GameState::Handshaking;
  r.game.config.server_addr = fmt::format("127.0.0.1:{}", (*made)->port());
  r.game.config.player_name = "Tester";
  r.game.config.client_id_override = id;
  r.game.settings.client_id = "not-this-one";
  r.init();
  ASSERT_TRUE(r.game.network);
  EXPECT_TRUE(r.game.connection.last_connect_sent.has_value());
  EXPECT_TRUE(
      r.log.contains(fmt::format("Attempting connection to '{}' as 'Tester'", r.game.config.server_addr)));
  EXPECT_TRUE(r.log.contains(fmt::format("Connected to server {}", r.game.config.server_addr)));
  bool admitted = false;
  // No other thread drives the server: its iterations run here, after init() has returned, and
  // pick up what the client sent. The sleeps add up to at most 400 * 5 ms = 2 s. The server shares
  // the process, so its message reaches the same log sink.
  for (int i = 0; i < 400 && !admitted; ++i) {
    (*made)->run_iteration();
    admitted = r.log.contains("Player Tester (");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(admitted) << "the server admits the client";
}

TEST(PluginInit, TheConnectCarriesTheOverriddenClientId) {
  InitRun r;
  // Bound before init(), so that the port is known and the client's first datagram can wait in the
  // socket until it is read.
  auto peer = game::protocol::NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(peer);
  r.game.game_state = GameState::Handshaking;
  r.game.config.server_addr = fmt::format("127.0.0.1:{}", peer->local_address().port());
  r.game.config.client_id_override = "override-id";
  r.game.settings.client_id = "settings-id";
  r.init();
  std::optional<game::protocol::ClientMessage::Connect> connect;
  for (int i = 0; i < 200 && !connect; ++i) {
    // Nothing received yet is no failure; the loop sleeps and tries again, for 200 * 2 ms = 0.4 s
    // of sleep at most.
    if (auto d = peer->recv_bytes(); d && *d) {
      auto bytes = game::protocol::NetworkSocket::decompress_wire_bytes((*d)->bytes);
      // A datagram that does not decompress is skipped without the sleep, and the next one is read
      // at once. Messages other than Connect are passed over too.
      if (!bytes) continue;
      if (auto m = game::protocol::decode_client_message(*bytes))
        if (auto* c = std::get_if<game::protocol::ClientMessage::Connect>(&m->value)) connect = *c;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(connect);
  // Both ids are set, so this shows on the wire that the override wins over the settings.
  EXPECT_EQ(connect->client_id, "override-id");
}

}  // namespace
}  // namespace varlen::client
