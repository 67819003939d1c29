/*
 * Loads small maps written as text and checks how a node's name decides what the loader makes of
 * it. MapFixture loads the text into its own scene, and the returned LoadedMapHandles refers to
 * nodes in that scene's graph, so the fixture must outlive the handles. The first test follows one
 * map from classification through the bodies and colliders built from it to the log lines that
 * report them. The others cover a map whose movement courses are removed, content errors, and a
 * map without zones.
 */
#include "game/scene_loader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/map_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace varlen::game::scene_loader_test {

using testing::MapFixture;

// One node of every kind the loader classifies.
constexpr std::string_view kEveryKind = R"(
map every_kind
box material_concrete_floor              size 40 1 40  at 0 -0.5 0
box Floor.002                            size 4 1 4    at 30 -0.5 30
box material_wood_crate                  size 2 2 2    at 5 1 5
box Wall_material_wood_wallbang_30.001   size 2 3 0.2  at -5 1.5 0
box material_wood_door_wallbang_30       size 2 3 0.2  at -8 1.5 0
box material_wood_hatch_wallbang_30.002  size 2 3 0.2  at -8 1.5 3
box material_metal_panel_wallbang_50     size 2 3 0.2  at -11 1.5 0
box material_dirt_wallbang_15            size 2 3 0.2  at -14 1.5 0
box invisible_col_ledge                  size 4 2 1    at 10 1 10
box kill_zone_pit                        size 6 1 6    at 0 -10 30
box glass_window_breakable_1             size 2 1 0.05 at 3 1.5 -5
box glass_window_breakable_2             size 0.04 3 1 at 6 1.5 -5
box glass_window_breakable_shadow_blocker_1 size 2 1 0.05 at 9 1.5 -5
box Kill_Zone_Glass_Window_Breakable     size 1 1 1    at 12 -10 -5
box bomb_zone_red_A                      size 8 3 8    at 20 1.5 20
box bomb_zone_blue_B                     size 8 3 8    at -20 1.5 -20
box bomb_marker_A                        size 1 0.05 1 at 20 0.025 20
box sky_dome_1                           size 1 1 1    at 0 50 0
box Area_Long_A.003                      size 10 4 10  at 0 2 -15
box area_spawn_room                      size 6 4 6    at -15 2 15
box spawn_red_pad                        size 1 0.1 1  at 0 0.05 -18
box shadow_blocker_roof                  size 4 0.1 4  at 0 8 0
box ambience_birds                       size 1 1 1    at 0 5 0
box hdri_probe_1                         size 1 1 1    at 0 6 0
box props_no_col_chair                   size 1 1 1    at 2 0.5 2
box shader_no_col_water                  size 1 1 1    at 4 0.5 2
box speed_ramp                           size 2 1 2    at 0 0.5 12
marker Spawn_CT_1                        at 1 0 18
marker spawn_blue_1                      at -1 0 18
)";

