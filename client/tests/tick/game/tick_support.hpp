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

#include "app/game_fixture.hpp"
#include "audio/map_ambience_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/tick_clock.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "net/net_test_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-test/scratch_folder.hpp"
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
const std::filesystem::path& generated_data();

// Another player as a snapshot lists it, alive at full health unless told otherwise.
proto::NetworkPlayer remote_player(u32 id, game::Team team, glm::vec3 position, bool alive = true,
                                   f32 health = 100.0f);

struct TickGame {
  // What the engine writes beside the files it is asked for (the resource registry) stays here,
  // not in the test binary's folder.
  torvu::test::ScratchWorkingFolder folder{"varlen-tick-game"};
  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  app_test::ManualInstantClock clock;
  Game game;
  testing::TestServer server;

  explicit TickGame(bool connected = true);
  ~TickGame();

  // An empty scene of the client's with its camera, the two first-person rigs and the first user
  // interface, as the frame pass finds them once a map is up.
  torvu::Scene& make_scene();
  // The frame pass draws on the first user interface, which the client makes at start.
  void ensure_user_interface();
  torvu::Scene& scene();
  torvu::Graph& graph();

  // Works in the generated data's folder from here on, with its resource registry.
  void enter_data();

  // Loads a generated map into the client's scene and puts the player on its first red spawn.
  void load_map(const std::string& path);

  // One frame update after the clock moved by `advance`.
  void update(std::chrono::nanoseconds advance = kTickDuration);
  // Ticks one at a time, one frame update each, the clock a microsecond past each tick (a bare
  // tick of nanoseconds is just short of one tick as a 32-bit float).
  void ticks(int n);
  // Every message the client sent since the last call, decoded.
  std::vector<proto::ClientMessage> sent();
  std::vector<proto::ClientMessage::InputFrames> batches();
  // Sends the client a server message and waits until it can be read.
  void deliver(const proto::ServerMessage& m);

  std::filesystem::path previous_dir;
};

}  // namespace varlen::client::tick_test
