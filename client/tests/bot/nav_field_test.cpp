#include "client/bot/nav_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bot/support/bot_maps.hpp"
#include "game/log.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client::bot::nav_field_test {

using testing::SceneFromText;

// The node of the column whose centre is (x, z), at floor height y.
std::optional<usize> node_of(const NavGrid& grid, f32 x, f32 y, f32 z) {
  const auto at = grid.node_at({x, y, z});
  if (!at || std::abs(grid.nodes[*at].floor_y - y) > 0.01f) return std::nullopt;
  return at;
}

const NavNode& node(const NavGrid& grid, f32 x, f32 y, f32 z) {
  const auto at = node_of(grid, x, y, z);
  if (!at) {
    ADD_FAILURE() << fmt::format("no walkable node at ({}, {}, {})", x, y, z);
    static const NavNode none;
    return none;
  }
  return grid.nodes[*at];
}

// An L of floor (x 0..7 along z 0..3, and x 0..3 along z 0..7) with a wall across its long arm.
// Column centres lie on the half metres.
constexpr std::string_view kClearanceScene = R"(
map nav_clearance
box material_concrete_floor_a size 7 1 3  at 3.5 -0.5 1.5
box material_concrete_floor_b size 3 1 7  at 1.5 -0.5 3.5
box material_concrete_wall    size 0.2 2 3 at 6 1 1.5
)";

TEST(NavGridClearance, GrowsByTheStepFromTheNearestBlockedEdge) {
  const SceneFromText scene(kClearanceScene);
  const auto grid = scene.build();
  ASSERT_TRUE(grid);
  struct Case {
    std::string_view what;
    f32 x, z, clearance;
  };
  const Case cases[] = {
      {"beside the floor's edge", 1.5f, 0.5f, 1.0f},
      {"one cell further in", 1.5f, 1.5f, 2.0f},
      {"only its diagonal open onto nothing (the inside corner)", 2.5f, 2.5f, 1.4f},
      {"beside the nodes the wall makes unwalkable", 4.5f, 1.5f, 1.0f},
      {"the far end of the short arm", 1.5f, 6.5f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(node(*grid, c.x, 0.0f, c.z).clearance, c.clearance) << c.what;
  // Within 0.45 m of the wall a floor is not walkable.
  EXPECT_FALSE(node_of(*grid, 5.5f, 0.0f, 1.5f));
}

// A floor with, on it: a 0.8 m box (a jump), a 1.1 m box (a step too high to jump), a tower too
// high to drop from, and a ramp climbing 0.8 m per cell to a shelf.
constexpr std::string_view kStepsScene = R"(
map nav_steps
box material_concrete_floor     size 18 1 12  at 9 -0.5 6
box material_concrete_low       size 3 0.8 3  at 6.5 0.4 3.5
box material_concrete_high      size 3 1.1 3  at 6.5 0.55 8.5
box material_concrete_tower     size 3 8 3    at 12.5 4 3.5
ramp material_concrete_ramp     size 4 3.2 3  at 12 1.6 8.5
box material_concrete_ramp_top  size 2 3.2 3  at 15 1.6 8.5
)";

class NavSteps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scene_ = new SceneFromText(kStepsScene);
    auto built = scene_->build();
    ASSERT_TRUE(built);
    grid_ = new NavGrid(std::move(*built));
  }
  static void TearDownTestSuite() {
    delete grid_;
    delete scene_;
  }
  static const NavGrid& grid() { return *grid_; }

  static SceneFromText* scene_;
  static NavGrid* grid_;
};
SceneFromText* NavSteps::scene_ = nullptr;
NavGrid* NavSteps::grid_ = nullptr;

TEST_F(NavSteps, RisersJumpsAndSlopes) {
  constexpr u8 kPlusX = 1u << 1;
  struct Case {
    std::string_view what;
    f32 x, y, z;
    u8 riser, jump;
  };
  const Case cases[] = {
      {"before the 0.8 m box", 4.5f, 0.0f, 3.5f, kPlusX, kPlusX},
      {"before the 1.1 m box", 4.5f, 0.0f, 8.5f, kPlusX, 0},
      {"on the ramp, 0.8 m below the next cell", 10.5f, 0.4f, 8.5f, 0, 0},
  };
  for (const Case& c : cases) {
    const NavNode& n = node(grid(), c.x, c.y, c.z);
    EXPECT_EQ(n.riser_mask & kPlusX, c.riser) << c.what;
    EXPECT_EQ(n.jump_mask & kPlusX, c.jump) << c.what;
  }
  // The ramp is walked up: its foot reaches its top without a jump.
  const FlowField up = FlowField::compute(grid(), {15.5f, 3.2f, 8.5f});
  const auto foot = grid().node_at({9.5f, 0.0f, 8.5f});
  ASSERT_TRUE(foot);
  EXPECT_NE(up.distances[*foot], kUnreachable);
  const auto on_ramp = up.sample(grid(), {11.5f, 1.2f, 8.5f});
  ASSERT_TRUE(on_ramp);
  EXPECT_EQ(on_ramp->second, FlowAction::Walk);
  EXPECT_GT(on_ramp->first.x, 0.9f);
}

