// The client's tick on the yard: an interactive tick with its datagram encoded and sent over
// loopback (goal: at most 1.3× a player tick, no allocation but the copy of the contact normals;
// BM_LoopbackSend is the send alone, on an unaimed and on a connected socket),
// a correction that replays 40 predicted ticks (goal: at most 1.1×
// 40 player ticks), one datagram of 16 input frames encoded, compressed and framed (goal: at most
// 5 µs, the wire at most half the encoded bytes), and a frame update with no tick due, 10 remote
// players posed and the performance overlay written (goal: at most 150 µs). BM_PlayerTickThenSend
// and BM_InputDatagramHandOff take the interactive tick apart: the player tick with a send after it,
// and the tick thread's cost of one send a tick apart against handing it to a sender thread.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "alloc_counter.hpp"
#include "bench_headless.hpp"
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/net/network_client.hpp"
#include "client/ui/ui_host.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/simulate.hpp"
#include "game/tuning.hpp"
#include "yard_scene.hpp"

namespace client_tick_bench {

using namespace varlen;
namespace proto = game::protocol;

// 41 ticks of running on the yard as the tick records them; the server's answer for the first
// is 1 m off, so all 40 after it are run again.
void BM_ReconcileReplay40(benchmark::State& state) {
  game::reset_tunables_to_defaults();
  const torvu::Graph& graph = yard_bench::yard().scene.graph;
  client::Game g;
  game::PlayerState s;
  s.position = game::WorldPos(0.0f, 0.0f, -25.0f);
  game::VecDeque<client::PredictedTick> history;
  for (game::u64 t = 1; t <= 41; ++t) {
    game::PlayerInput in;
    in.forward = true;
    in.mouse_delta = {0.004f, 0.0f};
    game::execute_player_simulation_tick(s, in, graph, false, std::nullopt, 1.0f, 0.924f);
    history.push_back(client::PredictedTick{game::Tick(t), s, in, 1.0f, false, 0.924f});
  }
  const game::PlayerState end = s;
  for (auto _ : state) {
    state.PauseTiming();
    g.player.state = end;
    g.prediction.predicted_states = history;
    g.prediction.local_render_error = glm::vec3(0.0f);
    const client::PredictedTick& first = history.front();
    g.correction.pending_reconcile = client::PendingReconcile{
        first.client_tick, first.state_after.position.vec() + glm::vec3(0.0f, 0.0f, 1.0f),
        first.state_after.velocity.vec()};
    state.ResumeTiming();
    client::reconcile_prediction(g.prediction, g.correction, g.player.state, &graph,
                                 [&g](game::u32& held) {
                                   return client::join::pass_server_warning(g, client::ServerWarning::ReconcileState, held);
                                 });
    benchmark::DoNotOptimize(g.player.state);
  }
}
BENCHMARK(BM_ReconcileReplay40);

// The held keys and mouse of BM_PlayerTick, through the whole tick: input, simulation, weapons,
// the prediction record, the input frame and, when `networked`, its datagram to a socket on
// loopback.
void run_interactive_ticks(benchmark::State& state, bool networked) {
  game::reset_tunables_to_defaults();
  yard_bench::Yard& y = yard_bench::yard();
  bench_support::Headless e;
  torvu::Scene scene = torvu::Scene::make_new();
  if (!game::load_map_into(scene, *y.manager, "data/maps/yard/map.glb")) {
    state.SkipWithError("the yard did not load");
    return;
  }
  scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  client::Game g;
  g.scene = e.engine.scenes.add(std::move(scene));
  auto server = proto::NetworkSocket::bind("127.0.0.1:0");
  if (networked) {
    const std::string address = fmt::format("127.0.0.1:{}", server->local_address().port());
    auto network = client::NetworkClient::connect(address, "Bench", game::Team::Red,
                                                  "0123456789abcdef0123456789abcdef", "", false);
    if (!network) {
      state.SkipWithError("no loopback client");
      return;
    }
    g.network = std::make_shared<client::NetworkClient>(std::move(*network));
  }
  g.game_state = client::GameState::Playing;
  g.settings = client::GameSettings::make_default();
  g.player.state.position = game::WorldPos(0.0f, 0.0f, -25.0f);
  // The player tick's runner carries a pistol and a rifle (speed 0.924): the same path round the
  // yard, so the two figures compare the same movement.
  g.player.weapons.pistol = game::Weapon::full(game::WeaponType::Pistol);
  g.player.weapons.primary = game::Weapon::full(game::WeaponType::Rifle);
  g.prediction.last_physics_time = std::chrono::steady_clock::now();
  auto context = e.context();
  game::u32 tick = 0;
  const auto hold = [&] {
    g.controls.input.forward = true;
    g.controls.input.left = (tick / 300) % 2 == 1;
    g.controls.input.jump = tick % 200 < 3;
    g.controls.input.mouse_delta = {0.004f / (g.settings.mouse_sensitivity * 0.00038397245f), 0.0f};
    ++tick;
  };
  // The rings and the batch buffer reach their size first.
  for (int i = 0; i < 600; ++i) hold(), g.run_single_physics_tick(context);
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      hold();
      g.run_single_physics_tick(context);
    }
  }
  state.counters["contact_normals"] = static_cast<double>(g.player.state.wall_contact_normals.size());
  state.counters["speed_mult"] = g.player.weapons.weight_speed_multiplier();
}

