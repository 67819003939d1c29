// A player stopped by a wall in one step: the shared damage rule, and the server applying it to
// its own simulation as a death without a killer.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/tuning.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace {

using namespace testing;

TEST(WallImpactRule, DamageGrowsWithTheSquareOfTheExcessAndTheCarriedWeight) {
  struct Case {
    f32 impact, kg, damage;
  };
  const Case cases[] = {
      {12.0f, 0.0f, 0.0f},                            // the threshold itself hurts nothing
      {16.0f, 0.0f, 25.0f},                           // t = 0.5
      {16.0f, 1.0f, 25.0f},                           // the first kilogram is free
      {16.0f, 11.0f, 32.5f},                          // scale 1.3
      {20.0f, 0.0f, 100.0f}, {40.0f, 11.0f, 100.0f},  // capped
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(game::calculate_wall_impact_damage(c.impact, game::weight_impact_damage_scale(c.kg)),
                    c.damage)
        << c.impact << " m/s with " << c.kg << " kg";
  EXPECT_FLOAT_EQ(game::horizontal_impact_speed({3.0f, -50.0f, 4.0f}, {0.0f, 0.0f, 0.0f}), 5.0f)
      << "the vertical change is the landing's, not the wall's";
}

TEST(WallImpactRuleDeathTest, BadScalesAndWeightsStopTheProgram) {
  EXPECT_DEATH((void)game::calculate_wall_impact_damage(16.0f, 0.9f),
               "calculate_wall_impact_damage: weight_scale must be >= 1.0, got 0.9");
  EXPECT_DEATH((void)game::weight_impact_damage_scale(-1.0f),
               "weight_impact_damage_scale: total_kg must be finite and non-negative, got -1");
  EXPECT_DEATH((void)game::weight_impact_damage_scale(NAN), "total_kg must be finite and non-negative");
}

class ServerWallImpactTest : public DataFolderSuite {};

// Runs the player from 0.6 m before the nearest wall around its spawn straight at it with `speed`,
// a tick at a time, until the server's step stops it; the health it has then.
struct WallRun {
  f32 health = 100.0f;
  std::vector<proto::ServerMessage::PlayerDied> deaths;
};

WallRun run_into_wall(Harness& h, TestPeer& peer, game::PlayerId id, f32 speed) {
  ServerCore& core = h.core();
  ServerPlayer& p = core.players.at(id);
  const glm::vec3 eye = p.state.position.vec() + glm::vec3(0.0f, 1.0f, 0.0f);
  std::optional<std::pair<glm::vec3, f32>> wall;
  for (int k = 0; k < 16; ++k) {
    const f32 a = static_cast<f32>(k) * 0.39269908f;
    const glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
    const auto hit = game::raycast_scene_and_get_hit_details(core.scene.graph, eye, dir, 40.0f);
    if (hit && hit->distance > 2.0f && std::abs(hit->normal.y) < 0.2f &&
        (!wall || hit->distance < wall->second))
      wall = std::pair{dir, hit->distance};
  }
  EXPECT_TRUE(wall.has_value()) << "no wall around the spawn";
  if (!wall) return {};
  const auto [dir, distance] = *wall;
  p.state.position = game::WorldPos(p.state.position.vec() + dir * (distance - 0.6f));
  p.state.velocity = game::WorldVec(dir * speed);
  p.state.health = game::Hp(100.0f);
  const f32 yaw = std::atan2(dir.x, dir.z);
  std::vector<QueuedShot> shots;
  for (u64 tick = 1; tick <= 24 && p.state.is_alive; ++tick) {
    proto::InputFrame frame;
    frame.client_tick = game::Tick(tick);
    frame.yaw = yaw;
    frame.current_weapon = game::weapon_index(p.inventory.current_weapon().type());
    p.pending_inputs.push_back(frame);
    core.simulate_player(id, p, shots);
  }
  h.step();
  peer.drain();
  return {p.state.health.get(), peer.all<proto::ServerMessage::PlayerDied>()};
}

TEST_F(ServerWallImpactTest, TheServerDealsTheSharedWallDamageAndALethalHitIsAWallDeathWithoutKiller) {
  game::reset_tunables_to_defaults();
  Harness h(*folder_);
  TestPeer peer(h.port());
  const game::PlayerId id = join(h, peer, "Runner", client_id_of(1));
  ASSERT_TRUE(h.core().players.contains(id));
  peer.clear();

  const WallRun slow = run_into_wall(h, peer, id, 8.0f);
  EXPECT_FLOAT_EQ(slow.health, 100.0f) << "a stop from 8 m/s is harmless";
  EXPECT_TRUE(slow.deaths.empty());

  peer.clear();
  const WallRun fast = run_into_wall(h, peer, id, 30.0f);
  EXPECT_FLOAT_EQ(fast.health, 0.0f);
  ASSERT_EQ(fast.deaths.size(), 1u);
  EXPECT_EQ(fast.deaths[0].victim_id, id);
  EXPECT_FALSE(fast.deaths[0].killer_id.has_value());
  EXPECT_TRUE(std::holds_alternative<proto::KillType::WallCollision>(fast.deaths[0].kill_type.value));
}

// A fall through the void below the deterministic map's floor (its kill zone, y -42 to -38), from
// 4 m above the zone at 100 m/s: 24 frames, 12.5 m, end 2.6 m below it. However the frames are
// batched into the server's ticks (a late client's come many at once), the fall is a death there.
class ServerKillZoneTest : public DataFolderSuite {};

TEST_F(ServerKillZoneTest, AFallThroughTheZoneKillsHoweverItsFramesAreBatched) {
  game::reset_tunables_to_defaults();
  Harness h(*folder_, [](ServerConfig& c) { c.map = "data/maps/_tests/test_deterministic/map_baked.glb"; });
  ServerCore& core = h.core();
  ASSERT_EQ(core.map_handles.kill_zone_colliders.size(), 1u);
  int n = 0;
  for (const usize per_tick : {usize{1}, usize{4}, usize{24}}) {
    SCOPED_TRACE(fmt::format("{} frames a tick", per_tick));
    TestPeer peer(h.port());
    ++n;
    const game::PlayerId id = join(h, peer, fmt::format("Faller{}", n), client_id_of(n));
    ASSERT_TRUE(core.players.contains(id));
    peer.clear();
    ServerPlayer& p = core.players.at(id);
    p.state.position = game::WorldPos(glm::vec3(5.0f, -34.0f, -10.0f));
    p.state.velocity = game::WorldVec(glm::vec3(0.0f, -100.0f, 0.0f));
    p.state.is_grounded = false;
    std::vector<QueuedShot> shots;
    for (u64 tick = 1; tick <= 24 && p.state.is_alive;) {
      for (usize k = 0; k < per_tick && tick <= 24; ++k, ++tick) {
        proto::InputFrame frame;
        frame.client_tick = game::Tick(tick);
        frame.current_weapon = game::weapon_index(p.inventory.current_weapon().type());
        p.pending_inputs.push_back(frame);
      }
      core.simulate_player(id, p, shots);
    }
    EXPECT_FALSE(p.state.is_alive) << "ended at y " << p.state.position.vec().y;
    EXPECT_GT(p.state.position.vec().y, -44.0f) << "no frame is played after the death";
    h.step();
    peer.drain();
    const auto deaths = peer.all<proto::ServerMessage::PlayerDied>();
    ASSERT_FALSE(deaths.empty());
    EXPECT_EQ(deaths.back().victim_id, id);
    EXPECT_TRUE(std::holds_alternative<proto::KillType::KillZone>(deaths.back().kill_type.value));
    EXPECT_FALSE(deaths.back().killer_id.has_value());
  }
}

}  // namespace
}  // namespace varlen::server