TEST_F(NavSteps, DistancesFollowTheStepsABotCanTake) {
  const auto high_top = grid().node_at({6.5f, 1.1f, 8.5f});
  const auto below_high = grid().node_at({4.5f, 0.0f, 8.5f});
  const auto low_top = grid().node_at({6.5f, 0.8f, 3.5f});
  const auto below_low = grid().node_at({4.5f, 0.0f, 3.5f});
  ASSERT_TRUE(high_top && below_high && low_top && below_low);
  // Toward the floor: both box tops are left by walking down.
  const FlowField to_floor = FlowField::compute(grid(), {0.5f, 0.0f, 6.0f});
  EXPECT_NE(to_floor.distances[*high_top], kUnreachable);
  EXPECT_NE(to_floor.distances[*low_top], kUnreachable);
  EXPECT_EQ(to_floor.sample(grid(), {6.5f, 1.1f, 8.5f})->second, FlowAction::Walk);
  // Onto the 1.1 m box there is no way from the floor: the ledge that is walked down from the
  // goal's side is not climbed, so the floor below it stays unreachable.
  const FlowField to_high = FlowField::compute(grid(), {6.5f, 1.1f, 8.5f});
  EXPECT_EQ(to_high.distances[*below_high], kUnreachable);
  EXPECT_FALSE(to_high.sample(grid(), {4.5f, 0.0f, 8.5f}));
  // The 0.8 m box is jumped onto.
  const FlowField to_low = FlowField::compute(grid(), {6.5f, 0.8f, 3.5f});
  ASSERT_NE(to_low.distances[*below_low], kUnreachable);
  EXPECT_EQ(to_low.distances[*below_low], to_low.distances[*grid().node_at({5.5f, 0.8f, 3.5f})] + 20);
  EXPECT_EQ(to_low.action[*below_low], FlowAction::Jump);
}

// A terrace 2 m up (a slab over the floor), left only by dropping from it: toward a goal below,
// the terrace drops; toward a goal on it, nothing below gets a way up.
TEST(NavFlow, ALedgeIsDroppedFromButNotClimbed) {
  const SceneFromText scene(R"(
map nav_ledge
box material_concrete_floor   size 12 1 6 at 6 -0.5 3
box material_concrete_terrace size 5 0.5 6 at 9.5 1.75 3
)");
  const auto grid = scene.build();
  ASSERT_TRUE(grid);
  const auto top = grid->node_at({9.5f, 2.0f, 3.5f});
  const auto floor = grid->node_at({5.5f, 0.0f, 3.5f});
  ASSERT_TRUE(top && floor);
  const FlowField down = FlowField::compute(*grid, {1.5f, 0.0f, 3.5f});
  ASSERT_NE(down.distances[*top], kUnreachable);
  const auto edge = grid->node_at({7.5f, 2.0f, 3.5f});
  ASSERT_TRUE(edge);
  EXPECT_EQ(down.action[*edge], FlowAction::Drop);
  EXPECT_LT(down.sample(*grid, {7.5f, 2.0f, 3.5f})->first.x, -0.9f);
  const FlowField up = FlowField::compute(*grid, {9.5f, 2.0f, 3.5f});
  EXPECT_EQ(up.distances[*floor], kUnreachable);
}

TEST_F(NavSteps, ARooftopIslandIsPrunedAndCounted) {
  EXPECT_FALSE(node_of(grid(), 12.5f, 8.0f, 3.5f));
  EXPECT_EQ(grid().stats.components_removed, 9u);
  EXPECT_EQ(grid().stats.walkable_nodes + 9u, grid().stats.walkable_nodes_before_prune);
}

TEST_F(NavSteps, ARegionWithNoBlockedDirectionKeepsFullClearance) {
  // The top of the 0.8 m box: every side is a walk down, none blocked, and spreading never climbs
  // onto it.
  for (const f32 x : {5.5f, 6.5f, 7.5f}) EXPECT_FLOAT_EQ(node(grid(), x, 0.8f, 3.5f).clearance, 2.5f) << x;
}

TEST_F(NavSteps, AJumpIsAnnouncedOneNodeEarly) {
  const FlowField field = FlowField::compute(grid(), {6.5f, 0.8f, 3.5f});
  struct Case {
    f32 x;
    FlowAction action;
  };
  // Along the row toward the box: the node before it must jump, the one before that gets the
  // jump one node early, and the one before keeps walking.
  const Case cases[] = {{4.5f, FlowAction::Jump}, {3.5f, FlowAction::Jump}, {2.5f, FlowAction::Walk}};
  for (const Case& c : cases) {
    const auto at = grid().node_at({c.x, 0.0f, 3.5f});
    ASSERT_TRUE(at) << c.x;
    EXPECT_EQ(flow_action_name(field.action[*at]), flow_action_name(c.action)) << c.x;
  }
}

