// The server tick with ten players moving and shooting on the default map, fed by ten real UDP
// peers on loopback: mean and 99th percentile of one main-loop pass (the ten input datagrams
// received, decoded and queued, then the tick with its ten animated, aimed bodies, their movement
// against the map and each other, and its snapshot sent to all ten), after a second of play and
// with the log as the server keeps it by default; and the heap allocations of each pass. The goal,
// pinned to one core: a mean of at most 150 µs and a p99 of at most 350 µs on a quiet machine, and
// of at most 175 µs and 400 µs with every other core busy.
// Last measured under callgrind (4 192 passes): 638k instructions a pass and 617k a tick, against
// 681k and 653k before the kept pose bytes, the rewind's placements first, the empty meshes left
// out of the regions and the strip test before the cylinder's closed form; of a tick the
// collision pass takes about 309k (the upright cylinder casts most of it, each player's region
// about 35k), the graph update 173k (the machines 75k) and finishing the poses 56k.
// Outside the simulation (measured pinned to one core): a pass makes one receive call (ten
// datagrams) and 1.6 send calls (15 datagrams: the snapshot to ten peers and the reliable copies
// due); a sampling profile of the whole run puts some 80 µs of a pass in the sends and 9 µs in
// the receive, kernel time on this VM (on loopback the sender also pays the peers' receive), and
// the datagrams stay as they are on the wire, so that time stays. Under callgrind the receive,
// decode and queueing of a pass take 20.6k instructions, the snapshot's build, encoding and send
// 30.2k (16.8k of it the LZ4 block); 3.3 allocations a pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/build_id.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "game/tuning.hpp"
#include "server/game_server.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"
#include "varlen-tools/data_set.hpp"

#include "alloc_counter.hpp"
#include "server_peer_drain.hpp"

namespace server_tick_bench {

using namespace varlen;
namespace proto = game::protocol;
using CM = proto::ClientMessage;

struct Peer {
  proto::NetworkSocket socket = *proto::NetworkSocket::bind("127.0.0.1:0");
  std::optional<proto::ServerMessage::ConnectAccepted> accepted;
  std::array<game::u8, 32> sha{};
  game::u64 tick = 0;

  bool has_map = false;
  game::usize moving = 0, hits = 0, magazine_shots = 0;
  std::set<game::u32> seen;
  std::vector<proto::NetworkPlayer> last;
  // Every snapshot's players folded together: two builds that simulate alike print the same.
  game::u32 fingerprint = 2166136261u;

  void fold(const void* data, game::usize size) {
    for (game::usize i = 0; i < size; ++i) fingerprint = (fingerprint ^ static_cast<const game::u8*>(data)[i]) * 16777619u;
  }

  // Toward the chest of the nearest living enemy, from this player's eye, if any.
  std::optional<glm::vec3> aim() const {
    const proto::NetworkPlayer* me = nullptr;
    for (const auto& np : last)
      if (accepted && np.id == accepted->player_id) me = &np;
    if (me == nullptr || !me->is_alive) return std::nullopt;
    const glm::vec3 eye = me->position + glm::vec3(0.0f, 1.7f, 0.0f);
    std::optional<glm::vec3> best;
    for (const auto& np : last) {
      if (&np == me || !np.is_alive || np.team == me->team) continue;
      const glm::vec3 d = np.position + glm::vec3(0.0f, 1.3f, 0.0f) - eye;
      if (glm::length(d) > 0.1f && (!best || glm::length(d) < glm::length(*best))) best = d;
    }
    if (best) best = glm::normalize(*best);
    return best;
  }

