/*
 * Loads generated maps all the way into a client's game record and scene, and checks what the load
 * leaves behind: spawns, lights, materials, hidden markers, camera and log lines. Other cases take
 * a map away again, have stages refuse one, or stop the program on a broken precondition. MapLoad
 * carries the game, the scenes and the load itself; its parts are set up before the load wherever
 * the load reads them or records into them. The last two cases also render the loaded scene
 * through a GL context and judge the pixels.
 */
#include "client/map/game/map_load_finish.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numbers>
#include <string_view>
#include <type_traits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "audio/map_ambience_support.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
#include "map/game/map_frame_support.hpp"
#include "map/game/map_load_support.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/data_set.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/gltf_builder.hpp"
#include "varlen-tools/map_description.hpp"

namespace varlen::client::map_load_finish_test {
namespace {

using map_test::count_of;
using map_test::GeneratedData;
using map_test::kYard;
using map_test::MapLoad;
using map_test::named;
using map_test::subtree;
using map_test::write_glb;
using map_test::write_map;
using torvu::Graph;
using Level = game::log::Level;
constexpr std::string_view kTarget = "client::game_map_load";

TEST(ClientMapLoad, YardBecomesTheLitPlayableScene) {
  MapLoad load;
  // Placed before the load because the load sets the camera from it: the camera check at the end
  // expects this point raised by 1.8.
  load.game.player.state.position = game::WorldPos(-34.0f, 0.0f, 0.0f);
  // The sink has to exist before the load to hold the lines checked below.
  game::log::CaptureSink log;
  auto done = load.load(kYard);
  ASSERT_TRUE(done) << done.error().message;
  Game& game = load.game;
  const Graph& graph = load.graph();

  EXPECT_TRUE(game.map_scene.map_loaded);
  EXPECT_EQ(game.map_scene.current_map_path, std::string(kYard));
  EXPECT_FALSE(game.map_join.pending_map_load);
  ASSERT_TRUE(graph.try_get_node(game.map_scene.map_root));

  // Spawns: five a side, facing the map, each with its line.
  ASSERT_EQ(game.map_scene.spawns_red.size(), 5u);
  ASSERT_EQ(game.map_scene.spawns_blue.size(), 5u);
  // Red's spawns lie at x = -34 and look towards +x, a yaw of +90 degrees; blue's lie opposite and
  // get -90. The loop also shows that all five red ones share the same x.
  for (const auto& [position, yaw] : game.map_scene.spawns_red) {
    EXPECT_NEAR(position.x, -34.0f, 1e-4f);
    EXPECT_NEAR(yaw, std::numbers::pi_v<f32> / 2, 1e-4f);
  }
  for (const auto& [position, yaw] : game.map_scene.spawns_blue) EXPECT_NEAR(yaw, -std::numbers::pi_v<f32> / 2, 1e-4f);
  EXPECT_TRUE(log.contains("Found red spawn: spawn_red_1 at [-34.0, 0.0, 0.0] yaw=90 deg"));
  EXPECT_TRUE(log.contains("Found blue spawn: spawn_blue_1 at [34.0, 0.0, 0.0] yaw=-90 deg"));
  // Two fates for markers: spawn and area nodes are taken out of the graph once they have been
  // read, while the bomb and collision nodes below stay in it and are only made invisible.
  EXPECT_TRUE(named(graph, "spawn_red_1").empty());
  EXPECT_TRUE(named(graph, "area_Mid").empty());
  for (std::string_view hidden : {"bomb_zone_blue_A", "bomb_marker_A", "invisible_col_rim_north"}) {
    ASSERT_EQ(named(graph, hidden).size(), 1u) << hidden;
    EXPECT_FALSE(graph[named(graph, hidden)[0]].base().visibility()) << hidden;
  }
  for (NodeHandle h : subtree(graph, game.map_scene.map_root))
    EXPECT_FALSE(graph[h].base().frustum_culling()) << graph[h].name();

  // The pane: forward, shadowless, on the one glass material.
  const NodeHandle pane = named(graph, "glass_window_breakable_mid_north").at(0);
  const auto* pane_mesh = graph.try_get_as<torvu::Mesh>(pane);
  ASSERT_NE(pane_mesh, nullptr);
  EXPECT_EQ(pane_mesh->render_path.get(), torvu::RenderPath::Forward);
  EXPECT_FALSE(pane_mesh->base.cast_shadows());
  ASSERT_EQ(game.map_scene.glass_registry.panes.size(), 1u);

  // Lights: one sun, the three lamps, none imported.
  const auto suns = named(graph, "SunLight");
  ASSERT_EQ(suns.size(), 1u);
  EXPECT_EQ(suns[0], game.map_scene.map_sun_light);
  EXPECT_EQ(count_of<torvu::DirectionalLight>(graph), 1u);
  const auto* sun = graph.try_get_as<torvu::DirectionalLight>(suns[0]);
  EXPECT_FLOAT_EQ(sun->base_light.intensity.get(), 2.0f);
  EXPECT_EQ(sun->csm_options.get().split_options,
            torvu::FrustumSplitOptions::absolute({15.0f, 50.0f, 100.0f}));
  EXPECT_FLOAT_EQ(sun->csm_options.get().shadow_bias, 0.00025f);
  // The sun hangs on the graph's root and not below map_root. Removing the map's subtree therefore
  // does not reach it, and it has to be removed through its own handle.
  EXPECT_EQ(graph[suns[0]].base().parent(), graph.root());
  EXPECT_EQ(count_of<torvu::PointLight>(graph), 3u);
  EXPECT_EQ(count_of<torvu::SpotLight>(graph), 0u);
  EXPECT_EQ(game.map_scene.map_runtime_lights.size(), 3u);
  for (auto [name, radius, candela] :
       {std::tuple{"lamp_a", 12.0f, 120.0f}, std::tuple{"lamp_b", 12.0f, 120.0f},
        std::tuple{"lamp_mid", 9.0f, 300.0f}}) {
    const auto found = named<torvu::PointLight>(graph, name);
    ASSERT_EQ(found.size(), 1u) << name;
    const auto* lamp = graph.try_get_as<torvu::PointLight>(found[0]);
    ASSERT_NE(lamp, nullptr) << name;
    EXPECT_FLOAT_EQ(lamp->radius.get(), radius) << name;
    // The file's candela times 4 pi, divided by 683: 120 gives about 2.208 and 300 about 5.520.
    EXPECT_FLOAT_EQ(lamp->base_light.intensity.get(), candela * 12.566371f / 683.0f) << name;
  }
  // The four are the sun and the three lamps. The imported nodes go and the load's own lights take
  // their place, which is why the counts above are 1 and 3 and not twice that.
  EXPECT_TRUE(log.contains("[MAP] removed 4 imported light nodes from the map subtree"));
  EXPECT_TRUE(log.contains("[MAP] 4 KHR_lights_punctual lights found in data/maps/yard/map_baked.glb"));

  // Materials: one map_default material per source, with its texels; the roof blocker casts on
  // its shared material; the sky dome on the standard shader.
  ASSERT_TRUE(game.map_scene.custom_shaders);
  const auto map_default = game.map_scene.custom_shaders->shaders_by_stem.at("map_default");
  EXPECT_FALSE(game.map_scene.map_default_materials.empty());
  // insert reports false for a value already present, so two entries sharing one resource would
  // fail here.
  std::unordered_set<torvu::Uuid> uuids;
  for (const auto& material : game.map_scene.map_default_materials) {
    EXPECT_TRUE(uuids.insert(material.resource_uuid()).second);
    auto data = material.data_ref();
    EXPECT_EQ(data->shader(), map_default);
    EXPECT_TRUE(data->texture("metallicRoughnessTexture").has_value());
    // The shaders get the direction with its sign turned round from sun_dir; the viewmodel's
    // cached copy below follows the same rule.
    EXPECT_EQ(*data->property("sunDirection"), torvu::MaterialProperty(-game.map_scene.sun_dir));
  }
  const NodeHandle blocker = named(graph, "shadow_blocker_mid_roof").at(0);
  const auto* blocker_mesh = graph.try_get_as<torvu::Mesh>(blocker);
  EXPECT_TRUE(blocker_mesh->base.cast_shadows());
  EXPECT_EQ(blocker_mesh->render_path.get(), torvu::RenderPath::Forward);
  {
    auto data = torvu::Resource<torvu::Material>(blocker_mesh->surfaces.get()[0].material.get()).data_ref();
    EXPECT_EQ(data->shader(), game.map_scene.custom_shaders->shaders_by_stem.at("shadow_blocker"));
  }
  const auto* dome = graph.try_get_as<torvu::Mesh>(named(graph, "sky_dome").at(0));
  {
    auto data = torvu::Resource<torvu::Material>(dome->surfaces.get()[0].material.get()).data_ref();
    EXPECT_EQ(data->shader(), torvu::standard_shader().resource);
  }
  // The 2 is the sun's intensity from above, already multiplied into the colour that the
  // viewmodels cache.
  const glm::vec3 sun_color = game.map_scene.sun_color_linear * 2.0f;
  EXPECT_EQ(game.arms.viewmodel.cached_sun_dir, -game.map_scene.sun_dir);
  EXPECT_EQ(game.arms.offhand_viewmodel.cached_sun_color, sun_color);

  // Stops before the number of collision meshes, which this test leaves open.
  EXPECT_TRUE(log.contains("Map loaded: 5 red spawns, 5 blue spawns, "));
  // The camera stands 1.8 m above the player.
  EXPECT_EQ(graph[game.camera].base().local_transform().position().get(), glm::vec3(-34.0f, 1.8f, 0.0f));
  EXPECT_TRUE(log.contains("Initial player yaw 0 deg at [-34.0, 0.0, 0.0]"));
}

TEST(ClientMapLoad, TwoLoadsLeaveOneSunAndOneSetOfLamps) {
  MapLoad load;
  ASSERT_TRUE(load.load(kYard));
  // The total is compared after the second load as well: it catches any node left over from the
  // first map, also one whose name or type is not checked here.
  const u32 nodes_after_first = load.graph().node_count();
  remove_previous_map(load.game.map_scene, load.game.area_display, load.game.bot_nav, load.scene());
  EXPECT_TRUE(load.game.map_scene.map_runtime_lights.empty());
  EXPECT_TRUE(load.game.map_scene.spawns_red.empty());
  load.game.map_scene.map_loaded = false;
  ASSERT_TRUE(load.load(kYard));
  EXPECT_EQ(named(load.graph(), "SunLight").size(), 1u);
  EXPECT_EQ(count_of<torvu::PointLight>(load.graph()), 3u);
  EXPECT_EQ(load.graph().node_count(), nodes_after_first);
  EXPECT_EQ(load.game.map_scene.spawns_red.size(), 5u);
}

// Every row of the bot's navigation of a map, set away from its start value.
template <class T>
void fill_navigation_row(T& value) {
  // The cache counts as set once it holds an entry, so it gets one under a made-up key. The other
  // rows are optionals, for which a default value is enough to differ from the start.
  if constexpr (std::is_same_v<T, bot::FlowFieldCache>)
    value.emplace("bomb_red_0", bot::FlowField{});
  else
    value.emplace();
}
// The counterpart of fill_navigation_row: what that function sets has to read as not fresh here,
// or the test would pass without showing anything.
template <class T>
bool navigation_row_is_fresh(const T& value) {
  if constexpr (std::is_same_v<T, bot::FlowFieldCache>)
    return value.empty();
  else
    return !value.has_value();
}
// The row list expands this for the fields of every owner, not just the navigation's. In a
// template the untaken `if constexpr` branch is not instantiated, so fields without an emplace()
// still compile.
template <bool Owned, class T>
void fill_if(T& value) {
  if constexpr (Owned) fill_navigation_row(value);
}
template <bool Owned, class T>
void expect_fresh_if(const T& value, std::string_view name) {
  if constexpr (Owned) {
    EXPECT_TRUE(navigation_row_is_fresh(value)) << name;
  }
}

// The grid, the flow fields and a refused build belong to the map they came from: removing it
// and loading the next start every row of the bot's navigation afresh.
TEST(ClientMapLoad, EveryRowOfTheBotNavigationStartsAfreshWithTheNextMap) {
  MapLoad load;
  ASSERT_TRUE(load.load(kYard));
  Game& g = load.game;
  // Each round fills the rows and then expects them empty. The first empties them by removing the
  // map, the second by a load with no removal in between, so both paths have to clear them on
  // their own.
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "the next load" : "the removal");
// The included list calls the macro once for each row, and the owner's name, compared at compile
// time, picks the navigation's. A new row under bot_nav is thus covered without a change here, as
// long as its type is one that fill_navigation_row can set.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  fill_if<std::string_view(#owner) == "bot_nav">(g.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
    if (reload) {
      g.map_scene.map_loaded = false;
      ASSERT_TRUE(load.load(kYard));
    } else {
      remove_previous_map(g.map_scene, g.area_display, g.bot_nav, load.scene());
    }
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_fresh_if<std::string_view(#owner) == "bot_nav">(g.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  }
}

// A row of the loaded map at its start value: empty, absent, unset or as a fresh record has it.
template <class T>
bool map_row_is_fresh(const T& value, const T& fresh) {
  // The first branch that fits decides. The registry is judged by its panes, handles by is_none,
  // containers and strings by empty, optionals by has_value. Whatever remains, such as a flag or a
  // vector, is compared with the same row of a newly made Game.
  if constexpr (std::is_same_v<T, game::GlassRegistry>)
    return value.panes.empty();
  else if constexpr (requires { value.is_none(); })
    return value.is_none();
  else if constexpr (requires { value.empty(); })
    return value.empty();
  else if constexpr (requires { value.has_value(); })
    return !value.has_value();
  else
    return value == fresh;
}
// Used on both sides of the removal: with `fresh_expected` false the row must have been filled,
// with true it must be back at its start value.
template <bool Owned, class T>
void expect_map_row(const T& value, const T& fresh, bool fresh_expected, std::string_view name) {
  if constexpr (Owned) {
    EXPECT_EQ(map_row_is_fresh(value, fresh), fresh_expected) << name;
  }
}

// Everything the map record holds came from one map: after a real load and the rows the load
// leaves alone set by hand, the removal starts every row afresh and takes each node the record
// named out of the scene.
TEST(ClientMapLoad, RemovalStartsEveryRowOfTheMapAfreshAndTakesItsNodes) {
  MapLoad load;
  ASSERT_TRUE(load.load(kYard));
  Game& g = load.game;
  Graph& graph = load.graph();
  // The area overlay is given a node and a name by hand, so that the removal has something to take
  // away there too.
  g.area_display.area_overlay_visible = true;
  g.area_display.area_overlay_handles.push_back(
      torvu::PivotBuilder(torvu::BaseBuilder().with_name("AreaOverlay")).build(graph));
  g.area_display.current_area = "Long A";
  // A unit vector (0.36 + 0.64 = 1) that is set by hand to differ from the start value.
  g.map_scene.sun_dir = glm::vec3(0.0f, -0.6f, 0.8f);
  // The yard has neither a kill zone nor foliage.
  g.map_scene.kill_zone_collider = torvu::PivotBuilder(torvu::BaseBuilder().with_name("KillZone")).build(graph);
  g.map_scene.foliage_materials.emplace_back(
      torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
  // A default-made record, the reference for the rows that have no empty state of their own.
  const Game fresh;
// Before the removal every row has to differ from its start, or the check afterwards would prove
// nothing for it. A new map_scene row that the yard does not fill fails here until this test sets
// it by hand.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_map_row<std::string_view(#owner) == "map_scene">(g.VARLEN_GAME_PATH(owner, name), \
                                                          fresh.VARLEN_GAME_PATH(owner, name), false, #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // The handles are copied out now because the removal empties the lists they come from.
  std::vector<NodeHandle> nodes{g.map_scene.map_root, g.map_scene.map_sun_light};
  for (const std::vector<NodeHandle>* list :
       {&g.map_scene.map_collision_bodies, &g.map_scene.bomb_zone_red_indicators,
        &g.map_scene.bomb_zone_blue_indicators, &g.map_scene.spawn_markers, &g.area_display.area_overlay_handles,
        &g.map_scene.map_runtime_lights})
    nodes.insert(nodes.end(), list->begin(), list->end());
  for (const SkyLabel& label : g.map_scene.sky_labels) nodes.push_back(label.sprite);
  for (NodeHandle h : nodes) ASSERT_TRUE(graph.try_get_node(h));

  remove_previous_map(g.map_scene, g.area_display, g.bot_nav, load.scene());
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_map_row<std::string_view(#owner) == "map_scene">(g.VARLEN_GAME_PATH(owner, name), \
                                                          fresh.VARLEN_GAME_PATH(owner, name), true, #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // A handle to a removed node finds nothing, so each node that was alive a moment ago must now be
  // missing.
  for (NodeHandle h : nodes) EXPECT_FALSE(graph.try_get_node(h)) << h.index();
}

// The yard has no spot light, so this map is what covers building one. The sizes and angles are
// read back from the light in the graph.
TEST(ClientMapLoad, TestRendersSpotLightIsBuiltFromTheFile) {
  MapLoad load;
  ASSERT_TRUE(load.load("data/maps/_tests/test_render/map_baked.glb"));
  const auto spots = named<torvu::SpotLight>(load.graph(), "test_spot");
  ASSERT_EQ(spots.size(), 1u);
  const auto* spot = load.graph().try_get_as<torvu::SpotLight>(spots[0]);
  ASSERT_NE(spot, nullptr);
  EXPECT_FLOAT_EQ(spot->hotspot_cone_angle.get(), 0.6f);
  EXPECT_FLOAT_EQ(spot->falloff_angle_delta.get(), 1.2f);
  EXPECT_FLOAT_EQ(spot->distance.get(), 12.0f);
  const auto red = named<torvu::PointLight>(load.graph(), "test_red");
  ASSERT_EQ(red.size(), 1u);
  EXPECT_FLOAT_EQ(load.graph().try_get_as<torvu::PointLight>(red[0])->radius.get(), 8.0f);
}

TEST(ClientMapLoad, SpawnPointsFromNamesAndRotations) {
  MapLoad load;
  using tools::GltfNode;
  tools::GltfDocument d;
  // Two turns on either side of a limit. The one of 0.005 rad counts as no rotation, and the spawn
  // gets its team's default yaw; the one of 0.02 rad is kept as the yaw.
  const glm::quat turn = glm::angleAxis(0.005f, glm::vec3(0, 1, 0));
  const glm::quat keep = glm::angleAxis(0.02f, glm::vec3(0, 1, 0));
  // Each name is a case of its own: upper case still matches, a name with both colours counts as
  // red, a name with neither is no spawn, and `area_spawn_red` is none because `spawn` does not
  // start it. Node 1 is a child of node 0, so it is missing from the roots.
  d.nodes = {
      {.name = "Spawn_RED_outer", .translation = {1, 0, 0}, .children = {1}},
      {.name = "spawn_red_inner", .translation = {0, 0, 2}},
      {.name = "spawn_blue_a", .rotation = turn},
      {.name = "spawn_blue_b", .rotation = keep},
      {.name = "spawn_red_and_blue"},
      {.name = "spawn_grey"},
      {.name = "area_spawn_red"},
  };
  d.roots = {0, 2, 3, 4, 5, 6};
  game::log::CaptureSink log;
  auto done = load.load(write_glb("spawns", d));
  ASSERT_TRUE(done) << done.error().message;
  const auto& red = load.game.map_scene.spawns_red;
  const auto& blue = load.game.map_scene.spawns_blue;
  ASSERT_EQ(red.size(), 3u);  // the outer, the nested one and the one naming both colours
  ASSERT_EQ(blue.size(), 2u);
  std::vector<glm::vec3> red_positions;
  for (const auto& [p, yaw] : red) {
    red_positions.push_back(p);
    EXPECT_NEAR(yaw, 1.5707964f, 1e-6f);
  }
  // The nested spawn is stored with its world position: (1, 0, 0) from the parent plus (0, 0, 2)
  // of its own. It is searched for, since the order of the list is not checked.
  EXPECT_NE(std::find(red_positions.begin(), red_positions.end(), glm::vec3(1, 0, 2)), red_positions.end());
  // Sorted so that the order of the list does not matter: the default of -pi/2 comes first, the
  // kept 0.02 second.
  std::vector<f32> blue_yaws = {blue[0].second, blue[1].second};
  std::sort(blue_yaws.begin(), blue_yaws.end());
  EXPECT_NEAR(blue_yaws[0], -1.5707964f, 1e-6f);
  EXPECT_NEAR(blue_yaws[1], 0.02f, 1e-5f);
  // Both nested spawns went, whichever the list named first.
  EXPECT_TRUE(named(load.graph(), "Spawn_RED_outer").empty());
  EXPECT_TRUE(named(load.graph(), "spawn_red_inner").empty());
  // The nodes carry no meshes, hence no collision meshes.
  EXPECT_TRUE(log.contains("Map loaded: 3 red spawns, 2 blue spawns, 0 collision meshes"));
}

TEST(ClientMapLoad, GlassBlockersAreHiddenByTheirExactName) {
  MapLoad load;
  auto done = load.load(write_map(R"(
map glassy
box material_concrete_floor                       size 10 1 10 at 0 -0.5 0
box glass_window_breakable_a                      size 2 1 0.05 at 0 1.5 0
box x_shadow_blocker_glass_window_breakable_1     size 2 1 0.05 at 3 1.5 0
box Shadow_Blocker_Glass_Window_Breakable_2       size 2 1 0.05 at 6 1.5 0
)"));
  ASSERT_TRUE(done) << done.error().message;
  const Graph& graph = load.graph();
  // The name is found anywhere in the node's name, so the leading `x_` does not matter, but upper
  // and lower case do: the capitalised one stays visible. Spawn names, by contrast, match in any
  // case.
  EXPECT_FALSE(graph[named(graph, "x_shadow_blocker_glass_window_breakable_1").at(0)].base().visibility());
  EXPECT_TRUE(graph[named(graph, "Shadow_Blocker_Glass_Window_Breakable_2").at(0)].base().visibility());
  // No kill zone is described in this map, so the handle keeps its empty value.
  EXPECT_TRUE(load.game.map_scene.kill_zone_collider.is_none());
  const auto* pane = graph.try_get_as<torvu::Mesh>(named(graph, "glass_window_breakable_a").at(0));
  auto data = torvu::Resource<torvu::Material>(pane->surfaces.get()[0].material.get()).data_ref();
  EXPECT_EQ(data->shader().data_ref()->definition.name, "glass_window");
}

TEST(ClientMapLoad, ARefusedStageReturnsItsTextAndLeavesTheSceneAsItWas) {
  const std::string description = R"(
map refused
box material_concrete_floor          size 10 1 10 at 0 -0.5 0
box shader_bake_water                size 1 1 1   at 0 0.5 0
marker spawn_red_1                   at 0 0 0
light point lamp                     at 0 3 0 intensity 10
)";
  // One MapLoad serves all four refusals in turn. Each must bring the node count back to `before`,
  // and a later one would show what an earlier one had left.
  MapLoad load;
  const std::string path = write_map(description);
  const u32 before = load.graph().node_count();
  // The stem has no definition: the custom shader stage refuses the map after the loader, the
  // markers and the glass have run.
  auto done = load.load(path);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message,
            "FATAL: custom shader 'water' missing. Expected data/shaders/water.shaderdef. IO error: No such "
            "file or "
            "directory (os error 2)");
  // The map had already put its floor, spawn and lamp into the graph; the refusal has to take all
  // of it out and leave the record at its start values too.
  EXPECT_EQ(load.graph().node_count(), before);
  EXPECT_FALSE(load.game.map_scene.map_loaded);
  EXPECT_TRUE(load.game.map_scene.map_root.is_none());
  EXPECT_TRUE(load.game.map_scene.spawns_red.empty());
  EXPECT_TRUE(load.game.map_scene.map_collision_bodies.empty());

  // The loader's own refusal (an area without a callout) leaves nothing either.
  const std::string empty_area = write_map(R"(
map no_callout
box material_concrete_floor          size 10 1 10 at 0 -0.5 0
box area_                            size 2 2 2 at 0 1 0
)");
  auto refused = load.load(empty_area);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("FATAL: area marker 'area_' has empty callout"));
  EXPECT_EQ(load.graph().node_count(), before);

  // An ambience marker naming a recording the data set lacks is the ambience stage's error.
  const std::string silent = write_map(R"(
map no_recording
box material_concrete_floor          size 10 1 10 at 0 -0.5 0
volume ambience_-20_soft_fire_loop   size 4 4 4   at 0 2 0
)");
  // The last part of the marker's name is the recording: `ambience_-20_soft_fire_loop` asks for
  // fire_loop.ogg.
  auto unheard = load.load(silent);
  ASSERT_FALSE(unheard);
  // Only the beginning is compared, because the list of stems that follows depends on the data
  // set.
  EXPECT_TRUE(unheard.error().message.starts_with(
      "FATAL: ambient marker 'ambience_-20_soft_fire_loop' references missing file "
      "'data/sounds/ambience/fire_loop.ogg' (every ambience_* marker must resolve to an existing .ogg). "
      "available stems: "))
      << unheard.error().message;
  EXPECT_EQ(load.graph().node_count(), before);
  EXPECT_FALSE(load.game.audio.ambient_sounds.has_value());

  // A sun that is not a number is the light stage's error.
  tools::GltfDocument d;
  d.lights = {{.name = "sun", .type = tools::GltfLight::Type::Directional, .range = {}}};
  // Scales beyond the float range along Z: the light's axis is infinite, its direction not a number.
  d.nodes = {{.name = "holder", .scale = {1, 1, 3e38f}, .children = {1}},
             {.name = "sun", .scale = {1, 1, 3e38f}, .light = 0}};
  d.roots = {0};
  auto degenerate = load.load(write_glb("nan_sun", d));
  ASSERT_FALSE(degenerate);
  EXPECT_TRUE(degenerate.error().message.starts_with("sun_dir not unit after normalize: "))
      << degenerate.error().message;
  EXPECT_EQ(load.graph().node_count(), before);
}

TEST(ClientMapLoad, ProgramFaultsStopTheProgram) {
  MapLoad load;
  torvu::ResourceManager other(std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1));
  // The default handler would end the test process. This one throws instead, so the message can be
  // read; the previous one is put back at the end because the handler is shared by the whole
  // process.
  const auto previous = torvu::set_panic_handler(torvu::throwing_panic_handler);
  // Calls the finishing stage directly, past the MapLoad helper, and returns the text of the stop.
  // A call that returns normally gives "no stop", which then shows up in the comparison.
  const auto stop_text = [&]() -> std::string {
    try {
      (void)finish_map_load_for_client(load.game, load.scenes, other, kYard);
    } catch (const torvu::PanicError& e) {
      return e.message;
    }
    return "no stop";
  };
  EXPECT_EQ(
      stop_text(),
      "FATAL: finish_map_load_for_client called for 'data/maps/yard/map_baked.glb' with no pending_map_load "
      "— caller skipped begin_map_load_for_client");
  // With a request pending the first check is passed, so the call gets as far as the scene handle,
  // which has just been emptied. The two cases must stay in this order: the first needs a game
  // without a request.
  load.request(kYard);
  load.game.scene = {};
  EXPECT_EQ(stop_text(), "The handle must be valid!");
  torvu::set_panic_handler(previous);
}

TEST(ClientMapLoad, MapFaultsAreFatalOnlyForMapsAskedForOnTheCommandLine) {
  ClientConfig config;
  EXPECT_FALSE(map_faults_are_fatal(config));
  // The config is reset before the later cases, so each of the three options is shown to be enough
  // by itself.
  config.map_path = "data/maps/yard/map_baked.glb";
  EXPECT_TRUE(map_faults_are_fatal(config));
  config = {};
  config.test_scenario = "walk";
  EXPECT_TRUE(map_faults_are_fatal(config));
  config = {};
  config.host_map = "data/maps/yard/map_baked.glb";
  EXPECT_TRUE(map_faults_are_fatal(config));
}

TEST(ClientMapLoad, TheRenderPathSampleReachesAScenarioRunner) {
  MapLoad load;
  // Both the player and the weapon model have to be there before the load: the player receives the
  // sample, and the model is the mesh whose render path is sampled.
  load.game.harness.test_player = TestInputPlayer{};
  load.game.arms.viewmodel.weapon_model = torvu::MeshBuilder(torvu::BaseBuilder().with_name("gun"))
                                         .with_render_path(torvu::RenderPath::Forward)
                                         .build(load.graph());
  ASSERT_TRUE(load.load(kYard));
  // The site markers are recorded too; the sample is the one event of its kind.
  std::vector<ViewmodelRenderPath> samples;
  for (const auto& event : load.game.harness.test_player->events)
    if (const auto* sample = std::get_if<ViewmodelRenderPath>(&event)) samples.push_back(*sample);
  // Comparing the whole list also fixes the number: a second sample would fail.
  EXPECT_EQ(samples, (std::vector<ViewmodelRenderPath>{{"after_map_load", "Forward"}}));
}

class MapFrame : public torvu::test::GlTest {};

TEST_F(MapFrame, YardFromTheFirstRedSpawnDrawsWithTheClientsMaterials) {
  constexpr u32 kWidth = 320, kHeight = 180;
  MapLoad load;
  load.game.player.state.position = game::WorldPos(-34.0f, 0.0f, 0.0f);
  ASSERT_TRUE(load.load(kYard));
  // Looking east from spawn_red_1, along its yaw.
  load.graph()[load.game.camera].base_mut().local_transform_mut().set_rotation(
      glm::angleAxis(load.game.map_scene.spawns_red[0].second, glm::vec3(0, 1, 0)));
  // The camera was turned through its local transform; the update carries that into what the
  // renderer reads.
  load.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
  std::string error;
  const auto rgba = map_test::render_scenes(server, load.scenes.pool, kWidth, kHeight, error);
  ASSERT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
  // The two kinds of GL context get file names of their own, so neither run overwrites the other's
  // picture.
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight, es() ? "yard_spawn_red_1_es" : "yard_spawn_red_1"),
            "");
  // Packs the three colour bytes into one number, so that the set holds each colour once. More
  // than 50 of them rules out a blank or nearly uniform picture.
  std::unordered_set<u32> colours;
  for (usize i = 0; i < rgba.size(); i += 4)
    colours.insert(u32{rgba[i]} << 16 | u32{rgba[i + 1]} << 8 | u32{rgba[i + 2]});
  EXPECT_GT(colours.size(), 50u);
}