// Sorts the names, so that a comparison does not depend on the order of the walk. Duplicates are
// kept, so a node listed twice would fail.
std::vector<std::string> names(const torvu::Graph& graph, const std::vector<NodeHandle>& handles) {
  std::vector<std::string> out;
  for (NodeHandle h : handles) out.emplace_back(graph[h].name());
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

TEST(SceneLoader, ClassifiesEveryNodeKindByName) {
  MapFixture map;
  // The listener has to exist before the load, whose messages are read back at the end of the
  // test.
  const auto log = torvu::Log::add_listener();
  auto loaded = map.load(kEveryKind);
  ASSERT_TRUE(loaded) << loaded.error().message;
  const LoadedMapHandles& h = *loaded;
  const torvu::Graph& graph = map.scene.graph;

  // Kill zones win over glass: a name with both tags is listed here and not among the panes.
  // Matching ignores case, as "Kill_Zone" and "kill_zone" both count.
  EXPECT_EQ(names(graph, h.kill_zone_meshes), (Names{"Kill_Zone_Glass_Window_Breakable", "kill_zone_pit"}));
  EXPECT_EQ(names(graph, h.bomb_zone_red_meshes), Names{"bomb_zone_red_A"});
  EXPECT_EQ(names(graph, h.bomb_zone_blue_meshes), Names{"bomb_zone_blue_B"});
  EXPECT_EQ(names(graph, h.bomb_marker_meshes), Names{"bomb_marker_A"});
  EXPECT_EQ(names(graph, h.invisible_col_meshes), Names{"invisible_col_ledge"});
  EXPECT_EQ(names(graph, h.sky_dome_meshes), Names{"sky_dome_1"});
  // shader_no_col_water has the same tag but is expected neither here nor among the collision
  // meshes.
  EXPECT_EQ(names(graph, h.no_col_meshes), Names{"props_no_col_chair"});
  // Markers and boxes both count as spawns. The pad is a box, yet it is absent from the collision
  // meshes below.
  EXPECT_EQ(names(graph, h.spawn_nodes), (Names{"Spawn_CT_1", "spawn_blue_1", "spawn_red_pad"}));
  // The wallbang tag may follow any beginning, and a numeric suffix such as ".001" does not hide
  // it. These meshes also appear in the collision list.
  EXPECT_EQ(names(graph, h.wallbang_meshes),
            (Names{"Wall_material_wood_wallbang_30.001", "material_dirt_wallbang_15",
                   "material_metal_panel_wallbang_50", "material_wood_door_wallbang_30",
                   "material_wood_hatch_wallbang_30.002"}));
  // A normal map keeps its speed ramp as collision.
  EXPECT_EQ(names(graph, h.collision_meshes),
            (Names{"Floor.002", "Wall_material_wood_wallbang_30.001", "invisible_col_ledge",
                   "material_concrete_floor", "material_dirt_wallbang_15", "material_metal_panel_wallbang_50",
                   "material_wood_crate", "material_wood_door_wallbang_30",
                   "material_wood_hatch_wallbang_30.002", "speed_ramp"}));
  // The material tag must open the name: "Wall_material_wood..." is untagged concrete.
  EXPECT_EQ(h.untagged_collision_mesh_count, 3u);

  // The prefix and the ".003" suffix are dropped from the callout while its case and underscores
  // stay: Area_Long_A.003 becomes Long_A.
  ASSERT_EQ(h.area_callouts.size(), 2u);
  std::vector<std::string> callouts{h.area_callouts[0].first, h.area_callouts[1].first};
  std::sort(callouts.begin(), callouts.end());
  EXPECT_EQ(callouts, (Names{"Long_A", "spawn_room"}));
  // Area markers only delimit a space, so the loader hides their meshes.
  for (NodeHandle area : h.area_marker_meshes) EXPECT_FALSE(graph[area].base().visibility());
  const auto long_a = std::find_if(h.area_callouts.begin(), h.area_callouts.end(),
                                   [](const auto& a) { return a.first == "Long_A"; });
  // The box is 10 wide around x = 0 and z = -15, so x starts at -5 and z ends at -10.
  EXPECT_NEAR(long_a->second.min.x, -5.0f, 1e-4f);
  EXPECT_NEAR(long_a->second.max.z, -10.0f, 1e-4f);

  // The glass lists run in parallel, in walk order.
  ASSERT_EQ(h.glass_window_breakable_mesh_handles.size(), 2u);
  EXPECT_EQ(h.glass_window_breakable_collider_handles.size(), 2u);
  EXPECT_EQ(h.glass_window_breakable_aabbs.size(), 2u);
  // Compared without sorting: entry 0 of the raw names must belong to mesh 0, since code that uses
  // these lists pairs them by index.
  EXPECT_EQ(h.glass_window_breakable_raw_names,
            (Names{std::string(graph[h.glass_window_breakable_mesh_handles[0]].name()),
                   std::string(graph[h.glass_window_breakable_mesh_handles[1]].name())}));
  // Pane nodes are numbered by their place in the lists, and each collider hangs under the body
  // with the same number.
  EXPECT_EQ(graph[h.glass_window_breakable_collider_handles[0]].name(), "GlassPane_0_collider");
  const auto* pane = graph.try_get_as<torvu::Collider>(h.glass_window_breakable_collider_handles[0]);
  ASSERT_TRUE(pane);
  // The second mask leaves out bit 0x10, the one bit set in the first.
  EXPECT_EQ(pane->collision_groups(),
            (torvu::InteractionGroups{torvu::BitMask{0x10}, torvu::BitMask{0xFFFFFFE5}}));
  EXPECT_EQ(graph[graph[h.glass_window_breakable_collider_handles[0]].parent()].name(), "GlassPane_0_body");

  // Bodies: per material in material order, wallbang groups by material then softness, then the
  // invisible, kill-zone, bomb-zone and pane bodies.
  EXPECT_EQ(names(graph, h.collision_bodies).size(), h.collision_bodies.size());
  // Collected without sorting, unlike names(), because the order of the bodies is what the next
  // check pins.
  std::vector<std::string> bodies;
  for (NodeHandle b : h.collision_bodies) bodies.emplace_back(graph[b].name());
  // A body exists just where a group has meshes: the metal panel is a wallbang mesh, so there is
  // no MapCollision_metal. The Wall_ mesh has no leading material tag and lands in
  // Wallbang_concrete_30.
  EXPECT_EQ(bodies,
            (Names{"MapCollision_concrete", "MapCollision_wood", "Wallbang_concrete_30", "Wallbang_dirt_15",
                   "Wallbang_wood_30", "Wallbang_metal_50", "InvisibleCollision", "KillZoneCollision",
                   "BombZoneRedCollision", "BombZoneBlueCollision", "GlassPane_0_body", "GlassPane_1_body"}));
  EXPECT_EQ(graph[h.concrete_body].name(), "MapCollision_concrete");
  // Every MapCollision_ and Wallbang_ collider has a material; only wallbang ones a softness.
  EXPECT_EQ(h.collider_materials.size(), 6u);
  EXPECT_EQ(h.collider_softness.size(), 4u);
  // A collider's parent is its body, whose name ends with the softness, so the map entry can be
  // checked against the name.
  for (const auto& [collider, softness] : h.collider_softness) {
    const std::string_view body = graph[graph[collider].parent()].name();
    EXPECT_TRUE(body.ends_with("_" + std::to_string(softness))) << body;
  }
  // at(0) throws if no kill zone was built, where plain indexing would be undefined.
  for (NodeHandle sensor :
       {h.bomb_zone_red_collider, h.bomb_zone_blue_collider, h.kill_zone_colliders.at(0)}) {
    ASSERT_TRUE(graph.try_get_as<torvu::Collider>(sensor));
    EXPECT_TRUE(graph.try_get_as<torvu::Collider>(sensor)->is_sensor());
    EXPECT_FALSE(h.collider_materials.contains(sensor));
  }
  // Neither the invisible collider nor the panes have a material, so code that looks one up must
  // allow for a missing entry.
  EXPECT_FALSE(h.collider_materials.contains(h.invisible_col_collider));
  for (NodeHandle c : h.glass_window_breakable_collider_handles)
    EXPECT_FALSE(h.collider_materials.contains(c));
  // Natives exist after the step.
  for (const auto& [collider, material] : h.collider_materials)
    EXPECT_TRUE(graph.try_get_as<torvu::Collider>(collider)->native().is_valid());

  std::vector<std::string> lines;
  while (auto m = log->try_recv()) lines.push_back(m->text);
  // Matches the start of a line, so a text given here may stop before the end of the message.
  auto logged = [&](std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(text); });
  };
  EXPECT_TRUE(logged("scene_loader: instantiated map 'data/maps/every_kind/map.glb'"));
  // The log shows the callout with a space, "Long A", while the stored one keeps its underscore.
  // The minimum is centre less half the size: 0 - 5, 2 - 2 and -15 - 5.
  EXPECT_TRUE(logged("scene_loader: area 'Area_Long_A.003' → callout='Long A' aabb_min=[-5.00,0.00,-20.00]"));
  EXPECT_TRUE(logged("scene_loader: untagged collision mesh 'Floor.002' — defaulting to concrete."));
  EXPECT_TRUE(logged("scene_loader: built Wallbang_wood_30 with 2 mesh(es)"));
  // The three are the tagged floor, Floor.002 and speed_ramp, the last two being concrete by
  // default.
  EXPECT_TRUE(logged("scene_loader: built MapCollision_concrete with 3 mesh(es)"));
  // The 10 collision meshes include the invisible one and the five wallbang meshes, so the groups
  // in this line overlap and do not add up.
  EXPECT_TRUE(logged(
      "scene_loader: collected 10 collision meshes (1 invisible_col, 3 untagged), 2 kill-zone, 1 red-zone, "
      "1 blue-zone, 1 bomb-marker, 1 sky-dome, 3 spawn, 2 area-callout"));
  EXPECT_TRUE(logged("scene_loader: collected 2 glass_window_breakable pane(s)"));
}

