/*
 * Checks how breakable glass panes are built from the boxes a map loader reports, and how they
 * behave in the physics scene. from_loaded_handles joins parallel lists by index into panes with
 * an id, a flat frame and a collider handle, and returns an error for a box too thick or a map
 * with too many panes. In the scene, a broken pane loses its body and collider, and
 * rebuild_pane_collider later makes new ones under the same id. Physics steps must run before
 * queries see such changes.
 */
#include "game/glass.hpp"

#include <gtest/gtest.h>

#include "game/protocol/list_limits.hpp"
#include "game/scene_loader.hpp"
#include "support/map_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game::glass_test {

// Fills the parallel lists with one entry per box. The handles belong to no graph, which is enough
// for from_loaded_handles. Pane 0 gets collider handle (10, 1), which a test below looks for.
LoadedMapHandles panes(std::vector<Aabb> boxes) {
  LoadedMapHandles h;
  for (usize i = 0; i < boxes.size(); ++i) {
    h.glass_window_breakable_mesh_handles.push_back(NodeHandle(static_cast<u32>(i + 1), 1));
    h.glass_window_breakable_collider_handles.push_back(NodeHandle(static_cast<u32>(i + 10), 1));
    h.glass_window_breakable_aabbs.push_back(boxes[i]);
    h.glass_window_breakable_raw_names.push_back("glass_window_breakable_" + std::to_string(i));
  }
  return h;
}

TEST(GlassRegistry, FramesFromBoxes) {
  struct Case {
    Aabb box;
    glm::vec3 normal, basis_x, basis_y;
    // Half sizes along basis_x and basis_y, in that order, not along world axes.
    glm::vec2 half;
  };
  // The thinnest axis is the normal and the longer of the other two is basis_x: a 0.04 by 3 by 1
  // box has normal x, basis_x along y and half sizes 1.5 and 0.5. When the two are equal, a pane
  // facing x takes z as basis_x, and panes facing y or z take x.
  const Case cases[] = {
      {{{0, 0, 0}, {2, 1, 0.05f}}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 0.5f}},
      {{{0, 0, 0}, {0.04f, 3, 1}}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 0.5f}},
      {{{0, 0, 0}, {0.1f, 1, 1}}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0.5f, 0.5f}},
      {{{0, 0, 0}, {1, 0.1f, 1}}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0.5f}},
      {{{0, 0, 0}, {1, 1, 0.2f}}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    auto registry = GlassRegistry::from_loaded_handles(panes({c.box}));
    ASSERT_TRUE(registry) << registry.error().message;
    const GlassPane& p = registry->panes.at(0);
    EXPECT_EQ(p.normal, c.normal);
    EXPECT_EQ(p.basis_x, c.basis_x);
    EXPECT_EQ(p.basis_y, c.basis_y);
    EXPECT_NEAR(p.half_extents.x, c.half.x, 1e-6f);
    EXPECT_NEAR(p.half_extents.y, c.half.y, 1e-6f);
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(p.id, 0);
  }
  auto first = GlassRegistry::from_loaded_handles(panes({cases[0].box}));
  // Thickness is the full size, not half of it, and the origin is the centre of the box: 0.05 / 2
  // = 0.025.
  EXPECT_NEAR(first->panes[0].thickness, 0.05f, 1e-6f);
  EXPECT_NEAR(first->panes[0].origin.z, 0.025f, 1e-6f);
  EXPECT_EQ(first->panes[0].collider_handle, NodeHandle(10, 1));
  EXPECT_TRUE(GlassRegistry::from_loaded_handles(LoadedMapHandles{})->panes.empty());
}

TEST(GlassRegistry, RefusesPanesThatAreNotFlat) {
  // The full thickness is compared with half the longest side. For a 1 by 1 by 0.5 box both are
  // 0.5, and equality is already refused; the 0.2 thick box above passes.
  const std::pair<Aabb, std::string_view> cases[] = {
      {{{0, 0, 0}, {1, 1, 0.5f}}, "thickness=0.500 m vs longest in-plane half-extent=0.500 m"},
      {{{0, 0, 0}, {1, 1, 1}}, "thickness=1.000 m vs longest in-plane half-extent=0.500 m"},
  };
  for (const auto& [box, detail] : cases) {
    auto registry = GlassRegistry::from_loaded_handles(panes({box}));
    ASSERT_FALSE(registry);
    EXPECT_NE(registry.error().message.find(detail), std::string::npos) << registry.error().message;
    EXPECT_TRUE(
        registry.error().message.starts_with("FATAL: glass_window_breakable mesh 'glass_window_breakable_0' "
                                             "has AABB shape that doesn't read as a thin pane"));
  }
  // Lists of unequal length cannot come from map content, so this panics instead of returning an
  // error. One box with its name cleared gives counts of 1, 1, 1 and 0.
  LoadedMapHandles uneven = panes({{{0, 0, 0}, {1, 1, 0.01f}}});
  uneven.glass_window_breakable_raw_names.clear();
  EXPECT_PANIC((void)GlassRegistry::from_loaded_handles(uneven),
               "FATAL: glass_window_breakable_* parallel vecs in LoadedMapHandles disagree: mesh_handles=1 "
               "collider_handles=1 aabbs=1 raw_names=0. scene_loader bug.");
}

