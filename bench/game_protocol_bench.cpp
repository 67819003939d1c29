// The protocol's busiest datagrams: the per-tick GameState snapshot of a 10-player match and the
// full BaselineSnapshot a joining client gets, encoded and LZ4-framed, then decompressed and
// decoded. Counters give the encoded and the wire sizes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "protocol_fixtures.hpp"

namespace game_protocol_bench {

using namespace varlen::game;
using namespace varlen::game::protocol;

// Builds the message from constants and loop indices alone, so both baseline benchmarks work on
// the same content; whatever is not assigned here keeps its default.
ServerMessage baseline() {
  BaselineSnapshot b;
  b.tick = Tick(123'456);
  b.match_state.round_state = RoundState::Playing;
  b.match_state.round_attacker_team = Team::Red;
  b.match_state.team_size = 5;
  for (u32 i = 0; i < 10; ++i) {
    b.players.push_back(bench_fixtures::snapshot_player(i));
    // Ids start at 1 while i starts at 0: i = 0 gives player 1 with 800, i = 9 gives player 10
    // with 3950.
    b.peer_money.emplace_back(PlayerId(i + 1), 800 + 350 * i);
    b.peer_client_ids.emplace_back(PlayerId(i + 1), "client-" + std::to_string(1000 + i));
  }
  b.grenades = {NetworkGrenade{1, 8, {1, 1.5f, 2}, glm::quat(1, 0, 0, 0), {3, 2, 9}, 0}};
  b.bomb_carrier = PlayerId(3);
  b.bomb_carrier_team = Team::Red;
  b.inventory.pistol = Weapon::full(WeaponType::Pistol);
  b.inventory.primary = Weapon::full(WeaponType::Rifle);
  b.inventory.utility = {Weapon::full(WeaponType::Smoke), Weapon::full(WeaponType::Flashbang)};
  b.money = 1200;
  for (u16 i = 0; i < 24; ++i) b.glass_panes.push_back({i, true});
  FireZoneBaseline fire{PlayerId(4), {}, 2.5f};
  // Tiles lie in a row along x at half-unit steps, from 0 to 9.
  for (int i = 0; i < 19; ++i) fire.tiles.push_back({static_cast<f32>(i) * 0.5f, 0.0f, 3.0f});
  b.fire_zones = {fire};
  // The second field cycles through 1 to 6, so the last two of the eight entries get 1 and 2
  // again.
  for (u32 i = 0; i < 8; ++i)
    b.dropped_weapons.push_back(NetworkDroppedWeapon{
        i, static_cast<u8>(1 + i % 6), {static_cast<f32>(i), 0, 2}, glm::quat(1, 0, 0, 0), 10, 30, 0});
  b.cvars = {{"movement_air_accel", 18.0f}, {"movement_jump_force", 5.67f}, {"grenade_throw_speed", 15.0f}};
  // Together with the three named entries above this makes 29, each carrying its name as a string.
  for (int i = 0; i < 26; ++i) b.cvars.emplace_back("tunable_" + std::to_string(i), 1.0f);
  return b;
}

// Times serialize_message alone: the separate encode before the loop only supplies the unframed
// size for the counters.
void encode_and_frame(benchmark::State& state, const ServerMessage& message) {
  const usize encoded = encode_server_message(message)->size();
  usize wire = 0;
  for (auto _ : state) {
    auto datagram = NetworkSocket::serialize_message(message);
    wire = datagram->size();
    benchmark::DoNotOptimize(datagram->data());
  }
  // Throughput counts encoded bytes, not wire bytes, in both directions, so the rates stay
  // comparable however well the message compresses.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded));
  state.counters["encoded_bytes"] = static_cast<double>(encoded);
  state.counters["wire_bytes"] = static_cast<double>(wire);
}

// The datagram is made once, before the loop, so each iteration decompresses and decodes the same
// bytes and no encoding is timed.
void unframe_and_decode(benchmark::State& state, const ServerMessage& message) {
  const std::vector<u8> datagram = *NetworkSocket::serialize_message(message);
  const usize encoded = encode_server_message(message)->size();
  for (auto _ : state) {
    auto bytes = NetworkSocket::decompress_wire_bytes(datagram);
    auto decoded = decode_server_message(*bytes);
    // Handing the decoded alternative's index to the benchmark library keeps the compiler from
    // dropping the decode as unused work.
    benchmark::DoNotOptimize(decoded->value.index());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded));
  state.counters["wire_bytes"] = static_cast<double>(datagram.size());
}

void BM_GameStateEncodeFrame(benchmark::State& state) {
  // The message is built as an argument, before the timed loop starts, and the temporary lives
  // until the call returns.
  encode_and_frame(state, bench_fixtures::ten_player_game_state());
}
void BM_GameStateUnframeDecode(benchmark::State& state) {
  unframe_and_decode(state, bench_fixtures::ten_player_game_state());
}
void BM_BaselineEncodeFrame(benchmark::State& state) { encode_and_frame(state, baseline()); }
void BM_BaselineUnframeDecode(benchmark::State& state) { unframe_and_decode(state, baseline()); }
BENCHMARK(BM_GameStateEncodeFrame);
BENCHMARK(BM_GameStateUnframeDecode);
BENCHMARK(BM_BaselineEncodeFrame);
BENCHMARK(BM_BaselineUnframeDecode);

}  // namespace game_protocol_bench