// A passage under a bridge, reached by ramps at both ends.
constexpr std::string_view kBridgeScene = R"(
map nav_bridge
box material_concrete_floor      size 20 1 6   at 0 -0.5 0
ramp material_concrete_ramp_w    size 6 3 2    at -6 1.5 2
box material_concrete_bridge     size 6 0.3 2  at 0 2.85 2
ramp material_concrete_ramp_e    size 6 3 2    at 6 1.5 2 rot 0 180 0
)";

TEST(NavGridLayers, ABridgeOverAPassageHoldsTwoNodes) {
  const SceneFromText scene(kBridgeScene);
  const auto grid = scene.build();
  ASSERT_TRUE(grid);
  const auto upper = grid->node_at({0.5f, 3.0f, 2.5f});
  const auto lower = grid->node_at({0.5f, 0.0f, 2.5f});
  ASSERT_TRUE(upper && lower);
  EXPECT_FLOAT_EQ(grid->nodes[*upper].floor_y, 3.0f);
  EXPECT_FLOAT_EQ(grid->nodes[*lower].floor_y, 0.0f);
  const NodeLoc up = node_loc(*grid, *upper);
  const NodeLoc down = node_loc(*grid, *lower);
  EXPECT_EQ(up.col, down.col);
  EXPECT_EQ(up.row, down.row);
  EXPECT_EQ(up.level, 0u);
  EXPECT_EQ(down.level, 1u);
  // Just under the bridge's underside minus half a metre the lower floor is found.
  EXPECT_EQ(grid->node_at({0.5f, 2.69f - 0.5f, 2.5f}), lower);
  EXPECT_GE(grid->stats.multilayer_columns, 6u);
}

TEST(NavGridLayers, NodeAtOffTheGridAndInItsCorners) {
  const SceneFromText scene(kBridgeScene);
  const auto grid = scene.build();
  ASSERT_TRUE(grid);
  EXPECT_FALSE(grid->node_at({grid->origin_x - 0.01f, 0.0f, 0.5f}));
  EXPECT_FALSE(grid->node_at({0.5f, 0.0f, grid->origin_z + static_cast<f32>(grid->rows) + 0.1f}));
  EXPECT_FALSE(grid->node_at({std::nanf(""), 0.0f, std::nanf("")}));  // column 0: nothing there
  EXPECT_EQ(node_loc(*grid, 0).level, 0u);
}

TEST(NavFlow, AnIsolatedGoalHasNoDirection) {
  const SceneFromText scene(R"(
map nav_single
box material_concrete_block size 0.8 1 0.8 at 0.5 0.5 0.5
)");
  const auto grid = scene.build();
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->stats.walkable_nodes, 1u);
  const glm::vec3 goal{0.5f, 1.0f, 0.5f};
  const FlowField field = FlowField::compute(*grid, goal);
  EXPECT_EQ(field.distance_at(*grid, goal), 0u);
  EXPECT_FALSE(field.sample(*grid, goal));
  // A goal off the grid leaves the whole field unreachable.
  const FlowField nowhere = FlowField::compute(*grid, {100.0f, 0.0f, 100.0f});
  EXPECT_FALSE(nowhere.distance_at(*grid, goal));
  EXPECT_FALSE(nowhere.sample(*grid, goal));
}

TEST(NavGridBounds, MarkersStandInForMissingMeshesAndNothingBuildsNothing) {
  game::log::CaptureSink log;
  const SceneFromText markers_only(R"(
map nav_markers
marker spawn_red_0  at -3 0 -2
marker spawn_blue_0 at 4 1 5
)");
  const auto grid = markers_only.build();
  ASSERT_TRUE(grid);
  EXPECT_FLOAT_EQ(grid->origin_x, -5.0f);
  EXPECT_FLOAT_EQ(grid->origin_z, -4.0f);
  EXPECT_EQ(grid->cols, 11u);
  EXPECT_EQ(grid->rows, 11u);
  EXPECT_EQ(grid->stats.no_floor, 121u);
  EXPECT_TRUE(grid->nodes.empty());

  const auto none = NavGrid::build(markers_only.nav_scene(), NavMarkers{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), NavBuildError::NoBounds);
  EXPECT_EQ(log.messages(game::log::Level::Warn, "client::game_tick_loop"),
            std::vector<std::string>{"Nav grid skipped: no spawn / bomb markers to seed AABB"});
}

TEST(NavGridNeighbors, OffsetsAndTheirBits) {
  for (usize k = 0; k < NEIGHBORS.size(); ++k) {
    EXPECT_EQ(neighbor_bit(NEIGHBORS[k].dc, NEIGHBORS[k].dr), k);
    const NeighborOffset back = NEIGHBORS[kOppositeNeighbor[k]];
    EXPECT_EQ(back.dc, -NEIGHBORS[k].dc);
    EXPECT_EQ(back.dr, -NEIGHBORS[k].dr);
  }
  EXPECT_FLOAT_EQ(rise_limit(4, 1.0f), 1.6829141f);
  EXPECT_PANIC(neighbor_bit(2, 0), "(dc, dr) must be one of the 8 NEIGHBORS offsets");
}

}  // namespace varlen::client::bot::nav_field_test
