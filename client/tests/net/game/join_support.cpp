#include "net/game/join_support.hpp"

namespace varlen::client::join_test {

JoinFolder::JoinFolder() {
  const tools::DataPart parts[] = {tools::DataPart::Shaders, tools::DataPart::Weapons, tools::DataPart::Fonts};
  auto written = tools::write_data_set(folder_.path() / "data", parts);
  EXPECT_TRUE(written) << (written ? "" : written.error());
  audio_test::add_map_ambience(folder_.path() / "data");
  app_test::add_map_load_extras(folder_.path() / "data");
}

JoinClient::JoinClient(std::string server_addr, std::unique_ptr<Game> made) : owned(std::move(made)), game(*owned) {
  e.load_registry();
  game.initialized = true;
  game.run_services.monotonic_clock = clock.fn();
  game.settings = GameSettings::make_default();
  game.config.player_name = "Tester";
  game.config.server_addr = std::move(server_addr);
  game.scene = e.engine.scenes.add(torvu::Scene::make_new());
  // What `init` gives a running client: the camera, both first-person rigs and the first user
  // interface.
  torvu::Scene& scene = e.engine.scenes.pool.borrow_mut(game.scene);
  game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(scene.graph);
  game.viewmodel = Viewmodel::create(scene, game.camera);
  game.offhand_viewmodel = Viewmodel::create_mirrored(scene, game.camera);
  e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
  game.game_state = GameState::Handshaking;
}

JoinClient::~JoinClient() = default;

void JoinClient::step(std::chrono::nanoseconds advance) {
  clock.advance(advance);
  auto context = e.context();
  game.update(context);
}

bool JoinClient::readable(std::chrono::milliseconds timeout) const {
  return game.network && testing::readable(game.network->native_handle(), timeout);
}

bool JoinClient::wait_while(GameState state, const std::function<void()>& between) {
  for (int i = 0; i < 4000 && game.game_state == state; ++i) {
    if (between) between();
    step(0ns);
    if (game.game_state == state) std::this_thread::sleep_for(5ms);
  }
  return game.game_state != state;
}

bool JoinClient::join_and_play(Harness& h) {
  step();
  h.settle();
  if (!readable()) return false;
  step();
  return wait_while(GameState::LoadingMap, [&] { h.pass(); }) &&
         wait_while(GameState::JoiningGame, [&] { h.pass(); }) && game.game_state == GameState::Playing;
}

bool JoinClient::join_in_lockstep(Harness& h, const std::function<void()>& server_step) {
  for (int i = 0; i < 8000; ++i) {
    switch (game.game_state) {
      case GameState::Playing:
        return true;
      case GameState::LoadingMap:
        step(0ns);
        h.pass();
        std::this_thread::sleep_for(2ms);
        break;
      case GameState::Handshaking:
      case GameState::JoiningGame:
        step();
        server_step ? server_step() : h.step();
        h.core().admissions->wait_idle();
        h.pass();
        break;
      default:
        return false;
    }
  }
  return false;
}

usize JoinClient::count(std::string_view part) const {
  usize n = 0;
  for (const auto& line : log.lines()) n += line.message.find(part) != std::string::npos;
  return n;
}

}  // namespace varlen::client::join_test
