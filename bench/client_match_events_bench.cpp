// The match-event handlers of the joined client: a recorded round of event traffic (hits,
// deaths, money, inventories, bomb records) dispatched message by message (goal: at most 2 µs per
// message on average); a death with its kill-feed line of three assisters (at most 3 µs); a voice
// frame into a speaker's existing stream (at most 1 µs), and the first frame of a new speaker,
// which makes its Opus decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "client/app/game_struct.hpp"
#include "game/log.hpp"
#include "game/protocol/server_message.hpp"

namespace client_match_events_bench {

using namespace varlen;
using torvu::u32;
using torvu::u64;
using torvu::u8;
namespace proto = game::protocol;
namespace SM = proto::server_messages;
using game::PlayerId;

// Lets only errors through while it lives, so that log lines written by the handlers stay out of
// the timings. The destructor sets a default filter; it does not bring back the one that was
// active before.
struct QuietLog {
  QuietLog() { game::log::set_filter(*game::log::Filter::parse("error")); }
  ~QuietLog() { game::log::set_filter(game::log::Filter{}); }
};

constexpr u32 kPlayers = 10;

// Player 1 is the local player and gets no entry among the remote ones. Even ids join Red with
// them, odd ids are Blue.
void seat_players(client::Game& g) {
  g.connection.my_player_id = PlayerId(1);
  g.config.player_name = "Player1";
  g.roster.local_team = game::Team::Red;
  for (u32 id = 2; id <= kPlayers; ++id) {
    proto::NetworkPlayer p;
    p.id = PlayerId(id);
    p.name = "Player" + std::to_string(id);
    p.team = id % 2 == 0 ? game::Team::Red : game::Team::Blue;
    p.position = {static_cast<float>(id), 0.0f, 3.0f};
    p.health = 100.0f;
    p.is_alive = true;
    g.remote.remote_players[p.id] = p;
  }
}

// One round's events, as a server of five against five sends them.
std::vector<proto::ServerMessage> recorded_round(u64 base_tick) {
  std::vector<proto::ServerMessage> round;
  u64 tick = base_tick;
  for (u32 i = 0; i < 60; ++i) {
    const u32 victim = 1 + i % kPlayers;
    // The offset of 3 modulo 10 keeps attacker and victim apart: i = 0 has player 4 hit player 1,
    // i = 7 has player 1 hit player 8.
    const u32 attacker = 1 + (i + 3) % kPlayers;
    // The third number runs from 73 down to 24 and starts again at i = 50, so it stays above zero.
    round.emplace_back(SM::PlayerDamaged{PlayerId(victim), PlayerId(attacker), 27.0f,
                                         73.0f - static_cast<float>(i % 50), false,
                                         i % 7 == 0 ? proto::Hitbox::Head : proto::Hitbox::Chest});
    if (i % 2 == 0) {
      proto::BombState bomb;
      bomb.position = {1.0f, 0.0f, 2.0f};
      bomb.plant_progress = static_cast<float>(i) / 60.0f;
      // Only even i get here, so the planter is set from i = 22 on.
      if (i > 20) bomb.planter_id = PlayerId(3);
      round.emplace_back(SM::BombStateUpdate{game::Tick(++tick), bomb});
    }
  }
  // Starts at 2, so the local player never dies. Killer and assister are the next two ids,
  // wrapping after 10: victim 9 has killer 10 and assister 1.
  for (u32 victim = 2; victim <= kPlayers; ++victim) {
    SM::PlayerDied died;
    died.victim_id = PlayerId(victim);
    died.killer_id = PlayerId(1 + victim % kPlayers);
    died.tick = game::Tick(++tick);
    died.kill_type = {proto::KillType::Weapon{5, victim % 3 == 0}};
    died.assisters = {{PlayerId(1 + (victim + 1) % kPlayers), 0.3f}};
    round.emplace_back(std::move(died));
  }
  for (u32 id = 1; id <= kPlayers; ++id) {
    round.emplace_back(SM::MoneyUpdate{PlayerId(id), 3400, 3250, proto::MoneyReason::RoundWin});
    // Follows on from the update before it: 3400 - 2700 = 700.
    round.emplace_back(SM::MoneyUpdate{PlayerId(id), 700, -2700, proto::MoneyReason::Admin});
    SM::InventoryUpdate inv;
    inv.player_id = PlayerId(id);
    inv.tick = game::Tick(++tick);
    inv.inventory.pistol = game::Weapon::full(game::WeaponType::Pistol);
    inv.inventory.primary = game::Weapon::full(game::WeaponType::Rifle);
    inv.inventory.utility = {game::Weapon::full(game::WeaponType::Smoke),
                             game::Weapon::full(game::WeaponType::HE)};
    // Copied, not moved, because the same inventory goes out again at once with the same tick, as
    // a repeat.
    round.emplace_back(inv);
    round.emplace_back(inv);
  }
  SM::RoundStart start;
  start.tick = game::Tick(++tick);
  start.round_number = 2;
  start.spawns = {{PlayerId(1), {0.0f, 0.0f, 0.0f}, 0.0f}};
  round.emplace_back(std::move(start));
  return round;
}

void BM_RecordedRoundDispatch(benchmark::State& state) {
  QuietLog quiet;
  client::Game g;
  seat_players(g);
  g.game_state = client::GameState::Playing;
  u64 base = 1;
  std::vector<proto::ServerMessage> round = recorded_round(base);
  u64 messages = 0;
  for (auto _ : state) {
    for (const proto::ServerMessage& m : round) g.dispatch_server_message(m);
    messages += round.size();
    state.PauseTiming();
    // The next round: everyone alive again, ticks moving on.
    for (auto& [id, p] : g.remote.remote_players) p.is_alive = true;
    // Nothing in this loop consumes the queued ragdolls, so they would pile up from round to
    // round.
    g.remote_events.pending_ragdolls.clear();
    // Keeps ticks rising across rounds: the first ends at tick 51, the next has base 151 and
    // starts at 152.
    base += round.size() + 10;
    round = recorded_round(base);
    state.ResumeTiming();
  }
  // Rate and invert together give seconds per message: 140 000 messages in 0.14 s show as 1 µs.
  state.counters["per_message"] = benchmark::Counter(
      static_cast<double>(messages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordedRoundDispatch)->Unit(benchmark::kMicrosecond);

void BM_DeathWithThreeAssisters(benchmark::State& state) {
  QuietLog quiet;
  client::Game g;
  seat_players(g);
  SM::PlayerDied died;
  died.victim_id = PlayerId(6);
  died.killer_id = PlayerId(3);
  died.kill_type = {proto::KillType::Weapon{5, true}};
  died.assisters = {{PlayerId(5), 0.2f}, {PlayerId(7), 0.5f}, {PlayerId(9), 0.3f}};
  u64 tick = 1;
  // Held across all dispatches, so player 6's entry must stay in the map.
  proto::NetworkPlayer& victim = g.remote.remote_players.at(PlayerId(6));
  for (auto _ : state) {
    // Revived each time, so that every dispatch is the death of a living player.
    victim.is_alive = true;
    died.tick = game::Tick(++tick);
    g.dispatch_server_message(died);
    // Done inside the timing: it runs rarely, while pausing the timer on each pass would weigh on
    // so short a measurement.
    if (g.remote_events.pending_ragdolls.size() > 256) g.remote_events.pending_ragdolls.clear();
  }
  benchmark::DoNotOptimize(g.notices.kill_feed_entries.front().text.data());
}
BENCHMARK(BM_DeathWithThreeAssisters);

std::vector<u8> packet() { return std::vector<u8>(60, 0x5A); }

void BM_VoiceFrameIntoStream(benchmark::State& state) {
  QuietLog quiet;
  client::Game g;
  seat_players(g);
  const std::vector<u8> data = packet();
  u32 seq = 0;
  // Sent before the loop so that making the stream is not timed, and so that the lookup below
  // finds the speaker.
  g.dispatch_server_message(SM::VoiceFrame{PlayerId(4), {}, seq++, data});
  client::VoiceStream& stream = g.voice_streams.voice_decoder.speakers.at(PlayerId(4));
  for (auto _ : state) {
    g.dispatch_server_message(SM::VoiceFrame{PlayerId(4), {}, seq++, data});
    // The playback pump takes the oldest out, as it does every 20 ms.
    if (stream.reorder.size() > 25) {
      // pop_heap moves the top entry to the back, where pop_back removes it. It needs the ordering
      // the heap was built with.
      std::ranges::pop_heap(stream.reorder, client::VoiceStream::later);
      stream.reorder.pop_back();
    }
  }
}
BENCHMARK(BM_VoiceFrameIntoStream);

void BM_VoiceFrameOfANewSpeaker(benchmark::State& state) {
  QuietLog quiet;
  client::Game g;
  seat_players(g);
  const std::vector<u8> data = packet();
  for (auto _ : state) {
    g.dispatch_server_message(SM::VoiceFrame{PlayerId(4), {}, 1, data});
    state.PauseTiming();
    // Forgetting the speaker makes the next frame a first one again, even with the same sequence
    // number.
    g.voice_streams.voice_decoder.speakers.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_VoiceFrameOfANewSpeaker)->Unit(benchmark::kMicrosecond);

}  // namespace client_match_events_bench