  void drain() {
    bench_peer::drain_server_messages(socket, [this](proto::ServerMessage& m) {
      if (auto* a = std::get_if<proto::ServerMessage::ConnectAccepted>(&m.value)) accepted = *a;
      if (auto* i = std::get_if<proto::ServerMessage::MapInfo>(&m.value)) {
        sha = i->map_sha256;
        has_map = true;
      }
      if (auto* gs = std::get_if<proto::ServerMessage::GameState>(&m.value)) {
        moving = 0;
        for (const auto& np : gs->players) {
          moving += np.is_alive && (np.velocity.x != 0.0f || np.velocity.z != 0.0f);
          fold(&np.id, sizeof np.id);
          fold(&np.position, sizeof np.position);
          fold(&np.velocity, sizeof np.velocity);
          fold(&np.health, sizeof np.health);
          fold(&np.is_alive, sizeof np.is_alive);
          fold(&np.ammo, sizeof np.ammo);
        }
        last = std::move(gs->players);
      }
      // Reliable messages come again until acknowledged: each counts once.
      if (auto* r = std::get_if<proto::ServerMessage::Reliable>(&m.value);
          r != nullptr && seen.insert(r->seq).second)
        hits += std::holds_alternative<proto::ServerMessage::PlayerDamaged>(r->message->value);
    });
  }
};

void BM_ServerTickTenPlayers(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path previous = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("varlen-server-bench-" + std::to_string(::getpid()));
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  (void)tools::write_data_set(root / "data", parts);
  fs::current_path(root);
  game::reset_tunables_to_defaults();
  // As the server runs unless TORVU_LOG_INFO=1: without the engine's information messages.
  const bool info = torvu::log::enabled(torvu::LogLevel::Info);
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  {
    server::ServerConfig config;
    config.map = "data/maps/yard/map_baked.glb";
    config.stats_db_path = (root / "stats.sqlite").string();
    config.lookups.lan_probe_targets.clear();
    server::ManualClock clock;
    auto server = std::move(*server::GameServer::create(config, clock.fn()));
    const auto to = *proto::SocketAddress::parse(fmt::format("127.0.0.1:{}", server->port()));
    std::vector<Peer> peers(10);
    for (game::usize i = 0; i < peers.size(); ++i) {
      (void)peers[i].socket.send_to(
          CM(CM::Connect{fmt::format("P{}", i), i % 2 == 0 ? game::Team::Red : game::Team::Blue, fmt::format("{:032x}", 0xBE7C0000 + i),
                         std::string(game::build_id()), "", false}),
          to);
      while (!peers[i].accepted || !peers[i].has_map) {
        server->run_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        peers[i].drain();
      }
      (void)peers[i].socket.send_to(CM(CM::ClientReady{peers[i].sha}), to);
      server->run_iteration();
      (void)peers[i].socket.send_to(CM(CM::InputFrames{}), to);
      server->run_iteration();
    }
    std::vector<double> ticks;
    ticks.reserve(static_cast<game::usize>(state.max_iterations));
    game::u64 n = 0, shots = 0, allocations = 0;
    // One main-loop pass: the ten datagrams received, decoded and queued, then the tick; timed
    // when `timed`.
    const auto pass = [&](bool timed) {
      ++n;
      for (game::usize i = 0; i < peers.size(); ++i) {
        proto::InputFrame f;
        f.client_tick = game::Tick(n);
        const int phase = static_cast<int>((n / 192 + i) % 4);
        f.forward = phase < 2;
        f.left = phase == 1;
        f.backward = phase == 2;
        f.right = phase == 3;
        f.jump = n % 150 == i;
        f.yaw = 0.003f * static_cast<float>(n) + static_cast<float>(i);
        f.current_weapon = 1;
        // A shot each 64 ticks at the nearest enemy, each player on its own tick; the magazine
        // reloaded after twelve.
        const auto aim = peers[i].aim();
        if (n % 64 == i * 6 && aim) {
          f.yaw = std::atan2(aim->x, aim->z);
          f.pitch = -std::asin(aim->y);
          proto::ShotRequest r;
          r.weapon_id = 1;
          r.direction = *aim;
          r.shot_seed = static_cast<game::u32>(n);
          r.rewind_to_server_tick = game::SecondsF64(static_cast<double>(server->tick()) - 10.0);
          f.shot = r;
          ++shots;
        }
        (void)peers[i].socket.send_to(CM(CM::InputFrames{{f}, std::nullopt}), to);
        if (f.shot && ++peers[i].magazine_shots == 12) {
          peers[i].magazine_shots = 0;
          (void)peers[i].socket.send_to(CM(CM::StartReload{1, 0}), to);
        }
      }
      clock.advance(server::TICK_PERIOD);
      const auto made = varlen_bench::allocations();
      const auto t0 = std::chrono::steady_clock::now();
      server->run_iteration();
      const auto t1 = std::chrono::steady_clock::now();
      if (timed) {
        ticks.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        allocations += varlen_bench::allocations() - made;
      }
    };
    // A second of play first: the steady state is measured, not the first ticks' pose histories
    // and caches filling up.
    for (int i = 0; i < 192; ++i) {
      pass(false);
      for (Peer& p : peers) p.drain();
    }
    shots = 0;
    for (auto _ : state) {
      pass(true);
      state.PauseTiming();
      for (Peer& p : peers) p.drain();
      state.ResumeTiming();
    }
    // What the ticks did: players moving in the last snapshot, shots sent and hits heard.
    state.counters["moving_players"] = static_cast<double>(peers[0].moving);
    state.counters["shots"] = static_cast<double>(shots);
    state.counters["hits"] = static_cast<double>(peers[0].hits);
    state.counters["state_fingerprint"] = static_cast<double>(peers[0].fingerprint);
    state.counters["allocs_per_tick"] =
        ticks.empty() ? 0.0 : static_cast<double>(allocations) / static_cast<double>(ticks.size());
    std::ranges::sort(ticks);
    double sum = 0;
    for (double t : ticks) sum += t;
    state.counters["mean_us"] = ticks.empty() ? 0.0 : sum / static_cast<double>(ticks.size());
    state.counters["p99_us"] = ticks.empty() ? 0.0 : ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
  }
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, info);
  fs::current_path(previous);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ServerTickTenPlayers)->Unit(benchmark::kMicrosecond)->Iterations(4000);

}  // namespace server_tick_bench