TEST(SceneLoader, TheNetcodeTestMapDropsItsMovementCourses) {
  MapFixture map;
  // The map's name decides here: speed_ramp stays as collision in every_kind above and is removed
  // in this map.
  const std::string text = R"(
map test_netcode
box material_concrete_floor size 20 1 20 at 0 -0.5 0
box speed_ramp              size 2 1 2   at 0 0.5 5
box surf_01                 size 2 1 2   at 3 0.5 5
box stairs                  size 2 1 2   at 6 0.5 5
box testwall                size 2 1 2   at 9 0.5 5
)";
  const auto log = torvu::Log::add_listener();
  auto loaded = map.load(text);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(names(map.scene.graph, loaded->collision_meshes), Names{"material_concrete_floor"});
  usize removals = 0;
  // Each matching line adds one, so the total of 4 stands for the ramp, surf_01, stairs and
  // testwall. The floor stays.
  while (auto m = log->try_recv())
    removals += m->text.starts_with("scene_loader: removing netcode-irrelevant mesh: ");
  EXPECT_EQ(removals, 4u);
}

TEST(SceneLoader, ContentErrorsAreReturned) {
  struct Case {
    std::string_view box;
    std::string_view message;
  };
  // The suffix is dropped before the callout is tested for emptiness, so "area_.001" fails like
  // "area_", but the message quotes the name in full. Softness 0 lies just below the allowed
  // range.
  const Case cases[] = {
      {"area_",
       "FATAL: area marker 'area_' has empty callout (just 'area_' with nothing after). Rename it in Blender "
       "to "
       "area_<callout>, e.g. area_Bathroom or area_Long_A."},
      {"area_.001",
       "FATAL: area marker 'area_.001' has empty callout (just 'area_' with nothing after). Rename it in "
       "Blender to area_<callout>, e.g. area_Bathroom or area_Long_A."},
      {"wall_wallbang_0", "FATAL: wallbang mesh 'wall_wallbang_0': softness 0 out of range [1, 9999]."},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, so nothing left by a failed load can reach the next one.
    MapFixture map;
    auto loaded = map.load("map broken\nbox material_concrete_floor size 4 1 4\nbox " + std::string(c.box) +
                           " at 0 3 0\n");
    ASSERT_FALSE(loaded) << c.box;
    EXPECT_EQ(loaded.error().message, c.message);
  }
  MapFixture missing;
  // Calls the loader directly, since the fixture's load would supply a map from text. The path
  // names a map this test never creates.
  auto none = load_map_into(missing.scene, missing.manager(), "data/maps/none/map.glb");
  ASSERT_FALSE(none);
  // Checks the beginning alone; what follows the colon is the underlying reason, which is not
  // pinned.
  EXPECT_TRUE(none.error().message.starts_with("FATAL: failed to load map 'data/maps/none/map.glb': "))
      << none.error().message;
}

// Absent zones give empty lists and none handles, so callers must test is_none() before they look
// a handle up in the graph.
TEST(SceneLoader, AMapWithoutZonesBuildsNoZoneBodies) {
  MapFixture map;
  auto loaded = map.load("map plain\nbox material_grass_field size 10 1 10 at 0 -0.5 0\n");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->kill_zone_colliders.empty());
  EXPECT_TRUE(loaded->bomb_zone_red_collider.is_none());
  EXPECT_TRUE(loaded->bomb_zone_blue_collider.is_none());
  EXPECT_TRUE(loaded->invisible_col_collider.is_none());
  // The floor is grass, so no concrete body is built and its handle stays none. The single body is
  // the one for grass.
  EXPECT_TRUE(loaded->concrete_body.is_none());
  ASSERT_EQ(loaded->collision_bodies.size(), 1u);
  EXPECT_EQ(map.scene.graph[loaded->collision_bodies[0]].name(), "MapCollision_grass");
}

}  // namespace varlen::game::scene_loader_test
