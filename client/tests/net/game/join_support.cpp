/*
 * Drives a client through a join and into play against a server in the same process, on a clock
 * the test moves by hand. The constructor leaves the game in Handshaking, so the first step starts
 * the connection; the join helpers then alternate client updates with server passes until the
 * state is Playing. Only after that can the duel be set up, since it needs the player id the
 * server gave. It writes positions and weapons into the server's and the client's records alike,
 * so both agree before a shot.
 */
#include "net/game/join_support.hpp"

#include <cmath>

namespace varlen::client::join_test {

// EXPECT is used because googletest's fatal assertions cannot appear in a constructor; after a
// failed write the set-up still goes on.
JoinFolder::JoinFolder() {
  const tools::DataPart parts[] = {tools::DataPart::Shaders, tools::DataPart::Weapons, tools::DataPart::Fonts};
  auto written = tools::write_data_set(folder_.path() / "data", parts);
  EXPECT_TRUE(written) << (written ? "" : written.error());
  audio_test::add_map_ambience(folder_.path() / "data");
  app_test::add_map_load_extras(folder_.path() / "data");
}

// `game` refers to the object in `owned`, so `owned` must stay declared before it, and `made` must
// not be null.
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
  // Both rigs take the camera's handle, so the camera has to be built first.
  game.arms.viewmodel = Viewmodel::create(scene, game.camera);
  game.arms.offhand_viewmodel = Viewmodel::create_mirrored(scene, game.camera);
  e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
  game.game_state = GameState::Handshaking;
}

JoinClient::~JoinClient() = default;

// The clock moves before the update, which therefore sees the new time; an advance of zero lets
// work proceed without timers running on.
void JoinClient::step(std::chrono::nanoseconds advance) {
  clock.advance(advance);
  auto context = e.context();
  game.update(context);
}

bool JoinClient::readable(std::chrono::milliseconds timeout) const {
  return game.network && testing::readable(game.network->native_handle(), timeout);
}

// Needs an open connection. A tick for which nothing arrives within 200 ms passes without a client
// update.
void JoinClient::play(Harness& h, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    game.network->send(proto::ClientMessage::InputFrames{});
    h.pass();
    h.step();
    if (readable(200ms)) step();
  }
}

// Leaving for any other state counts as success, so callers must check where the client ended up.
bool JoinClient::wait_while(GameState state, const std::function<void()>& between) {
  for (int i = 0; i < 4000 && game.game_state == state; ++i) {
    if (between) between();
    step(0ns);
    if (game.game_state == state) std::this_thread::sleep_for(5ms);
  }
  return game.game_state != state;
}

// If the handshake fails, both waits return at once; the final comparison with Playing is what
// catches it.
bool JoinClient::join_and_play(Harness& h) {
  step();
  h.settle();
  if (!readable()) return false;
  step();
  return wait_while(GameState::LoadingMap, [&] { h.pass(); }) &&
         wait_while(GameState::JoiningGame, [&] { h.pass(); }) && game.game_state == GameState::Playing;
}

bool JoinClient::join_in_lockstep(Harness& h, const std::function<void()>& server_step) {
  // At most 8000 × 5.208333 ms, about 41.7 s, on the clock.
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
        // Waits for the server's admission work, so that its outcome does not depend on thread
        // timing.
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

SightsDuel::SightsDuel(Harness& h, JoinClient& c, server::testing::TestPeer& peer, PlayerId target)
    : me(*c.game.connection.my_player_id), target(target), h_(h), c_(c), peer_(peer) {}

void SightsDuel::place() {
  const glm::vec3 my_feet{0.0f, 0.0f, -25.0f}, target_feet{0.0f, 0.0f, -15.0f};
  for (const auto& [id, at] : {std::pair{me, my_feet}, {target, target_feet}}) {
    auto& p = h_.core().players.at(id);
    p.state.position = game::WorldPos(at);
    p.state.velocity = {};
  }
  h_.core().players.at(me).inventory.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  h_.core().players.at(me).inventory.current_slot = game::WeaponSlot::Pistol;
  Game& g = c_.game;
  game::PlayerState& s = g.player.state;
  s.position = game::WorldPos(my_feet);
  s.velocity = {};
  const glm::vec3 aim =
      glm::normalize(target_feet + glm::vec3(0.0f, 1.3f, 0.0f) - (my_feet + glm::vec3(0.0f, 1.7f, 0.0f)));
  // The aim runs from eye height 1.7 to 1.3 over ten metres: yaw is 0 and pitch about +0.04,
  // positive meaning down.
  s.yaw = std::atan2(aim.x, aim.z);
  s.pitch = std::asin(-aim.y);
  g.player.weapons.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  g.player.weapons.current_slot = game::WeaponSlot::Pistol;
  g.player.weapons.offhand.reset();
  g.player.weapons.offhand_held = false;
}

void SightsDuel::peer_frame() {
  proto::InputFrame f;
  // Ticks must rise from frame to frame; the first sent is 5001.
  f.client_tick = game::Tick(++peer_tick_);
  f.yaw = 3.14159f;
  peer_.send(proto::ClientMessage::InputFrames{{f}, std::nullopt});
}

void SightsDuel::tick(bool always) {
  peer_frame();
  h_.pass();
  h_.step();
  if (c_.readable(20ms) || always) c_.step();
}

bool SightsDuel::settle(bool always) {
  for (int i = 0; i < 40; ++i) {
    // Placed again before every tick, which undoes whatever the last one moved.
    place();
    tick(always);
  }
  return c_.game.player.state.is_alive;
}

bool SightsDuel::fire_one_round() {
  Game& g = c_.game;
  place();
  for (int i = 0; i < 10 && (g.controls.fire_release_required || !g.arms.last_weapon_slot); ++i) c_.step();
  if (g.controls.fire_release_required) return false;
  g.controls.input.fire = true;
  // place() loaded 12 rounds, so the count leaving 12 means a shot. Running out of steps also
  // returns true.
  for (int i = 0; i < 20 && g.player.weapons.pistol->ammo == 12; ++i) {
    c_.step();
    peer_frame();
    h_.pass();
    h_.step();
  }
  g.controls.input.fire = false;
  return true;
}

}  // namespace varlen::client::join_test
