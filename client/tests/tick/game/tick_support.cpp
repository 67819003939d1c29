/*
 * Builds a playing client's state and drives it one frame at a time. The constructor fills the
 * state and, when asked, joins the loopback server. make_scene and load_map each give it a scene,
 * after enter_data has moved the whole process into the generated data folder. update and ticks
 * then move the clock and run frames, while sent and batches empty what the server received.
 */
#include "tick/game/tick_support.hpp"

#include "client/app/game_map_stages.hpp"

#include "torvu-test/scratch_folder.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::client::tick_test {

const std::filesystem::path& generated_data() {
  // Removed with everything in it when the test binary exits.
  static const torvu::test::ScratchFolder folder("varlen-tick");
  // Runs once, on the first call, after `folder` exists. It yields true even when placing the set
  // failed, so the failure shows in the first test that asks and is not retried by later ones.
  static const bool filled = [] {
    const std::filesystem::path& path = folder.path();
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders, tools::DataPart::Characters,
                                     tools::DataPart::Weapons};
    auto written = tools::test::place_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    audio_test::add_map_ambience(path / "data");
    app_test::add_map_load_extras(path / "data");
    return true;
  }();
  (void)filled;
  return folder.path();
}

proto::NetworkPlayer remote_player(u32 id, game::Team team, glm::vec3 position, bool alive, f32 health) {
  proto::NetworkPlayer p;
  p.id = PlayerId{id};
  p.name = "P" + std::to_string(id);
  p.team = team;
  p.position = position;
  p.is_alive = alive;
  p.health = health;
  return p;
}

// The game and its network client read the same manual clock, so a test moves time for both at
// once. With `connected` false no client is made, so deliver, which dereferences `game.network`,
// needs a connected game.
TickGame::TickGame(bool connected) {
  game.initialized = true;
  game.run_services.monotonic_clock = clock.fn();
  game.settings = GameSettings::make_default();
  game.config.player_name = "Tester";
  game.game_state = GameState::Playing;
  game.connection.my_player_id = kMe;
  game.roster.local_team = game::Team::Red;
  if (!connected) return;
  auto made = NetworkClient::connect(server.address(), "Tester", game::Team::Red, "client-1", "", false, {},
                                     clock.fn());
  // EXPECT, because gtest's ASSERT can't be used in a constructor; the plain return below stops
  // after a failed connection.
  EXPECT_TRUE(made) << (made ? "" : made.error().to_string());
  if (!made) return;
  game.network = std::make_shared<NetworkClient>(std::move(*made));
  game.config.server_addr = server.address();
  (void)server.next_message();  // the Connect
}

// The body runs before the members are destroyed, so the process has left the generated folder
// before `folder` is torn down.
TickGame::~TickGame() {
  if (!previous_dir.empty()) std::filesystem::current_path(previous_dir);
}

torvu::Scene& TickGame::make_scene() {
  enter_data();  // the first-person rigs load the generated weapons
  game.scene = e.engine.scenes.add(torvu::Scene::make_new());
  torvu::Scene& s = scene();
  game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(s.graph);
  game.arms.viewmodel = Viewmodel::create(s, game.camera);
  game.arms.offhand_viewmodel = Viewmodel::create_mirrored(s, game.camera);
  ensure_user_interface();
  return s;
}

void TickGame::ensure_user_interface() {
  if (e.engine.user_interfaces.alive_count() == 0)
    e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
}

torvu::Scene& TickGame::scene() { return e.engine.scenes.pool.borrow_mut(game.scene); }
torvu::Graph& TickGame::graph() { return scene().graph; }

void TickGame::enter_data() {
  // Saved on the first call only: a second, as when load_map follows make_scene, would save the
  // generated folder itself and the way back would be lost.
  if (previous_dir.empty()) previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(generated_data());
  e.load_registry();
}

// A failed ASSERT leaves only this function, so the calling test goes on unless it checks for a
// fatal failure.
void TickGame::load_map(const std::string& path) {
  enter_data();
  game.scene = e.engine.scenes.add(torvu::Scene::make_new());
  torvu::Graph& graph = e.engine.scenes.pool.borrow_mut(game.scene).graph;
  game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph);
  game.arms.viewmodel = Viewmodel::create(scene(), game.camera);
  game.arms.offhand_viewmodel = Viewmodel::create_mirrored(scene(), game.camera);
  ensure_user_interface();
  auto model = e.engine.resource_manager.request<torvu::Model>(path);
  (void)torvu::block_on(model.wait());
  game.map_join.pending_map_load = model;
  auto loaded = finish_map_load_for_client(game, e.engine.scenes, e.engine.resource_manager, path);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  ASSERT_FALSE(game.map_scene.spawns_red.empty());
  game.player.state.position = game::WorldPos(game.map_scene.spawns_red.front().first);
}

void TickGame::update(std::chrono::nanoseconds advance) {
  clock.advance(advance);
  auto context = e.context();
  game.game_update(context);
}

void TickGame::ticks(int n) {
  for (int i = 0; i < n; ++i) {
    *clock.now = *game.prediction.last_physics_time + kTickDuration + 1us;
    update(0ns);
  }
}

// Datagrams that don't decode are left out without a failure. batches takes its messages from here
// and drops the other kinds, so a later call won't find them.
std::vector<proto::ClientMessage> TickGame::sent() {
  std::vector<proto::ClientMessage> out;
  for (auto& d : server.drain())
    if (auto m = testing::TestServer::decode(d.bytes)) out.push_back(std::move(*m));
  return out;
}

std::vector<proto::ClientMessage::InputFrames> TickGame::batches() {
  std::vector<proto::ClientMessage::InputFrames> out;
  for (auto& m : sent())
    if (auto* b = std::get_if<proto::ClientMessage::InputFrames>(&m.value)) out.push_back(std::move(*b));
  return out;
}

// Only waits for the datagram to reach the client's socket; nothing here reads it.
void TickGame::deliver(const proto::ServerMessage& m) {
  server.send(m);
  ASSERT_TRUE(testing::readable(game.network->native_handle(), 2000ms));
}

}  // namespace varlen::client::tick_test
