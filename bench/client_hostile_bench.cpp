// A joined client's step under a hostile server, beside a normal step: the datagrams of one 60 Hz
// frame (three snapshots at 192 Hz, plus what the attack adds) from the socket through decode,
// envelope rule, check and handlers, then the frame's pose pass. Goal: the worst attack step at
// most twice the normal one. Each case also counts the warning lines the step wrote.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>

#include "bench_joined.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace client_hostile_bench {

using namespace varlen;
using torvu::f32;
using torvu::u16;
using torvu::u32;
using torvu::u64;
using torvu::u8;
namespace proto = game::protocol;
namespace SM = proto::server_messages;
using game::WeaponType;

// Counts the warnings instead of printing them.
struct CountedLog final : game::log::Sink {
  std::atomic<u64> warnings{0};
  game::log::Sink* previous = nullptr;
  CountedLog() {
    game::log::set_filter(*game::log::Filter::parse("warn"));
    previous = game::log::set_sink(this);
  }
  ~CountedLog() override {
    game::log::set_sink(previous);
    game::log::set_filter(game::log::Filter{});
  }
  void line(game::log::Level level, std::string_view, std::string_view) override {
    if (level == game::log::Level::Warn) ++warnings;
  }
};

proto::NetworkPlayer player(u32 id, u64 tick) {
  proto::NetworkPlayer p;
  p.id = game::PlayerId(id);
  p.name = "Player" + std::to_string(id);
  p.team = id % 2 == 0 ? game::Team::Red : game::Team::Blue;
  p.position = {static_cast<float>(id % 100), 0.0f, static_cast<float>(tick % 100) * 0.03f};
  p.velocity = {0.0f, 0.0f, 5.0f};
  p.health = 100.0f;
  p.is_alive = true;
  p.acked_client_tick = game::Tick(tick);
  return p;
}

// A match's snapshot: 10 players, 4 grenades, 6 dropped weapons.
SM::GameState snapshot(u64 tick, u32 players = 10, u32 extras = 4) {
  SM::GameState s;
  s.tick = game::Tick(tick);
  for (u32 id = 1; id <= players; ++id) s.players.push_back(player(id, tick));
  for (u32 g = 0; g < extras; ++g) {
    proto::NetworkGrenade grenade;
    grenade.id = 100 + g;
    grenade.grenade_type = static_cast<u8>(7 + g % 4);
    grenade.position = {1.0f, 2.0f, static_cast<float>(g % 50)};
    s.grenades.push_back(grenade);
    s.dropped_weapons.push_back(proto::NetworkDroppedWeapon{.id = g, .weapon_type = 5});
  }
  return s;
}

std::vector<u8> datagram(const proto::ServerMessage& m) {
  return proto::NetworkSocket::serialize_message(m).value();
}

struct Joined : bench_support::JoinedClient {
  u64 tick = 1000;

  // One frame: what the client received, handled, and the remote players posed.
  void step() {
    auto context = headless.context();
    game.receive_and_process_server_messages(context);
    game.advance_remote_interpolation(client::NetClock::now(), /*frame_update=*/true);
  }
};

// What an attack adds to a frame's three snapshots; built once, sent every frame.
using Attack = std::function<std::vector<std::vector<u8>>(Joined&)>;

void run(benchmark::State& state, const Attack& attack) {
  CountedLog log;
  Joined j;
  j.send(datagram(snapshot(j.tick)));
  j.step();
  const std::vector<std::vector<u8>> extra = attack ? attack(j) : std::vector<std::vector<u8>>{};
  const u64 before = log.warnings;
  u64 steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::vector<u8>& bytes : extra) j.send(bytes);
    for (int i = 0; i < 3; ++i) j.send(datagram(snapshot(j.tick += 1)));
    state.ResumeTiming();
    j.step();
    ++steps;
  }
  state.counters["warnings_per_step"] =
      static_cast<double>(log.warnings - before) / static_cast<double>(steps);
  state.counters["remote_players"] = static_cast<double>(j.game.remote.remote_players.size());
  benchmark::DoNotOptimize(j.game.interp.latest_server_tick);
}

void BM_StepNormal(benchmark::State& state) { run(state, nullptr); }

void BM_StepCrowdOf2000(benchmark::State& state) {
  run(state,
      [](Joined& j) { return std::vector<std::vector<u8>>{datagram(snapshot(j.tick + 2, 2000, 2000))}; });
}

void BM_StepMapVoteOf10000(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{
        datagram(SM::MapVoteStart{std::vector<std::string>(10'000, "yard"), 30})};
  });
}

void BM_StepChatOf64KiB(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{
        datagram(SM::Chat{game::PlayerId(4), std::string(65'536, 'n'), std::string(65'536, 'x'), false})};
  });
}

void BM_StepLastTick(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{datagram(snapshot(std::numeric_limits<u64>::max()))};
  });
}

void BM_StepBadEntry(benchmark::State& state) {
  run(state, [](Joined& j) {
    SM::GameState s = snapshot(j.tick + 1);
    s.players[3].health = std::numeric_limits<f32>::quiet_NaN();
    return std::vector<std::vector<u8>>{datagram(s), datagram(s), datagram(s)};
  });
}

void BM_StepUnknownIds(benchmark::State& state) {
  run(state, [](Joined&) {
    std::vector<std::vector<u8>> out;
    for (u32 i = 0; i < 3; ++i) {
      out.push_back(datagram(SM::GlassBreak{65535, {0, 0}, {0, 0, 0}, 1}));
      out.push_back(datagram(
          SM::CookGrenadeDropped{game::PlayerId(4), static_cast<u8>(WeaponType::HE), 77, {1, 0, 1}, 2.0f}));
    }
    return out;
  });
}

void BM_StepStuffedInventory(benchmark::State& state) {
  run(state, [](Joined& j) {
    game::WeaponInventory stuffed;
    stuffed.utility.assign(10'000, game::Weapon::full(WeaponType::Flashbang));
    return std::vector<std::vector<u8>>{
        datagram(SM::InventoryUpdate{game::PlayerId(1), game::Tick(j.tick + 1), stuffed, {}})};
  });
}

#define HOSTILE_STEP(name) \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly()
HOSTILE_STEP(BM_StepNormal);
HOSTILE_STEP(BM_StepCrowdOf2000);
HOSTILE_STEP(BM_StepMapVoteOf10000);
HOSTILE_STEP(BM_StepChatOf64KiB);
HOSTILE_STEP(BM_StepLastTick);
HOSTILE_STEP(BM_StepBadEntry);
HOSTILE_STEP(BM_StepUnknownIds);
HOSTILE_STEP(BM_StepStuffedInventory);
#undef HOSTILE_STEP

}  // namespace client_hostile_bench
