/*
 * Turns an imported map model into a playable map: it fills the map record with colliders, spawns,
 * areas, lights and materials, and changes the scene graph to match. finish_client_map_load is the
 * entry; it lets run_stages do the work in a fixed order and, when a stage refuses the map, takes
 * back what was added. Handles are written to the record as the stages go, because
 * remove_previous_map finds what to delete through that record. The same function clears the old
 * map before a reload.
 */
#include "client/map/game/map_load_finish.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "client/config/client_config.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/map/game/capture_run.hpp"
#include "client/map/game/hdri_probe_load.hpp"
#include "client/map/game/map_markers.hpp"
#include "client/map/glb_lights.hpp"
#include "client/map/map_materials.hpp"
#include "client/map/map_walk.hpp"
#include "client/state/connection/bot_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/run/map_light_tools.hpp"
#include "client/state/shown/area_display.hpp"
#include "game/log.hpp"
#include "game/mesh_fixups.hpp"
#include "game/player.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {
namespace game_map_load_detail {

constexpr std::string_view kTarget = "client::game_map_load";
constexpr f32 kDegreesPerRadian = 57.29578f;
constexpr f32 kHalfPi = 1.5707964f;

using NodeHandle = torvu::Handle<torvu::Node>;

using game::LoadedMapHandles;
using game::MapError;
using Stage = std::expected<void, MapError>;

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// Collects the handles before anything is done with them, so callers can change nodes without
// disturbing the walk.
std::vector<NodeHandle> subtree_nodes(const torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> visited;
  walk_map_subtree(graph, root, [&](NodeHandle h) { visited.push_back(h); });
  return visited;
}

// Accepts empty handles and nodes that are already gone, so a node may be listed twice or may have
// been removed with its parent.
void remove_live(torvu::Graph& graph, NodeHandle h) {
  if (h.is_some() && graph.try_get_node(h)) graph.remove_node(h);
}

// The nodes stay in the graph and only stop being drawn, so later stages can still measure them.
void hide_live(torvu::Graph& graph, const std::vector<NodeHandle>& nodes) {
  for (NodeHandle h : nodes)
    if (graph.try_get_node(h)) graph[h].base_mut().set_visibility(false);
}

// Stage 6: the panes drawn with the glass shader, the glass shadow blockers hidden, and no
// frustum culling anywhere in the map.
Stage dress_glass_and_culling(torvu::Graph& graph, const LoadedMapHandles& result) {
  // Loaded before any pane is touched, so a missing shader changes nothing here.
  auto shader = load_shader_resource("glass_window");
  if (!shader) return std::unexpected(std::move(shader.error()));
  // The panes share this one material resource.
  const torvu::UntypedResource glass = torvu::UntypedResource::new_embedded(
      std::make_unique<torvu::Material>(torvu::Material::from_shader(std::move(*shader))));
  for (NodeHandle pane : result.glass_window_breakable_mesh_handles) {
    // Handles that are dead, or that lead to something other than a mesh, are passed over.
    if (!graph.try_get_node(pane)) continue;
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(pane);
    if (mesh == nullptr) continue;
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    mesh->base.set_cast_shadows(false);
    mesh->base.set_frustum_culling(false);
    mesh->invalidate_local_bounding_box();
    for (torvu::Surface& surface : mesh->surfaces_mut()) surface.material.replace_and_mark(glass);
  }
  const std::vector<NodeHandle> all = subtree_nodes(graph, result.root);
  // The name test is case-sensitive and matches anywhere in the name, so numbered copies are found
  // too.
  for (NodeHandle h : all)
    if (contains(graph[h].name(), "shadow_blocker_glass_window_breakable"))
      graph[h].base_mut().set_visibility(false);
  for (NodeHandle h : all) graph[h].base_mut().set_frustum_culling(false);
  return {};
}

// Stage 10.
void read_spawn_points(MapScene& map, const torvu::Graph& graph, NodeHandle root) {
  // The node name decides the team, and the lists keep the order of the walk. Global transforms
  // must be up to date, since the position is read from them.
  for (NodeHandle h : subtree_nodes(graph, root)) {
    const torvu::Node& node = graph[h];
    const std::string lower = game::ascii_lowercase(node.name());
    // Names with "area_" are callout areas: "area_red_spawn" is skipped, while "Spawn_Red_1" is
    // used.
    if (!contains(lower, "spawn") || contains(lower, "area_")) continue;
    // Column 3 of the global matrix is the translation.
    const glm::vec3 position(node.base().global_transform()[3]);
    // The facing comes from the node's local rotation, so a turned parent does not count, unlike
    // for the position.
    const glm::vec3 f = node.base().local_transform().rotation().get() * glm::vec3(0.0f, 0.0f, 1.0f);
    // Yaw 0 looks along +z, and a forward vector of (1, 0, 0) gives atan2(1, 0), a quarter turn or
    // 90 degrees.
    f32 yaw = std::atan2(f.x, f.z);
    // Red is tested first, so a name with both colours counts as red; a name with neither is
    // dropped below.
    const bool red = contains(lower, "red");
    if (!red && !contains(lower, "blue")) continue;
    // A yaw within 0.01 rad (about 0.6 degrees) of zero is taken as not set: red then faces +x and
    // blue faces -x. A marker turned to exactly 0 therefore cannot keep that yaw.
    if (std::abs(yaw) < 0.01f) yaw = red ? kHalfPi : -kHalfPi;
    (red ? map.spawns_red : map.spawns_blue).emplace_back(position, yaw);
    VLOG_INFO(kTarget, "Found {} spawn: {} at [{:.1f}, {:.1f}, {:.1f}] yaw={:.0f} deg", red ? "red" : "blue",
              node.name(), position.x, position.y, position.z, yaw * kDegreesPerRadian);
  }
}

// Stage 11.
void clear_marker_nodes(torvu::Graph& graph, const LoadedMapHandles& result) {
  // The spawn points must have been read by now, because their nodes are deleted here.
  for (NodeHandle h : result.spawn_nodes) remove_live(graph, h);
  for (NodeHandle h : result.area_marker_meshes) remove_live(graph, h);
  // From here on the meshes are hidden, not removed: load_map_markers still needs the bomb zone
  // meshes in the graph for their bounding boxes.
  hide_live(graph, result.bomb_marker_meshes);
  hide_live(graph, result.invisible_col_meshes);
  hide_live(graph, result.kill_zone_meshes);
  hide_live(graph, result.bomb_zone_red_meshes);
  hide_live(graph, result.bomb_zone_blue_meshes);
  graph.update_hierarchical_data_for_descendants(graph.root());
}

// Stages 17 to 20: custom shaders, sky domes and foliage, the sun and the runtime lights, then the
// map's own materials.
Stage dress_materials_and_lights(const MapLoadParts& parts, torvu::Graph& graph,
                                 const LoadedMapHandles& result,
                                 const std::vector<glb_lights::LightInfo>& lights,
                                 const glb_lights::MapSun& sun, MapLoaded& loaded) {
  MapScene& map = parts.map;
  auto shaders = CustomShaderSystem::load(graph, result.root);
  if (!shaders) return std::unexpected(std::move(shaders.error()));
  // Stored before the shader requests below, which go through the record.
  map.custom_shaders = std::move(*shaders);

  map_materials::convert_sky_domes(graph, result.sky_dome_meshes);
  map.foliage_materials = map_materials::collect_foliage_materials(graph, result.root);

  auto built = glb_lights::build_map_lights(graph, lights, sun);
  if (!built) return std::unexpected(std::move(built.error()));
  // The record keeps the direction and handles: the direction is used by later materials, the
  // handles by remove_previous_map.
  map.sun_dir = built->sun_dir;
  map.map_sun_light = built->sun;
  map.map_runtime_lights = built->lights;
  // One set of sun values feeds both the converted materials and push_sun, so the two agree.
  const map_materials::SunValues values{built->sun_dir, built->sun_color, built->sun_intensity};

  auto blocker = map.custom_shaders->get_or_load_shader("shadow_blocker");
  if (!blocker) return std::unexpected(std::move(blocker.error()));
  map_materials::configure_shadow_blockers(graph, result.root, *blocker);

  auto map_default = map.custom_shaders->get_or_load_shader("map_default");
  if (!map_default) return std::unexpected(std::move(map_default.error()));
  // Runs after the lights are built, because the conversion needs the final sun values.
  map_materials::MapConversion conversion = map_materials::convert_map_meshes(
      graph, result.collision_meshes, result.no_col_meshes, *map_default, values);
  map.map_default_materials = std::move(conversion.materials);
  map.sun_color_linear = values.color_linear();

  map_materials::push_sun(graph, values);
  loaded.sun_color = values.color_scaled();
  return {};
}

// Runs the stages in order and stops at the first error, leaving the clean-up to the caller. The
// parts are const, but the records they refer to are filled in here.
Stage run_stages(const MapLoadParts& parts, torvu::Scene& scene, torvu::ResourceManager& resources,
                 const torvu::Resource<torvu::Model>& model, std::string_view map_path, MapLoaded& done) {
  torvu::Graph& graph = scene.graph;
  MapScene& map = parts.map;
  auto loaded = game::finish_map_load(scene, model, map_path);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const LoadedMapHandles& result = *loaded;
  // The importer gives every light of the file a node of its own; the lights are built from the
  // file below instead, so these would light the map twice.
  glb_lights::remove_imported_lights(graph, result.root);

  game::sanitize_tangents_in_subtree(graph, result.root);
  // Recorded early, so that a failure in any later stage can still remove the whole subtree
  // through the record.
  map.map_root = result.root;

  map.surface_colliders = {result.collider_materials.begin(), result.collider_materials.end()};
  map.wallbang_softness = {result.collider_softness.begin(), result.collider_softness.end()};
  auto registry = game::GlassRegistry::from_loaded_handles(result);
  if (!registry) return std::unexpected(std::move(registry.error()));
  map.glass_registry = std::move(*registry);

  if (auto glass = dress_glass_and_culling(graph, result); !glass) return glass;

  map.map_collision_body = result.concrete_body;
  map.map_collision_bodies = result.collision_bodies;
  // Only the first kill zone collider is kept; a map without one gets an empty handle.
  map.kill_zone_collider =
      result.kill_zone_colliders.empty() ? NodeHandle{} : result.kill_zone_colliders.front();
  map.bomb_zone_red_collider = result.bomb_zone_red_collider;
  map.bomb_zone_blue_collider = result.bomb_zone_blue_collider;
  map.invisible_collider = result.invisible_col_collider;

  // The overlay nodes must go before the record is reset, since their handles are held nowhere
  // else here.
  for (NodeHandle h : parts.areas_shown.area_overlay_handles) remove_live(graph, h);
  parts.areas_shown = {};
  if (auto areas = build_areas(map, parts.areas_shown, result); !areas) return areas;

  // Read from the map file, not from the graph, whose imported light nodes were removed above.
  const std::vector<glb_lights::LightInfo> lights = glb_lights::read_map_lights(map_path);
  const glb_lights::MapSun sun = glb_lights::choose_sun(lights);

  // Must come before clear_marker_nodes, which deletes the spawn nodes, and before
  // load_map_markers, which outlines and labels the spawns found here.
  read_spawn_points(map, graph, result.root);
  clear_marker_nodes(graph, result);

  // Both named in full: the font's type is only declared here, and a look-up through the
  // arguments' namespaces would need it whole.
  if (auto s = client::load_map_markers(map, parts.label_font, parts.test_player, scene, result); !s) return s;
  // Labels drawn with the font get their first texts; without it the map has none.
  if (client::label_font_read(parts.label_font) && parts.update_sky_labels) parts.update_sky_labels(scene);
  if (auto s = parts.load_ambience(scene, resources); !s) return s;
  // Needs map_root, which was set near the start.
  if (auto s = load_hdri_probes(map, scene, resources, map_path); !s) return s;
  if (auto s = arm_capture_ibl(parts.tools, map, parts.run, map_path); !s) return s;
  if (auto s = parts.preload_sounds(resources); !s) return s;
  if (auto s = dress_materials_and_lights(parts, graph, result, lights, sun, done); !s) return s;

  VLOG_INFO(kTarget, "Map loaded: {} red spawns, {} blue spawns, {} collision meshes", map.spawns_red.size(),
            map.spawns_blue.size(), result.collision_meshes.size());

  // The name may be absent, in which case nothing is recorded for the scenario.
  const auto render_path = parts.arms.viewmodel.current_mesh_render_path_name(graph);
  if (parts.test_player && render_path)
    parts.test_player.record(ViewmodelRenderPath{"after_map_load", std::string(*render_path)});

  const game::WorldPos& p = parts.player.position;
  // The camera is put 1.8 above the player's position: a player at y = 2 gives a camera at y =
  // 3.8. A missing camera node is no error.
  if (parts.camera.is_some() && graph.try_get_node(parts.camera))
    graph[parts.camera].base_mut().local_transform_mut().set_position(glm::vec3(p.x, p.y + 1.8f, p.z));
  VLOG_INFO(kTarget, "Initial player yaw {:.0f} deg at [{:.1f}, {:.1f}, {:.1f}]",
            parts.player.yaw * kDegreesPerRadian, p.x, p.y, p.z);
  // Set only once the stages above have succeeded, so a refused map is not marked as loaded.
  map.map_loaded = true;
  // A new map gets its own grid, and a refused build of the last one is tried again.
  parts.bot_nav = {};
  // Copied into a string of its own, as map_path is only a view of the caller's text.
  map.current_map_path = std::string(map_path);
  return {};
}

}  // namespace game_map_load_detail

