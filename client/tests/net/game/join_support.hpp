#pragma once

// A client `Game` over the headless engine in a folder holding the generated maps, shaders and
// soldier, stepped on a clock that moves only when the test says; the real server of the server
// tests, or a raw socket that plays a server, on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "audio/map_ambience_support.hpp"
#include "app/game_fixture.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "net/net_test_support.hpp"
#include "support/server_harness.hpp"
#include "client/fx/viewmodel.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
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
  JoinFolder();
  const DataFolder& folder() const { return folder_; }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  DataFolder folder_;
};

struct JoinClient {
  // `made`: a record built elsewhere (by `Game::create`, say); a fresh one otherwise.
  explicit JoinClient(std::string server_addr, std::unique_ptr<Game> made = std::make_unique<Game>());
  ~JoinClient();
  // One engine update after the clock moved by `advance`.
  void step(std::chrono::nanoseconds advance = kStep);
  // Waits until a datagram of the server is waiting (loopback delivers in order).
  bool readable(std::chrono::milliseconds timeout = 2000ms) const;
  // Steps without moving the clock, giving the background map load real time, until the state
  // leaves `state` (at most 20 s of real time).
  bool wait_while(GameState state, const std::function<void()>& between = {});
  // Handshakes, loads the map and joins, the server stepping between; true once playing.
  bool join_and_play(Harness& h);
  // The whole join with both clocks moving one tick at a time, so that a Connect or ClientReady
  // the server lost is sent again; only the map load, the client's own work, waits in real time
  // with the clocks held. `server_step` moves the server by one period (`Harness::step` when
  // empty). False when the join ends anywhere but in a match, or takes too long.
  bool join_in_lockstep(Harness& h, const std::function<void()>& server_step = {});
  // `ticks` server ticks, each after an empty input frame standing for the client's own tick;
  // the client's update reads what each one sent.
  void play(Harness& h, int ticks = 1);
  usize count(std::string_view part) const;

  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  app_test::ManualInstantClock clock;
  std::unique_ptr<Game> owned;
  Game& game;
};

// The client and a raw peer ten metres apart on open ground, the client's pistol drawn and its
// view on the peer's chest. The peer plays on facing the client, so that the server keeps the
// poses it rewinds shots against.
class SightsDuel {
 public:
  SightsDuel(Harness& h, JoinClient& c, server::testing::TestPeer& peer, PlayerId target);
  // Both back on their marks, the client's aim and its full pistol restored on both sides.
  void place();
  void peer_frame();
  // A peer frame, a server pass and step, then the client. `always`: the client steps even when
  // no datagram came; otherwise it steps only on one (until it fires it has sent nothing the
  // server answers, and waiting longer only sleeps).
  void tick(bool always);
  // Forty placed ticks, so both sides see each other; false when the client is not alive.
  bool settle(bool always);
  // Draws with the trigger up, as a player does, holds fire until one round leaves (at most
  // twenty client steps) and lets go; false when the trigger never came free.
  bool fire_one_round();

  PlayerId me;
  PlayerId target;

 private:
  Harness& h_;
  JoinClient& c_;
  server::testing::TestPeer& peer_;
  u64 peer_tick_ = 5000;
};

}  // namespace varlen::client::join_test