void BM_InteractiveTick(benchmark::State& state) { run_interactive_ticks(state, true); }
BENCHMARK(BM_InteractiveTick);

// The same tick with no connection (no datagram is made or sent): the client's own share.
void BM_InteractiveTickOffline(benchmark::State& state) { run_interactive_ticks(state, false); }
BENCHMARK(BM_InteractiveTickOffline);

// One input datagram's size (244 bytes) sent over loopback. Arg 0: `sendto` naming the server
// on an unaimed socket; 1: `send` on a socket connected to it. Arg 1: 0 the server never reads
// (its buffer fills and the kernel drops what arrives, as in BM_InteractiveTick), 1 it drains
// everything every 32 sends, outside the timing.
void BM_LoopbackSend(benchmark::State& state) {
  const bool aimed = state.range(0) == 1;
  const bool drained = state.range(1) == 1;
  auto server = proto::NetworkSocket::bind("127.0.0.1:0");
  auto client = proto::NetworkSocket::bind("127.0.0.1:0");
  if (!server || !client) {
    state.SkipWithError("no loopback socket");
    return;
  }
  const proto::SocketAddress to = server->local_address();
  if (aimed && !client->aim_at(to)) {
    state.SkipWithError("could not connect the socket");
    return;
  }
  const std::vector<game::u8> datagram(244, 0x5a);
  std::vector<proto::Datagram> received;
  long sent = 0;
  for (auto _ : state) {
    const auto result = aimed ? client->send_bytes(datagram) : client->send_bytes_to(datagram, to);
    benchmark::DoNotOptimize(result);
    if (drained && ++sent % 32 == 0) {
      state.PauseTiming();
      received.clear();
      (void)server->recv_many(received, 64);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_LoopbackSend)->ArgNames({"aimed", "drained"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// A server socket and a client socket aimed at it, both on loopback; nothing when either fails.
std::optional<std::pair<proto::NetworkSocket, proto::NetworkSocket>> aimed_loopback_pair() {
  auto server = proto::NetworkSocket::bind("127.0.0.1:0");
  auto client = proto::NetworkSocket::bind("127.0.0.1:0");
  if (!server || !client || !client->aim_at(server->local_address())) return std::nullopt;
  return std::pair{std::move(*server), std::move(*client)};
}

// BM_PlayerTick's movement followed by one input datagram's send on a connected loopback socket:
// the two costs the interactive tick adds to, without the client's tick around them. Arg 0: no
// send (the player tick alone, in this binary), 1: the send after each tick.
void BM_PlayerTickThenSend(benchmark::State& state) {
  const bool send = state.range(0) == 1;
  game::reset_tunables_to_defaults();
  const torvu::Graph& graph = yard_bench::yard().scene.graph;
  auto sockets = aimed_loopback_pair();
  if (!sockets) {
    state.SkipWithError("no loopback socket");
    return;
  }
  auto& [server, client] = *sockets;
  const std::vector<game::u8> datagram(244, 0x5a);
  game::PlayerState s;
  s.position = game::WorldPos(0.0f, 0.0f, -25.0f);
  game::u32 tick = 0;
  for (auto _ : state) {
    game::PlayerInput in;
    in.forward = true;
    in.left = (tick / 300) % 2 == 1;
    in.jump = tick % 200 < 3;
    in.mouse_delta = {0.004f, 0.0f};
    game::execute_player_simulation_tick(s, in, graph, false, std::nullopt, 1.0f, 0.924f);
    ++tick;
    if (send) benchmark::DoNotOptimize(client.send_bytes(datagram));
  }
}
BENCHMARK(BM_PlayerTickThenSend)->ArgName("send")->Arg(0)->Arg(1);

// A sender thread as the tick would use one, for measuring only: the tick copies the datagram
// into a single-producer single-consumer ring of reused slots and wakes the thread (a futex) only
// when it has gone to sleep on an empty ring; the thread sends every datagram it finds, in order,
// and stamps when each send returned.
class HandOffSender {
 public:
  static constexpr std::size_t kSlots = 16;

  // `latencies` receives hand-off to the send's return of each datagram, in the order sent, up to
  // its capacity; it is complete once the sender is destroyed.
  HandOffSender(const proto::NetworkSocket& socket, std::vector<std::chrono::nanoseconds>& latencies)
      : socket_(socket), latencies_(latencies) {
    for (auto& slot : slots_) slot.bytes.reserve(1500);
    thread_ = std::thread([this] { run(); });
  }
  ~HandOffSender() {
    stop_.store(true);
    wake();
    thread_.join();
  }

  // The tick's side; false when the ring is full (the datagram is not handed off).
  bool hand_off(std::span<const game::u8> datagram, std::chrono::steady_clock::time_point at) {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kSlots) return false;
    Slot& slot = slots_[head % kSlots];
    slot.bytes.assign(datagram.begin(), datagram.end());
    slot.handed_off = at;
    // Published before the sleeping flag is read, and the thread sets its flag before it looks at
    // the ring again: one of the two sees the other.
    head_.store(head + 1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst) != 0) wake();
    return true;
  }

  std::uint64_t wakes() const { return wakes_; }

 private:
  struct Slot {
    std::vector<game::u8> bytes;
    std::chrono::steady_clock::time_point handed_off;
  };

  void futex(int op, std::uint32_t value) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&sleeping_), op, value, nullptr, nullptr, 0);
  }
  void wake() {
    sleeping_.store(0, std::memory_order_seq_cst);
    ++wakes_;
    futex(FUTEX_WAKE_PRIVATE, 1);
  }

  void run() {
    for (;;) {
      const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
      if (head_.load(std::memory_order_acquire) != tail) {
        Slot& slot = slots_[tail % kSlots];
        (void)socket_.send_bytes(slot.bytes);
        if (latencies_.size() < latencies_.capacity())
          latencies_.push_back(std::chrono::steady_clock::now() - slot.handed_off);
        tail_.store(tail + 1, std::memory_order_release);
        continue;
      }
      if (stop_.load()) return;
      sleeping_.store(1, std::memory_order_seq_cst);
      // Returns at once when the tick cleared the flag in between.
      if (head_.load(std::memory_order_seq_cst) == tail && !stop_.load()) futex(FUTEX_WAIT_PRIVATE, 1);
      sleeping_.store(0, std::memory_order_relaxed);
    }
  }

  const proto::NetworkSocket& socket_;
  std::array<Slot, kSlots> slots_;
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
  alignas(64) std::atomic<std::uint32_t> sleeping_{0};
  std::atomic<bool> stop_{false};
  std::uint64_t wakes_ = 0;
  std::vector<std::chrono::nanoseconds>& latencies_;
  std::thread thread_;
};