using namespace game_map_load_detail;

// Returns the loaded map's values, or the error after the scene has been cleared of the refused
// map. A bad scene handle is a mistake in the program and panics; a bad map is an ordinary error.
std::expected<MapLoaded, MapError> finish_client_map_load(const MapLoadParts& parts,
                                                          const torvu::Resource<torvu::Model> model,
                                                          torvu::SceneContainer& scenes,
                                                          torvu::ResourceManager& resources,
                                                          std::string_view map_path) {
  torvu::Scene* scene = scenes.try_get(parts.scene);
  if (scene == nullptr) torvu::panic("The handle must be valid!");

  torvu::Graph& graph = scene->graph;
  // A copy, because the root's own child list changes while the stages run.
  const std::vector<NodeHandle> before(graph[graph.root()].children().begin(),
                                       graph[graph.root()].children().end());
  MapLoaded loaded;
  auto done = run_stages(parts, *scene, resources, model, map_path, loaded);
  if (done) return loaded;
  // A refused map leaves the scene as it was: what the stages recorded goes with the removal,
  // and whatever the loader built before it gave up (it has no handles to give back) is what
  // sits under the root and was not there before.
  remove_previous_map(parts.map, parts.areas_shown, parts.bot_nav, *scene);
  const std::unordered_set<NodeHandle> kept(before.begin(), before.end());
  // Copied again, since removing a node alters the list being walked.
  const std::vector<NodeHandle> now(graph[graph.root()].children().begin(),
                                    graph[graph.root()].children().end());
  for (NodeHandle h : now)
    if (!kept.contains(h)) remove_live(graph, h);
  // Logged first, because the next line moves the error away.
  VLOG_ERROR(kTarget, "[MAP] load of {} refused: {}", map_path, done.error().message);
  return std::unexpected(std::move(done.error()));
}

