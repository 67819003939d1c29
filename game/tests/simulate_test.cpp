#include "game/simulate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "game/time_units.hpp"
#include "game/tuning.hpp"
#include "support/map_fixture.hpp"
#include "varlen-tools/map_description.hpp"

namespace varlen::game::simulate_test {

constexpr f32 kEast = std::numbers::pi_v<f32> / 2;

// Lanes along +x, one per scenario; the floor's top is at y = 0.
constexpr std::string_view kCourse = R"(
map course
box material_concrete_floor   size 80 1 80   at 0 -0.5 0
box material_concrete_step50  size 6 0.5 3   at 5 0.25 0
box material_concrete_step53  size 6 0.53 3  at 5 0.265 8
box material_concrete_shelf40 size 6 0.4 3   at -3 0.2 16
box material_concrete_shelf60 size 6 0.6 3   at -3 0.3 24
box material_concrete_ceiling size 4 0.5 4   at 0 2.55 32
box material_concrete_wall    size 1 4 20    at 10.5 2 -20
box material_concrete_tower   size 4 30 4    at -30 15 -30
)";

class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tunables_to_defaults();
    auto loaded = map_.load(kCourse);
    ASSERT_TRUE(loaded) << loaded.error().message;
  }
  f32 tick(PlayerState& s, const PlayerInput& in = {}) {
    return execute_player_simulation_tick(s, in, map_.scene.graph, false, std::nullopt, 1.0f, 1.0f);
  }
  // Runs east from `start` for `ticks` ticks.
  PlayerState run_east(glm::vec3 start, int ticks) {
    PlayerState s;
    s.position = WorldPos(start);
    s.yaw = kEast;
    PlayerInput in;
    in.forward = true;
    for (int i = 0; i < ticks; ++i) tick(s, in);
    return s;
  }
  testing::MapFixture map_;
};

TEST_F(Simulation, StandingStillStaysPut) {
  PlayerState s;
  s.position = WorldPos(-5.0f, 0.0f, -5.0f);
  for (int i = 0; i < 400; ++i) tick(s);
  EXPECT_TRUE(s.is_grounded);
  EXPECT_NEAR(s.position.x, -5.0f, 1e-6f);
  EXPECT_NEAR(s.position.y, 0.0f, 2e-3f);
  EXPECT_EQ(s.velocity, WorldVec(0, 0, 0));
  EXPECT_TRUE(s.wall_contact_normals.empty());
}

TEST_F(Simulation, StepsUpToHalfAMetre) {
  const PlayerState low = run_east({-1.0f, 0.0f, 0.0f}, 192);
  EXPECT_GT(low.position.x, 3.0f);
  EXPECT_NEAR(low.position.y, 0.5f, 5e-3f);
  EXPECT_TRUE(low.is_grounded);
  const PlayerState high = run_east({-1.0f, 0.0f, 8.0f}, 192);
  EXPECT_LT(high.position.x, 1.7f);  // stopped by the 0.53 m step
  EXPECT_NEAR(high.position.y, 0.0f, 5e-3f);
  EXPECT_FALSE(high.wall_contact_normals.empty());
  // Standing still against the step climbs nothing.
  PlayerState idle;
  idle.position = WorldPos(1.55f, 0.0f, 0.0f);
  for (int i = 0; i < 50; ++i) tick(idle);
  EXPECT_NEAR(idle.position.y, 0.0f, 5e-3f);
}

