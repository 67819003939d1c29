#pragma once

// A client `Game` over the headless engine in a folder holding the generated maps, shaders and
// soldier, stepped on a clock that moves only when the test says; the real server of the server
// tests, or a raw socket that plays a server, on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/game_fixture.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "net/net_test_support.hpp"
#include "support/server_harness.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client::join_test {

namespace proto = game::protocol;
namespace SM = proto::server_messages;
using namespace std::chrono_literals;
using Level = game::log::Level;
using server::testing::DataFolder;
using server::testing::Harness;

inline constexpr std::chrono::nanoseconds kStep{5'208'333};
inline const std::string kYard = "data/maps/yard/map_baked.glb";
inline const std::string kNetcode = "data/maps/_tests/test_netcode/map.glb";

// The server's data folder with the client's shaders and map-load extras added: the working
// directory of both.
class JoinFolder {
 public:
  JoinFolder() {
    const tools::DataPart parts[] = {tools::DataPart::Shaders};
    auto written = tools::write_data_set(folder_.path() / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    app_test::add_map_load_extras(folder_.path() / "data");
  }
  const DataFolder& folder() const { return folder_; }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  DataFolder folder_;
};

struct JoinClient {
  explicit JoinClient(std::string server_addr) {
    e.load_registry();
    game.initialized = true;
    game.run_services.monotonic_clock = clock.fn();
    game.settings = GameSettings::make_default();
    game.config.player_name = "Tester";
    game.config.server_addr = std::move(server_addr);
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    game.game_state = GameState::Handshaking;
  }
  // One engine update after the clock moved by `advance`.
  void step(std::chrono::nanoseconds advance = kStep) {
    clock.advance(advance);
    auto context = e.context();
    game.update(context);
  }
  // Waits until a datagram of the server is waiting (loopback delivers in order).
  bool readable(std::chrono::milliseconds timeout = 2000ms) const {
    return game.network && testing::readable(game.network->native_handle(), timeout);
  }
  // Steps without moving the clock, giving the background map load real time, until the state
  // leaves `state` (at most 20 s of real time).
  bool wait_while(GameState state, const std::function<void()>& between = {}) {
    for (int i = 0; i < 4000 && game.game_state == state; ++i) {
      if (between) between();
      step(0ns);
      if (game.game_state == state) std::this_thread::sleep_for(5ms);
    }
    return game.game_state != state;
  }
  usize count(std::string_view part) const {
    usize n = 0;
    for (const auto& line : log.lines()) n += line.message.find(part) != std::string::npos;
    return n;
  }

  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  app_test::ManualInstantClock clock;
  Game game;
};

}  // namespace varlen::client::join_test