// Only the map's shadow blockers reach the sun's cascades: its lighting is baked, and a marker
// volume left casting (the map-wide hdri_default box reaches 20 m up) would put every dynamic
// object that reads the cascades, the first-person weapon among them, into its shadow.
TEST_F(MapFrame, AForwardViewmodelObjectAtSpawnIsLitWithTheSunsCascades) {
  constexpr u32 kWidth = 320, kHeight = 180;
  MapLoad load;
  ASSERT_TRUE(load.load(kYard));
  // Looks at each visible mesh that casts shadows and requires `shadow_blocker_` somewhere in its
  // name. Hidden nodes are skipped, since they are not drawn into the cascades either.
  for (auto [handle, node] : load.graph().pool().iter_with_handles()) {
    const auto* mesh = node.cast<torvu::Mesh>();
    if (mesh == nullptr || !mesh->base.cast_shadows() || !mesh->base.global_visibility()) continue;
    EXPECT_NE(std::string_view(node.name()).find("shadow_blocker_"), std::string_view::npos) << node.name();
  }
  const auto [spawn, yaw] = load.game.map_scene.spawns_red.front();
  auto& camera = load.graph()[load.game.camera].base_mut().local_transform_mut();
  camera.set_position(spawn + glm::vec3(0.0f, 1.7f, 0.0f));
  camera.set_rotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
  // A box turned corner-first, held where the weapon is drawn, with the sun the map gave the
  // viewmodel.
  torvu::Material material = torvu::Material::from_shader(torvu::viewmodel_pbr_shader());
  // Direction and colour are the values that the load cached for the viewmodel, so the box is lit
  // the way a weapon on this map would be.
  material.set_property("sunDirection", torvu::MaterialProperty(load.game.arms.viewmodel.cached_sun_dir));
  material.set_property("sunColor", torvu::MaterialProperty(load.game.arms.viewmodel.cached_sun_color));
  material.set_property("metallicFactor", torvu::MaterialProperty(0.0f));
  // The sun alone: the probes' light does not depend on the cascades.
  material.set_property("iblIntensity", torvu::MaterialProperty(0.0f));
  const torvu::Surface box(
      torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(0.12f)))),
      torvu::Resource<torvu::Material>::new_embedded(std::move(material)).untyped);
  // Casting is off, so the box cannot darken itself or add to the cascades; a shadow on it has to
  // come from the map.
  const NodeHandle held =
      torvu::MeshBuilder(
          torvu::BaseBuilder().with_name("HeldBox").with_cast_shadows(false).with_local_transform(
              torvu::TransformBuilder()
                  .with_local_position({0.0f, 0.0f, 0.6f})
                  .with_local_rotation(glm::quat(glm::vec3(0.6f, 0.8f, 0.0f)))
                  .build()))
          .with_surfaces({box})
          .with_render_path(torvu::RenderPath::Forward)
          .build(load.graph());
  // As a child of the camera, the box keeps its offset of 0.6 along z from the eye. The link has
  // to be made before the update below, which works out its place in the world.
  ASSERT_TRUE(load.graph().link_nodes(held, load.game.camera).has_value());
  load.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});

  // The brightest pixel (red + green + blue) well inside the box, at the centre of the view.
  const auto brightest = [&](const std::vector<u8>& rgba) {
    int best = 0;
    // A window of 13 by 13 pixels around the centre, x 154 to 166 and y 84 to 96, small enough to
    // leave the box's edges and the background out.
    for (u32 y = kHeight / 2 - 6; y <= kHeight / 2 + 6; ++y)
      for (u32 x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x) {
        const usize i = (usize{y} * kWidth + x) * 4;
        best = std::max(best, int(rgba[i]) + rgba[i + 1] + rgba[i + 2]);
      }
    return best;
  };
  std::string error;
  // The two renders share the scene, the camera and the sizes; the cascade flag is the one
  // difference.
  const auto with = map_test::render_scenes(server, load.scenes.pool, kWidth, kHeight, error, true);
  ASSERT_EQ(with.size(), usize{kWidth} * kHeight * 4) << error;
  const auto without = map_test::render_scenes(server, load.scenes.pool, kWidth, kHeight, error, false);
  ASSERT_EQ(without.size(), with.size()) << error;
  EXPECT_NE(map_test::write_png(with, kWidth, kHeight, es() ? "yard_held_box_es" : "yard_held_box"), "");
  // The ratio below means nothing for a dark box, so the unshadowed one first has to be bright:
  // over 150 of a possible 765.
  ASSERT_GT(brightest(without), 150);
  // The cascades may cost less than 15 percent: if the box reaches 400 without them, it needs more
  // than 340 with them. A box in shadow would lose the sun, its only light here.
  EXPECT_GT(brightest(with), 0.85 * brightest(without));
}

}  // namespace
}  // namespace varlen::client::map_load_finish_test
