// Walks along and into walls that end: the ends of walls are edges, and an edge met at a glancing
// angle must neither hold nor turn a player it does not touch.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "game/character/character_instance.hpp"
#include "game/simulate.hpp"
#include "game/tuning.hpp"
#include "support/map_fixture.hpp"
#include "varlen-tools/map_library.hpp"

namespace varlen::game::wall_edges_test {

constexpr f32 kPi = std::numbers::pi_v<f32>;

// A bay: a back wall (its face at z = -46.8) with a short stub across its west end (its east face
// at x = 5.2, its end at z = -46.2), so that a player walking diagonally (-x, -z) toward the inside
// corner passes 0.42 m from the stub's end on the way; a lone wall (faces at x = -10.15 and -9.85,
// from z = -42 to -38); and a 45 degree wedge whose faces meet at (-20, -40) and open to +z.
constexpr std::string_view kBay = R"(
map bay
box material_concrete_floor  size 60 1 60     at 0 -0.5 -40
box material_concrete_back   size 7.1 2.5 0.3 at 8.45 1.25 -46.95
box material_concrete_stub   size 0.3 2.5 0.9 at 5.05 1.25 -46.65
box material_concrete_lone   size 0.3 2.5 4   at -10 1.25 -40
box material_concrete_wedge_w size 0.3 2.5 4  at -20.91 1.25 -38.09 rot 0 -22.5 0
box material_concrete_wedge_e size 0.3 2.5 4  at -19.09 1.25 -38.09 rot 0 22.5 0
)";

struct Walk {
  std::string_view what;
  glm::vec3 start;
  f32 yaw;  // forward is (sin yaw, 0, cos yaw)
  bool right = false;
  // Where the walk ends, within `tolerance` in x and z, and the horizontal velocity there.
  glm::vec2 end;
  glm::vec2 tolerance;
  glm::vec2 velocity;
};

std::string describe(const PlayerState& s) {
  return fmt::format("feet ({:.4f}, {:.4f}, {:.4f}) velocity ({:.3f}, {:.3f}) contacts {}", s.position.x, s.position.y,
                     s.position.z, s.velocity.x, s.velocity.z, s.wall_contact_normals.size());
}

class WallEdges : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reset_tunables_to_defaults();
    map_ = new testing::MapFixture;
    ASSERT_TRUE(map_->load(kBay));
  }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  static testing::MapFixture* map_;
};
testing::MapFixture* WallEdges::map_ = nullptr;

// Each walk runs at full speed; the last half second it must not move at all (no bounce) or keep
// its speed (no catch).
TEST_F(WallEdges, CornersHoldAndEdgesLetPass) {
  constexpr f32 kRun = 6.0f;
  // Three seconds from a standing start cover 17.94 m.
  const Walk walks[] = {
      // Diagonally into the inside corner, past the stub's end: held in the corner, 0.07 m to 0.1 m
      // from both faces.
      {"into the inside corner", {12.0f, 0.0f, -40.0f}, -kPi / 2, true, {5.685f, -46.315f}, {0.016f, 0.016f}, {0, 0}},
      // Along the stub's face, off the corner and past the stub's end: the edge does not hold it
      // or turn it.
      {"off the stub past its end", {5.65f, 0.0f, -46.35f}, 0.0f, false, {5.65f, -28.41f}, {0.005f, 0.1f}, {0, kRun}},
      // Along the back wall's face past its east end.
      {"past the back wall's end", {9.0f, 0.0f, -46.35f}, kPi / 2, false, {26.94f, -46.35f}, {0.1f, 0.005f}, {kRun, 0}},
      // Along the lone wall's east face, in the contact band, past its north end.
      {"past the lone wall's end", {-9.4f, 0.0f, -41.5f}, 0.0f, false, {-9.4f, -23.56f}, {0.005f, 0.1f}, {0, kRun}},
      // West past the stub's end 0.55 m away: the edge is beyond the contact band, nothing turns.
      {"west past the stub's end", {9.0f, 0.0f, -45.65f}, -kPi / 2, false, {-8.94f, -45.65f}, {0.1f, 0.005f}, {-kRun, 0}},
      // South between the wedge's faces to where it narrows: held there, still, near its middle
      // line (the momentum it came with settles it 1.4 cm to the side).
      {"into the narrow wedge", {-20.0f, 0.0f, -34.0f}, kPi, false, {-20.0f, -38.6f}, {0.02f, 0.05f}, {0, 0}},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.what);
    PlayerState s;
    s.position = WorldPos(w.start);
    s.yaw = w.yaw;
    s.is_grounded = true;
    PlayerInput in;
    in.forward = true;
    in.right = w.right;
    glm::vec2 settled{0.0f};
    f32 slowest = 1e9f;
    constexpr int kTicks = 576;
    for (int t = 0; t < kTicks; ++t) {
      execute_player_simulation_tick(s, in, map_->scene.graph, false, std::nullopt, 1.0f, 1.0f);
      if (t == kTicks - 96) settled = {s.position.x, s.position.z};
      if (t >= 192) slowest = std::min(slowest, std::hypot(s.velocity.x, s.velocity.z));
    }
    EXPECT_NEAR(s.position.x, w.end.x, w.tolerance.x) << describe(s);
    EXPECT_NEAR(s.position.z, w.end.y, w.tolerance.y) << describe(s);
    EXPECT_NEAR(s.velocity.x, w.velocity.x, 0.02f) << describe(s);
    EXPECT_NEAR(s.velocity.z, w.velocity.y, 0.02f) << describe(s);
    if (w.velocity == glm::vec2(0.0f)) {
      EXPECT_EQ(settled, glm::vec2(s.position.x, s.position.z)) << "still moving in the last half second: " << describe(s);
    } else {
      EXPECT_GT(slowest, kRun - 0.02f) << "held up on the way: " << describe(s);
    }
    EXPECT_TRUE(s.is_grounded);
  }
}