// Deletes the nodes the records point to, then empties the records. With empty records it removes
// nothing, so it may be called when no map is present.
void remove_previous_map(MapScene& map, AreaDisplay& areas_shown, BotNavigation& bot_nav, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  if (map.map_root.is_some() && graph.try_get_node(map.map_root)) {
    VLOG_INFO(kTarget, "Removing previous map subtree before reload");
    graph.remove_node(map.map_root);
  }
  // Some of these may have gone with the map root already; remove_live skips them.
  for (const std::vector<NodeHandle>* list : {&map.map_collision_bodies, &map.bomb_zone_red_indicators,
                                              &map.bomb_zone_blue_indicators, &map.spawn_markers,
                                              &areas_shown.area_overlay_handles, &map.map_runtime_lights})
    for (NodeHandle h : *list) remove_live(graph, h);
  for (const SkyLabel& label : map.sky_labels) remove_live(graph, label.sprite);
  remove_live(graph, map.map_sun_light);
  // The probes the map gave the scene go with it.
  if (map.hdri_probes) {
    scene.hdri_probes.clear();
    scene.hdri_probe_geometries.clear();
    scene.active_hdri_probes = {std::nullopt, std::nullopt};
    scene.hdri_probe_blend = 0.0f;
  }
  // Everything the record holds came from the removed map; the next load fills it again.
  map = {};
  // The records are emptied last, as the loops above take their handles from them.
  areas_shown = {};
  bot_nav = {};
}

// True when a scenario, a map path or a hosted map was asked for by configuration; with none of
// the three, a map fault is not fatal.
bool map_faults_are_fatal(const ClientConfig& config) {
  return config.test_scenario.has_value() || !config.map_path.empty() || config.host_map.has_value();
}

}  // namespace varlen::client
