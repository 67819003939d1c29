// The joined client's message road and remote players: one 10-player snapshot (a 10-sample pose
// frame, 4 grenades, 20 panes, 6 dropped weapons) from the socket through decode, envelope rule,
// check and snapshot handling (goal: median at most 40 µs); 200 queued datagrams drained and
// dispatched in one call (goal: at most 10 ms); the pose of a 64-sample buffer (at most 150 ns),
// the pose pass of 9 players (at most 3 µs) and a sample into a full buffer (at most 200 ns).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>

#include "bench_joined.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace client_game_net_bench {

using namespace varlen;
using torvu::f64;
using torvu::u16;
using torvu::u32;
using torvu::u64;
using torvu::u8;
namespace proto = game::protocol;
namespace SM = proto::server_messages;

using bench_support::Headless;

// Quiet: the snapshot repairs warn, which would measure the log.
struct QuietLog {
  QuietLog() { game::log::set_filter(*game::log::Filter::parse("error")); }
  ~QuietLog() { game::log::set_filter(game::log::Filter{}); }
};

proto::NetworkPlayer player(u32 id, u64 tick) {
  proto::NetworkPlayer p;
  p.id = game::PlayerId(id);
  p.name = "Player" + std::to_string(id);
  p.team = id % 2 == 0 ? game::Team::Red : game::Team::Blue;
  p.position = {static_cast<float>(id), 0.0f, static_cast<float>(tick % 100) * 0.03f};
  p.velocity = {0.0f, 0.0f, 5.0f};
  p.health = 100.0f;
  p.is_alive = true;
  p.acked_client_tick = game::Tick(tick);
  return p;
}

SM::GameState snapshot(u64 tick) {
  SM::GameState s;
  s.tick = game::Tick(tick);
  proto::PosFrame frame{game::Tick(tick - 1), {}};
  for (u32 id = 1; id <= 10; ++id) {
    s.players.push_back(player(id, tick));
    frame.players.push_back(proto::PosFrameEntry::of(player(id, tick - 1)));
  }
  s.pos_frames.push_back(std::move(frame));
  for (u32 g = 0; g < 4; ++g) {
    proto::NetworkGrenade grenade;
    grenade.id = 100 + g;
    grenade.grenade_type = static_cast<u8>(7 + g);
    grenade.position = {1.0f, 2.0f, static_cast<float>(g)};
    grenade.bounce_count = static_cast<u8>(tick / 50);
    s.grenades.push_back(grenade);
  }
  for (u16 pane = 0; pane < 20; ++pane) s.glass_panes.push_back({pane, true});
  for (u32 w = 0; w < 6; ++w)
    s.dropped_weapons.push_back(proto::NetworkDroppedWeapon{.id = w, .weapon_type = 5});
  return s;
}

std::vector<u8> datagram(const proto::ServerMessage& m) {
  return proto::NetworkSocket::serialize_message(m).value();
}

// A joined client (player 1) whose connection reads a real socket on loopback.
struct Joined : bench_support::JoinedClient {
  Joined() { game.map_scene.glass_registry.panes.resize(20); }
  void wait_readable() {
    pollfd p{game.network->native_handle(), POLLIN, 0};
    (void)::poll(&p, 1, 2000);
  }
  void receive() {
    auto context = headless.context();
    game.receive_and_process_server_messages(context);
  }
};

void BM_SnapshotFromTheSocketToTheGame(benchmark::State& state) {
  QuietLog quiet;
  Joined j;
  u64 tick = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    j.send(datagram(snapshot(++tick)));
    j.wait_readable();
    state.ResumeTiming();
    j.receive();
  }
  benchmark::DoNotOptimize(j.game.interp.latest_server_tick);
}
BENCHMARK(BM_SnapshotFromTheSocketToTheGame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_TwoHundredQueuedDatagramsInOneCall(benchmark::State& state) {
  QuietLog quiet;
  Joined j;
  u64 tick = 1000;
  u32 seq = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Snapshots between events, as a busy round sends them; every fourth an envelope.
    for (int i = 0; i < 200; ++i) {
      if (i % 4 == 3)
        j.send(datagram(SM::Reliable{
            ++seq, proto::Box<proto::ServerMessage>(SM::MoneyUpdate{game::PlayerId(2), 800, 300, {}})}));
      else
        j.send(datagram(snapshot(++tick)));
    }
    j.wait_readable();
    state.ResumeTiming();
    j.receive();
  }
  benchmark::DoNotOptimize(j.game.interp.latest_server_tick);
}
BENCHMARK(BM_TwoHundredQueuedDatagramsInOneCall)->Unit(benchmark::kMillisecond);

std::vector<client::PlayerSnapshot> full_buffer(u64 first_tick) {
  std::vector<client::PlayerSnapshot> buffer;
  for (u64 i = 0; i < client::kInterpBufferCapacity; ++i)
    buffer.push_back(client::PlayerSnapshot{.position = {0.0f, 0.0f, 0.03f * static_cast<float>(i)},
                                            .velocity = {0.0f, 0.0f, 5.0f},
                                            .server_tick = first_tick + i});
  return buffer;
}

void BM_InterpRemotePoseOf64Samples(benchmark::State& state) {
  const std::vector<client::PlayerSnapshot> buffer = full_buffer(1000);
  f64 r = 1000.0 + 59.5;  // near the newest: the longest scan
  for (auto _ : state) {
    benchmark::DoNotOptimize(client::Game::interp_remote_pose(buffer, r));
    r = r < 1062.0 ? r + 0.001 : 1059.5;
  }
}
BENCHMARK(BM_InterpRemotePoseOf64Samples);

void BM_PosePassOfNinePlayers(benchmark::State& state) {
  client::Game game;
  game.connection.my_player_id = game::PlayerId(1);
  for (u32 id = 2; id <= 10; ++id) {
    game.remote.remote_players[game::PlayerId(id)] = player(id, 1063);
    game.interp.interp_tracks[game::PlayerId(id)].buffer = full_buffer(1000);
  }
  client::Instant now = client::Instant{} + std::chrono::hours(1);
  game.interp.last_snapshot_recv = std::pair{now, u64{1063}};
  for (auto _ : state) {
    // The newest snapshot just in: the render tick stays among the samples, the longest scans.
    now += std::chrono::microseconds(50);
    game.interp.last_snapshot_recv = std::pair{now, u64{1063}};
    client::snapshot_messages::advance_remote_interpolation(game.interp, game.remote, game.remote_anims, game.connection, now,
                                                            /*frame_update=*/false,
                                                            game.config.net_sim_trace);
  }
  benchmark::DoNotOptimize(game.interp.smoothed_render_clock);
}
BENCHMARK(BM_PosePassOfNinePlayers);

void BM_PushRemoteSnapshotIntoAFullBuffer(benchmark::State& state) {
  client::Game game;
  game.interp.interp_tracks[game::PlayerId(2)].buffer = full_buffer(1000);
  u64 tick = 1000 + client::kInterpBufferCapacity;
  for (auto _ : state)
    game.push_remote_snapshot(game::PlayerId(2), client::PlayerSnapshot{.server_tick = tick++});
  benchmark::DoNotOptimize(game.interp.interp_tracks);
}
BENCHMARK(BM_PushRemoteSnapshotIntoAFullBuffer);

}  // namespace client_game_net_bench
