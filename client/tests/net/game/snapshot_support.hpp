#pragma once

// A joined client's record without a connection: the local player (id 1) and remote players
// made by snapshots, on a clock that moves only when the test says, with the game log captured.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "app/game_fixture.hpp"
#include "client/app/game_struct.hpp"
#include "game/log.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client::snapshot_test {

namespace proto = game::protocol;
namespace SM = proto::server_messages;
using namespace std::chrono_literals;
using Level = game::log::Level;

inline constexpr PlayerId kMe{1};
inline constexpr std::string_view kGameState = "client::game_net_gamestate";

proto::NetworkPlayer net_player(u32 id, glm::vec3 position = glm::vec3(0.0f), bool alive = true);

proto::PosFrame pos_frame(u64 tick, u32 id, glm::vec3 position);

struct SnapshotGame {
  app_test::ManualInstantClock clock;
  game::log::CaptureSink log;
  Game g;

  SnapshotGame();
  ~SnapshotGame();

  struct Parts {
    std::vector<proto::PosFrame> frames;
    std::vector<proto::NetworkGrenade> grenades;
    std::vector<proto::GlassPaneBaseline> glass;
    std::vector<proto::NetworkDroppedWeapon> dropped;
  };
  void snapshot(u64 tick, std::vector<proto::NetworkPlayer> players, Parts parts = {});
  // One message as the joined client's dispatch hands it to the rule of its kind.
  void deliver(proto::ServerMessage message) { g.dispatch_server_message(std::move(message)); }
  std::vector<std::string> warnings() const;
};

}  // namespace varlen::client::snapshot_test