// The wallbang target of the shared test map walks 8.5 s forward and to the right from the first
// blue spawn, diagonally into the corner behind the panel, and stands there for the shots.
TEST(WallEdgesOnTheTestMap, TheWallbangTargetReachesItsCorner) {
  reset_tunables_to_defaults();
  testing::MapFixture map;
  const tools::ShippedMap* shipped = tools::find_shipped_map("_tests/test_deterministic");
  ASSERT_NE(shipped, nullptr);
  ASSERT_TRUE(map.load(shipped->text));
  PlayerState s;
  s.position = WorldPos(37.0f, 0.65f, -15.0f);
  s.yaw = -kPi / 2;
  s.is_grounded = true;
  PlayerInput in;
  in.forward = in.right = true;
  for (int t = 0; t < 1632 + 672; ++t) {
    if (t == 1632) in = PlayerInput{};
    // A pistol and a knife: the weight factor of the server's run.
    execute_player_simulation_tick(s, in, map.scene.graph, false, std::nullopt, 0.002f, 0.998f);
  }
  // Held 0.07 m to 0.1 m from the stub's face (x = 5.2) and the back wall's (z = -46.8).
  EXPECT_NEAR(s.position.x, 5.685f, 0.016f) << describe(s);
  EXPECT_NEAR(s.position.z, -46.315f, 0.016f) << describe(s);
  EXPECT_EQ(s.velocity, WorldVec(0.0f, 0.0f, 0.0f)) << describe(s);
}


// A player's body is round: walked into head on it holds the walker, as a wall does, instead of
// letting the contacts at its curve turn the walker aside and past it. The boost pair of the
// two-player test map: the walker turns about on its spawn and walks 5 s toward the teammate
// standing on the spawn 2 m behind it, the -X wall 4 m behind that.
TEST(PlayerBodies, AWalkerIsHeldByATeammateStandingInItsWay) {
  reset_tunables_to_defaults();
  testing::MapFixture map;
  const tools::ShippedMap* shipped = tools::find_shipped_map("_tests/test_netcode");
  ASSERT_NE(shipped, nullptr);
  ASSERT_TRUE(map.load(shipped->text));
  (void)CharacterInstance::create_player_collider(map.scene.graph, glm::vec3(-6.0f, 0.0f, 0.0f));
  map.step();
  PlayerState s;
  s.position = WorldPos(-4.0f, 0.0f, 0.0f);
  s.yaw = kPi / 2;
  s.is_grounded = true;
  PlayerInput in;
  in.mouse_delta = {-1570.7963f, 0.0f};  // π at the scenario's 0.002 rad a unit
  f32 farthest = 0.0f;
  for (int t = 0; t < 1 + 960; ++t) {
    execute_player_simulation_tick(s, in, map.scene.graph, false, std::nullopt, 0.002f, 0.998f);
    in = PlayerInput{};
    in.forward = true;
    farthest = std::max(farthest, std::hypot(s.position.x + 4.0f, s.position.z));
  }
  // Short of the teammate's body, 0.8 m from its axis at the nearest, and never beside it.
  EXPECT_LT(farthest, 1.2f) << describe(s);
  EXPECT_GT(s.position.x, -5.2f) << describe(s);
  EXPECT_LT(std::fabs(s.position.z), 0.05f) << describe(s);
  EXPECT_TRUE(s.is_grounded);
}

}  // namespace varlen::game::wall_edges_test