// Every pane is an entry of each snapshot: a map with more than a client takes is refused
// where it is loaded, not by every client at its first snapshot.
TEST(GlassRegistry, AMapHoldsAsManyPanesAsASnapshotMayCarry) {
  const Aabb pane{{0, 0, 0}, {1, 1, 0.01f}};
  auto most = GlassRegistry::from_loaded_handles(panes(std::vector<Aabb>(protocol::list_limits::kMaxGlassPanes, pane)));
  ASSERT_TRUE(most) << most.error().message;
  // Ids count up from 0, so the last of 4096 panes has id 4095.
  EXPECT_EQ(most->panes.back().id, protocol::list_limits::kMaxGlassPanes - 1);
  auto more = GlassRegistry::from_loaded_handles(panes(std::vector<Aabb>(protocol::list_limits::kMaxGlassPanes + 1, pane)));
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error().message, "the map has 4097 breakable glass panes, more than the 4096 a match can hold");
}

TEST(GlassRegistry, PanesOfALoadedMapAndTheirRebuild) {
  testing::MapFixture map;
  auto loaded = map.load(R"(
map glass
box material_concrete_floor  size 10 1 10   at 0 -0.5 0
box glass_window_breakable_a size 2 1 0.05  at 0 1.5 3
box glass_window_breakable_b size 0.05 1 2  at 3 1.5 0
)");
  ASSERT_TRUE(loaded);
  auto registry = GlassRegistry::from_loaded_handles(*loaded);
  ASSERT_TRUE(registry);
  ASSERT_EQ(registry->panes.size(), 2u);
  torvu::Graph& graph = map.scene.graph;
  // The collider is a child of its rigid body, so the body is reached through the parent. Breaking
  // and rebuilding below rely on this.
  EXPECT_EQ(graph[graph[registry->panes[0].collider_handle].parent()].name(), "GlassPane_0_body");
  // A shot ray passes through the pane; a player's query stops at it.
  const GlassPane& a = *std::find_if(registry->panes.begin(), registry->panes.end(), [](const GlassPane& p) {
    return p.raw_name == "glass_window_breakable_a";
  });
  // The ray runs from x = 0 along +z and would meet pane a, centred at z = 3, well within its
  // reach of 10. Pane b stands at x = 3, off the ray.
  EXPECT_FALSE(raycast_scene_and_get_hit_details(graph, {0, 1.5f, 0}, {0, 0, 1}, 10.0f));
  auto blocked = raycast_scene_and_get_hit_details_for_player_collision(graph, {0, 1.5f, 0}, {0, 0, 1}, 10.0f,
                                                                        std::nullopt);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->collider, a.collider_handle);

  // Broken: the collider goes; the round reset builds a new one.
  GlassPane pane = a;
  // Removing the body takes its child collider with it. The step then lets the physics world
  // follow the graph before the next query.
  graph.remove_node(graph[pane.collider_handle].parent());
  map.step();
  EXPECT_FALSE(raycast_scene_and_get_hit_details_for_player_collision(graph, {0, 1.5f, 0}, {0, 0, 1}, 10.0f,
                                                                      std::nullopt));
  const u16 id = pane.id;
  // Works on a copy of the pane, writing the new collider's handle into it. The registry's own
  // entry still holds the old handle.
  EXPECT_TRUE(rebuild_pane_collider(graph, pane));
  map.step();
  map.step();
  EXPECT_EQ(pane.id, id);
  // The rebuilt nodes carry a _round_reset suffix, which tells them from the nodes made at load;
  // the number in the name is still the pane's id.
  EXPECT_EQ(graph[pane.collider_handle].name(), "GlassPane_" + std::to_string(id) + "_collider_round_reset");
  EXPECT_EQ(graph[graph[pane.collider_handle].parent()].name(),
            "GlassPane_" + std::to_string(id) + "_body_round_reset");
  auto again = raycast_scene_and_get_hit_details_for_player_collision(graph, {0, 1.5f, 0}, {0, 0, 1}, 10.0f,
                                                                      std::nullopt);
  ASSERT_TRUE(again);
  // The query reports the handle stored by the rebuild, so a hit can be traced back to its pane
  // again.
  EXPECT_EQ(again->collider, pane.collider_handle);
}

}  // namespace varlen::game::glass_test