// The contact band holds a player walking into a wall 0.07 m to 0.1 m short of it, its centre up
// to 0.5 m from the face: the step is tested that far out, and its top looked for past the face,
// at any pace a player walks into it.
TEST_F(Simulation, AStepIsClimbedAtEveryPace) {
  struct Pace {
    const char* what;
    bool walk = false;
    bool crouch = false;
  };
  for (const Pace& pace : {Pace{"running"}, Pace{"walking", true}, Pace{"crouched", false, true}}) {
    SCOPED_TRACE(pace.what);
    PlayerState s;
    s.position = WorldPos(-1.0f, 0.0f, 0.0f);
    s.yaw = kEast;
    PlayerInput in;
    in.forward = true;
    in.walk = pace.walk;
    in.crouch = pace.crouch;
    // Onto the step (its face at x = 2) and a metre along its top.
    for (int i = 0; i < 3 * 192 && s.position.x < 3.0f; ++i) tick(s, in);
    EXPECT_GE(s.position.x, 3.0f);
    EXPECT_NEAR(s.position.y, 0.5f, 5e-3f);
    EXPECT_TRUE(s.is_grounded);
  }
}

TEST_F(Simulation, SmallDropsSnapLargeOnesFall) {
  // Walking east off a 0.4 m shelf: grounded in every tick.
  PlayerState s;
  s.position = WorldPos(-1.5f, 0.4f, 16.0f);
  s.yaw = kEast;
  PlayerInput in;
  in.forward = true;
  bool always_grounded = true;
  for (int i = 0; i < 96; ++i) {
    tick(s, in);
    always_grounded = always_grounded && s.is_grounded;
  }
  EXPECT_TRUE(always_grounded);
  EXPECT_NEAR(s.position.y, 0.0f, 5e-3f);
  // Off a 0.6 m shelf the player falls.
  PlayerState f;
  f.position = WorldPos(-1.5f, 0.6f, 24.0f);
  f.yaw = kEast;
  bool airborne = false;
  for (int i = 0; i < 192; ++i) {
    tick(f, in);
    airborne = airborne || !f.is_grounded;
  }
  EXPECT_TRUE(airborne);
  EXPECT_TRUE(f.is_grounded);
  EXPECT_NEAR(f.position.y, 0.0f, 5e-3f);
}

TEST_F(Simulation, ALowCeilingStopsAJump) {
  PlayerState s;
  s.position = WorldPos(0.0f, 0.0f, 32.0f);
  PlayerInput jump;
  jump.jump = true;
  f32 highest = 0.0f;
  bool stopped = false;
  for (int i = 0; i < 192; ++i) {
    const f32 before = s.velocity.y;
    tick(s, i == 0 ? jump : PlayerInput{});
    highest = std::max(highest, s.position.y);
    stopped = stopped || (before > 1.0f && s.velocity.y <= 0.0f);
  }
  EXPECT_TRUE(stopped);
  EXPECT_LE(highest + kStandingHeight, 2.3f + 0.01f);
  EXPECT_GT(highest, 0.4f);
  EXPECT_TRUE(s.is_grounded);
}

TEST_F(Simulation, SlidesAlongWalls) {
  PlayerState s;
  s.position = WorldPos(7.0f, 0.0f, -25.0f);
  s.yaw = std::numbers::pi_v<f32> / 4;  // toward the wall at x = 10 and along it
  PlayerInput in;
  in.forward = true;
  for (int i = 0; i < 192; ++i) tick(s, in);
  EXPECT_LT(s.position.x, 10.0f - 0.39f);
  EXPECT_GT(s.position.x, 9.0f);
  EXPECT_NEAR(s.velocity.x, 0.0f, 0.05f);
  EXPECT_GT(s.velocity.z, 2.0f);  // the component along the wall stays
  ASSERT_FALSE(s.wall_contact_normals.empty());
  EXPECT_NEAR(s.wall_contact_normals[0].x, -1.0f, 1e-3f);
}

