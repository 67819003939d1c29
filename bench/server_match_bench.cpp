// The match logic's share of a server tick: ten players in a live round with a burning molotov,
// grenades in flight, weapons on the ground, a planted bomb, an open chat vote and the aim
// sampling with every enemy pair in view. Goal: the whole
// tick within the server core's budget (99th percentile under 0.5 ms), so this share must stay a
// small part of it.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "../server/tests/match/fake_services.hpp"
#include "server/match/match.hpp"

// A named namespace: bench files share unity units, and the using-directive must not leak.
namespace server_match_bench {

using namespace varlen::server::match;
using varlen::game::WeaponType;

struct LiveRound {
  LiveRound() : match(fake, MatchSettings{}) {
    for (u32 i = 1; i <= 5; ++i) fake.add(i, Team::Red);
    for (u32 i = 6; i <= 10; ++i) fake.add(i, Team::Blue);
    // Red on a line facing Blue 20 m away, so every enemy pair is in view for the aim sampling.
    for (auto& [id, p] : fake.state.players) {
      const bool blue = id.value > 5;
      p.position = glm::vec3(static_cast<f32>(id.value % 5), 0.0f, blue ? 20.0f : 0.0f);
      p.health = 1e9f;  // the fire never ends the round
      fake.players[id].state.position = varlen::game::WorldPos(p.position);
      fake.players[id].state.yaw = blue ? 3.14159f : 0.0f;
    }
    // A round restarted by the vote spawns the teams facing each other as well.
    fake.red_spawns = {{glm::vec3(0.0f), 0.0f}};
    fake.blue_spawns = {{glm::vec3(0.0f, 0.0f, 20.0f), 3.14159f}};
    // 24 fire tiles around the molotov, as the scene gives at most.
    fake.fire_tiles.clear();
    for (int i = 0; i < 24; ++i)
      fake.fire_tiles.push_back(
          glm::vec3(static_cast<f32>(i % 6) * 0.9f, 0.0f, static_cast<f32>(i / 6) * 0.9f));
    match.record().phase = RoundState::Playing;
    match.record().phase_timer = 1e9f;
    match.record().round_number = 1;
    match.recorder.stats_maybe_open_match();
    match.bomb.state.planted = true;
    match.bomb.state.planted_by_team = Team::Red;
    match.bomb.state.timer = 1e9f;
    match.chat_votes.handle_admin_command(PlayerId(1), "/restart");
    for (u32 i = 0; i < 4; ++i)
      match.ordnance.grenades.push_back(
          {fake.spawn_grenade_body(WeaponType::Smoke, glm::vec3(40.0f + i, 0, 0), {}),
           match.ordnance.allocate_grenade_id(),
           PlayerId(1),
           WeaponType::Smoke,
           1e9f,
           {},
           {}});
    for (u32 i = 0; i < 6; ++i)
      match.ground.spawn_dropped_weapon(varlen::game::Weapon::full(WeaponType::Rifle),
                                        glm::vec3(-5.0f - i, 0, 0), {}, PlayerId(2));
  }
  void burn() {
    if (match.ordnance.fire_zones.empty())
      match.ordnance.resolve_and_broadcast_grenade_detonation(PlayerId(6), WeaponType::Molotov, 99,
                                                              glm::vec3(2, 0, 0));
  }
  testing::FakeServices fake;
  Match match;
};

void BM_MatchTickTenPlayersWithFire(benchmark::State& state) {
  LiveRound round;
  std::vector<double> samples;
  samples.reserve(200000);
  for (auto _ : state) {
    round.burn();
    const auto t0 = std::chrono::steady_clock::now();
    ++round.fake.tick;
    round.match.tick();
    round.match.recorder.stats_aim_tick();
    samples.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    // The fake keeps every message; a server sends and forgets them.
    if (round.fake.sent.size() > 4096) round.fake.clear_sent();
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["pairs_in_view"] = static_cast<double>(round.match.recorder.engagements.size());
  }
}
BENCHMARK(BM_MatchTickTenPlayersWithFire);

// One aim sample (every 4th tick) with all 50 ordered enemy pairs in range and in view: a ray
// each (the fake's open floor answers at once, so this is the match logic's own share).
void BM_AimSampleTenPlayersInView(benchmark::State& state) {
  LiveRound round;
  for (auto _ : state) {
    round.fake.tick += 4;
    round.match.recorder.stats_aim_tick();
  }
  state.counters["pairs_in_view"] = static_cast<double>(round.match.recorder.engagements.size());
}
BENCHMARK(BM_AimSampleTenPlayersInView);

}  // namespace server_match_bench
