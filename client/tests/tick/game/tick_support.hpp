#pragma once

// A playing client's record over the headless engine on a clock that moves only when the test
// says, with a raw loopback socket playing its server (every datagram decoded with the codec),
// and, when a test asks, a generated map loaded by the client's own loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/map_ambience_support.hpp"
#include "app/game_fixture.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/game/game_map_load.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/game_tick.hpp"
#include "client/tick/tick_clock.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "net/net_test_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client::tick_test {

namespace proto = game::protocol;
namespace SM = proto::server_messages;
using namespace std::chrono_literals;
using Level = game::log::Level;

inline constexpr PlayerId kMe{1};
inline const std::string kNetcode = "data/maps/_tests/test_netcode/map.glb";
inline const std::string kDeterministic = "data/maps/_tests/test_deterministic/map_baked.glb";
inline const std::string kYard = "data/maps/yard/map_baked.glb";

// The generated maps and shaders and what a map load reads beside them, written once per test
// binary.
inline const std::filesystem::path& generated_data() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() / ("varlen-tick-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders, tools::DataPart::Characters,
                                     tools::DataPart::Weapons};
    auto written = tools::write_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    audio_test::add_map_ambience(path / "data");
    app_test::add_map_load_extras(path / "data");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("varlen-tick-" + std::to_string(::getpid())), ec);
    });
    return path;
  }();
  return root;
}

// Another player as a snapshot lists it, alive at full health unless told otherwise.
inline proto::NetworkPlayer remote_player(u32 id, game::Team team, glm::vec3 position, bool alive = true,
                                          f32 health = 100.0f) {
  proto::NetworkPlayer p;
  p.id = PlayerId{id};
  p.name = "P" + std::to_string(id);
  p.team = team;
  p.position = position;
  p.is_alive = alive;
  p.health = health;
  return p;
}

struct TickGame {
  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  app_test::ManualInstantClock clock;
  Game game;
  testing::TestServer server;

  explicit TickGame(bool connected = true) {
    game.initialized = true;
    game.run_services.monotonic_clock = clock.fn();
    game.settings = GameSettings::make_default();
    game.config.player_name = "Tester";
    game.game_state = GameState::Playing;
    game.my_player_id = kMe;
    game.local_team = game::Team::Red;
    if (!connected) return;
    auto made = NetworkClient::connect(server.address(), "Tester", game::Team::Red, "client-1", "", false, {},
                                       clock.fn());
    EXPECT_TRUE(made) << (made ? "" : made.error().to_string());
    if (!made) return;
    game.network = std::make_shared<NetworkClient>(std::move(*made));
    game.config.server_addr = server.address();
    (void)server.next_message();  // the Connect
  }

  // An empty scene of the client's with its camera, the two first-person rigs and the first user
  // interface, as the frame pass finds them once a map is up.
  torvu::Scene& make_scene() {
    enter_data();  // the first-person rigs load the generated weapons
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    torvu::Scene& s = scene();
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(s.graph);
    game.viewmodel = Viewmodel::create(s, game.camera);
    game.offhand_viewmodel = Viewmodel::create_mirrored(s, game.camera);
    ensure_user_interface();
    return s;
  }
  // The frame pass draws on the first user interface, which the client makes at start.
  void ensure_user_interface() {
    if (e.engine.user_interfaces.alive_count() == 0)
      e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
  }
  torvu::Scene& scene() { return e.engine.scenes.pool.borrow_mut(game.scene); }
  torvu::Graph& graph() { return scene().graph; }

  // Works in the generated data's folder from here on, with its resource registry.
  void enter_data() {
    if (previous_dir.empty()) previous_dir = std::filesystem::current_path();
    std::filesystem::current_path(generated_data());
    e.load_registry();
  }

  // Loads a generated map into the client's scene and puts the player on its first red spawn.
  void load_map(const std::string& path) {
    enter_data();
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    torvu::Graph& graph = e.engine.scenes.pool.borrow_mut(game.scene).graph;
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph);
    game.viewmodel = Viewmodel::create(scene(), game.camera);
    game.offhand_viewmodel = Viewmodel::create_mirrored(scene(), game.camera);
    ensure_user_interface();
    auto model = e.engine.resource_manager.request<torvu::Model>(path);
    (void)torvu::block_on(model.wait());
    game.pending_map_load = model;
    auto loaded = finish_map_load_for_client(game, e.engine.scenes, e.engine.resource_manager, path);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    ASSERT_FALSE(game.spawns_red.empty());
    game.player.state.position = game::WorldPos(game.spawns_red.front().first);
  }
  ~TickGame() {
    if (!previous_dir.empty()) std::filesystem::current_path(previous_dir);
  }

  // One frame update after the clock moved by `advance`.
  void update(std::chrono::nanoseconds advance = kTickDuration) {
    clock.advance(advance);
    auto context = e.context();
    game.game_update(context);
  }
  // Ticks one at a time, one frame update each, the clock a microsecond past each tick (a bare
  // tick of nanoseconds is just short of one tick as a 32-bit float).
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      *clock.now = *game.last_physics_time + kTickDuration + 1us;
      update(0ns);
    }
  }
  // Every message the client sent since the last call, decoded.
  std::vector<proto::ClientMessage> sent() {
    std::vector<proto::ClientMessage> out;
    for (auto& d : server.drain())
      if (auto m = testing::TestServer::decode(d.bytes)) out.push_back(std::move(*m));
    return out;
  }
  std::vector<proto::ClientMessage::InputFrames> batches() {
    std::vector<proto::ClientMessage::InputFrames> out;
    for (auto& m : sent())
      if (auto* b = std::get_if<proto::ClientMessage::InputFrames>(&m.value)) out.push_back(std::move(*b));
    return out;
  }
  // Sends the client a server message and waits until it can be read.
  void deliver(const proto::ServerMessage& m) {
    server.send(m);
    ASSERT_TRUE(testing::readable(game.network->native_handle(), 2000ms));
  }

  std::filesystem::path previous_dir;
};

}  // namespace varlen::client::tick_test