// The tick thread's cost of getting one input datagram (244 bytes) out, a tick (5.2 ms of other
// work, a busy wait here) after the last one, as in a match. Arg 0: the tick sends it itself on
// the connected socket; 1: it hands it to a sender thread (above), which is asleep by then. Only
// the send or the hand-off is timed; `tick_p50_us`/`tick_p99_us` are its median and 99th
// percentile. Arg 1 adds `wakes` per hand-off and the time from hand-off to the send's return
// (`sent_p50_us`, `sent_p99_us`).
void BM_InputDatagramHandOff(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bool threaded = state.range(0) == 1;
  auto sockets = aimed_loopback_pair();
  if (!sockets) {
    state.SkipWithError("no loopback socket");
    return;
  }
  auto& [server, client] = *sockets;
  const std::vector<game::u8> datagram(244, 0x5a);
  std::vector<proto::Datagram> received;
  std::vector<std::chrono::nanoseconds> costs, latencies;
  costs.reserve(static_cast<std::size_t>(state.max_iterations));
  latencies.reserve(static_cast<std::size_t>(state.max_iterations));
  std::optional<HandOffSender> sender;
  if (threaded) sender.emplace(client, latencies);
  for (auto _ : state) {
    // The rest of the tick's frame; the server reads what came meanwhile.
    received.clear();
    (void)server.recv_many(received, 64);
    const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(5'208'333);
    while (Clock::now() < until) {
    }
    const Clock::time_point start = Clock::now();
    if (sender)
      benchmark::DoNotOptimize(sender->hand_off(datagram, start));
    else
      benchmark::DoNotOptimize(client.send_bytes(datagram));
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (costs.size() < costs.capacity()) costs.push_back(took);
  }
  const auto micros = [](std::vector<std::chrono::nanoseconds>& of, double q) {
    std::ranges::sort(of);
    const auto at = static_cast<std::size_t>(q * static_cast<double>(of.size() - 1));
    return std::chrono::duration<double, std::micro>(of[at]).count();
  };
  state.counters["tick_p50_us"] = micros(costs, 0.5);
  state.counters["tick_p99_us"] = micros(costs, 0.99);
  if (!sender) return;
  const double handed = static_cast<double>(state.iterations());
  const double wakes = static_cast<double>(sender->wakes());
  sender.reset();
  state.counters["wakes"] = wakes / handed;
  if (latencies.empty()) return;
  state.counters["sent_p50_us"] = micros(latencies, 0.5);
  state.counters["sent_p99_us"] = micros(latencies, 0.99);
}
BENCHMARK(BM_InputDatagramHandOff)->ArgName("thread")->Arg(0)->Arg(1)->UseManualTime()->Iterations(400);