TEST_F(Simulation, FallDamage) {
  struct Case {
    f32 speed;
    f32 damage;
  };
  const Case cases[] = {{-14.84f, 0.0f}, {-15.0f, (-14.84f + 15.0f) * 2.29f}, {-80.0f, 100.0f}};
  for (const Case& c : cases) {
    PlayerState s;
    s.position = WorldPos(-20.0f, 0.02f, -20.0f);
    s.is_grounded = false;
    s.was_grounded = false;
    s.velocity = WorldVec(0.0f, c.speed, 0.0f);
    const f32 damage = tick(s);
    EXPECT_TRUE(s.is_grounded) << c.speed;
    EXPECT_NEAR(damage, c.damage, 1e-4f) << c.speed;
    EXPECT_NEAR(s.health.get(), 100.0f - c.damage, 1e-4f) << c.speed;
    EXPECT_EQ(s.is_alive, c.damage < 100.0f) << c.speed;
    if (!s.is_alive) {
      EXPECT_EQ(s.respawn_timer, kRespawnSeconds);
    }
  }
  // Dead players do not move.
  PlayerState dead;
  dead.is_alive = false;
  dead.position = WorldPos(-20.0f, 5.0f, -20.0f);
  dead.respawn_timer = 1.0f;
  EXPECT_EQ(tick(dead), 0.0f);
  EXPECT_EQ(dead.position, WorldPos(-20.0f, 5.0f, -20.0f));
  EXPECT_EQ(dead.respawn_timer, 1.0f - kTickSeconds);
}

TEST(SanityClamp, ClampsAndResets) {
  const auto log = torvu::Log::add_listener();
  f32 fast = 500.0f, slow = -400.5f, broken = NAN, fine = 319.0f;
  sanity_clamp_axis(fast, "x");
  sanity_clamp_axis(slow, "y");
  sanity_clamp_axis(broken, "z");
  sanity_clamp_axis(fine, "x");
  EXPECT_EQ(fast, 320.0f);
  EXPECT_EQ(slow, -320.0f);
  EXPECT_EQ(broken, 0.0f);
  EXPECT_EQ(fine, 319.0f);
  std::vector<std::string> lines;
  while (auto m = log->try_recv()) lines.push_back(m->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"velocity.x = 500.0 clamped to ±320\n",
                                             "velocity.y = -400.5 clamped to ±320\n",
                                             "velocity.z non-finite (NaN); resetting to 0\n"}));
}

// A scripted input for tick i, varied but fixed.
PlayerInput scripted(u32 i) {
  u32 x = i * 2654435761u;
  x ^= x >> 13;
  PlayerInput in;
  const u32 phase = (i / 96) % 8;
  in.forward = phase != 3;
  in.left = phase == 1 || phase == 5;
  in.right = phase == 2;
  in.backward = phase == 6;
  in.jump = (i % 150) < 6;
  in.crouch = (i / 400) % 3 == 1;
  in.walk = phase == 7;
  in.mouse_delta = {static_cast<f32>(static_cast<i32>(x % 41) - 20) * 0.002f, 0.0f};
  return in;
}

// The same inputs on two worlds on two threads give the same player, bit for bit.
TEST(SimulationDeterminism, TwoWorldsTwoThreadsTenThousandTicks) {
  reset_tunables_to_defaults();
  testing::MapFixture first;
  ASSERT_TRUE(first.load(tools::format_map_description(tools::default_map())));
  torvu::Scene second_scene = torvu::Scene::make_new();
  ASSERT_TRUE(load_map_into(second_scene, first.manager(), "data/maps/yard/map.glb"));
  second_scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});

  auto run = [](const torvu::Graph& graph, PlayerState& s, std::vector<f32>& trace) {
    s.position = WorldPos(0.0f, 0.0f, -25.0f);
    for (u32 i = 0; i < 10'000; ++i) {
      execute_player_simulation_tick(s, scripted(i), graph, false, std::nullopt, 1.0f, 0.924f);
      if (i % 500 == 0) trace.push_back(s.position.x + s.position.y + s.position.z);
    }
  };
  PlayerState a, b;
  std::vector<f32> trace_a, trace_b;
  std::thread ta([&] { run(first.scene.graph, a, trace_a); });
  std::thread tb([&] { run(second_scene.graph, b, trace_b); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, b);
  EXPECT_EQ(trace_a, trace_b);
  // The run went somewhere: it moved and jumped.
  EXPECT_GT(std::fabs(a.position.x) + std::fabs(a.position.z + 25.0f), 1.0f);
}

}  // namespace varlen::game::simulate_test