void BM_InputFramesDatagram(benchmark::State& state) {
  proto::ClientMessage::InputFrames batch;
  for (game::u64 t = 1; t <= 16; ++t) {
    proto::InputFrame f;
    f.client_tick = game::Tick(1000 + t);
    f.forward = true;
    f.left = t % 5 == 0;
    f.yaw = 0.5f + 0.004f * static_cast<game::f32>(t);
    f.pitch = -0.1f;
    f.current_weapon = 5;
    if (t == 9) f.shot = proto::ShotRequest{.weapon_id = 5, .direction = {0.0f, 0.0f, 1.0f}, .shot_seed = 77};
    batch.frames.push_back(f);
  }
  const proto::ClientMessage message{batch};
  const auto raw = proto::encode_client_message(message);
  std::size_t wire = 0;
  for (auto _ : state) {
    auto datagram = proto::NetworkSocket::serialize_message(message);
    wire = datagram->size();
    benchmark::DoNotOptimize(datagram);
  }
  state.counters["raw_bytes"] = static_cast<double>(raw->size());
  state.counters["wire_bytes"] = static_cast<double>(wire);
}
BENCHMARK(BM_InputFramesDatagram);

void BM_GameUpdateWithoutTick(benchmark::State& state) {
  bench_support::Headless e;
  e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(glm::vec2(1280, 720)));
  client::Game g;
  const client::Instant now = std::chrono::steady_clock::now();
  g.run_services.monotonic_clock = [now] { return now; };
  g.game_state = client::GameState::Playing;
  g.prediction.last_physics_time = now;
  auto context = e.context();
  g.create_hud(context);
  g.debug_overlay.active_overlay = client::DebugOverlay::Perf;
  g.frame_stats.frame_times.assign(500, 1.0f / 144.0f);
  for (game::u32 id = 2; id <= 11; ++id) {
    proto::NetworkPlayer p;
    p.id = game::PlayerId(id);
    p.name = "Bot" + std::to_string(id);
    g.remote.remote_players.emplace(p.id, p);
    for (game::u64 tick = 1; tick <= 8; ++tick)
      g.push_remote_snapshot(
          p.id, client::PlayerSnapshot{.position = glm::vec3(static_cast<game::f32>(id), 0.0f,
                                                             0.1f * static_cast<game::f32>(tick)),
                                       .server_tick = tick});
  }
  g.interp.last_snapshot_recv = std::pair{now, game::u64(8)};
  for (auto _ : state) {
    g.game_update(context);
    benchmark::DoNotOptimize(g.frame_stats.frame_count);
  }
}
BENCHMARK(BM_GameUpdateWithoutTick);

}  // namespace client_tick_bench
