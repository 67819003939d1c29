/*
 * Turns a loaded map model into scene nodes plus static collision, with mesh names deciding what
 * each mesh becomes. load_map_into requests the model and blocks until it has loaded;
 * finish_map_load does the work and can be called directly once a load has ended. It instantiates
 * the model, walks the tree once to sort nodes into lists by name, then builds bodies and
 * colliders from those lists. LoadedMapHandles gathers the results, and an error return hands none
 * of them back. Graph edits wait until the walk is over, because the walk holds handles into the
 * tree it reads.
 */
#include "game/scene_loader.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::game {
namespace scene_loader_detail {

// Case-sensitive, so node names are lowercased before they are tested with it.
bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

std::string handle_debug(NodeHandle h) {
  return fmt::format("[Idx: {}; Gen: {}]", h.index(), h.generation());
}

NodeHandle build_body(torvu::Graph& graph, std::string_view name) {
  return torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name(name))
      .with_body_type(torvu::RigidBodyType::Static)
      .build(graph);
}

// Merges all the meshes into one trimesh collider on the body, so a ray hit on it identifies the
// group and not the single mesh. That is why callers group meshes by whatever must differ per
// collider, such as material or softness. It returns the collider, not the body, since hits report
// colliders and the lookup tables are keyed by them.
NodeHandle build_collider(torvu::Graph& graph, NodeHandle body, const std::vector<NodeHandle>& meshes,
                          f32 friction, bool sensor, std::string_view name = {},
                          torvu::InteractionGroups groups = torvu::InteractionGroups::all()) {
  std::vector<torvu::GeometrySource> sources;
  sources.reserve(meshes.size());
  for (NodeHandle mesh : meshes) sources.push_back(torvu::GeometrySource{mesh});
  const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name(name))
                                  .with_shape(torvu::ColliderShape::trimesh(std::move(sources)))
                                  .with_friction(friction)
                                  .with_sensor(sensor)
                                  .with_collision_groups(groups)
                                  .build(graph);
  (void)graph.link_nodes(collider, body);
  return collider;
}

// The callout of "area_<callout>": the text after the first "area_" (any case) of the name
// without its copy suffix, as written.
std::string callout_of(std::string_view name) {
  const std::string stripped = strip_blender_suffix(name);
  // The search runs on a lowercased copy but the cut is made in the original, which keeps the
  // callout's case: "Area_Long_A" matches at 0 and yields "Long_A". The 5 is the length of
  // "area_", so the name must contain that text; finish_map_load tests for it before calling.
  const usize at = ascii_lowercase(stripped).find("area_");
  return stripped.substr(at + 5);
}

}  // namespace scene_loader_detail

using namespace scene_loader_detail;

std::expected<LoadedMapHandles, MapError> load_map_into(torvu::Scene& scene,
                                                        torvu::ResourceManager& resources,
                                                        std::string_view map_path) {
  const torvu::Resource<torvu::Model> model = resources.request<torvu::Model>(std::string(map_path));
  // The wait blocks the calling thread (the server's) until the background load has ended.
  (void)torvu::block_on(model.wait());
  // The result of the wait is dropped because finish_map_load checks the model's state itself and
  // turns a failed load into a MapError.
  return finish_map_load(scene, model, map_path);
}

std::expected<LoadedMapHandles, MapError> finish_map_load(torvu::Scene& scene,
                                                          const torvu::Resource<torvu::Model>& model,
                                                          std::string_view map_path) {
  // Tested before is_ok() so that a load still in progress is reported as a caller's mistake and
  // not as a failed map.
  if (model.is_loading())
    return std::unexpected(MapError{fmt::format(
        "FATAL: scene_loader::finish_map_load called on still-loading map '{}' — caller must poll "
        "Resource::is_loading() to false first",
        map_path)});
  if (!model.is_ok())
    return std::unexpected(
        MapError{fmt::format("FATAL: failed to load map '{}': {}", map_path, model.untyped.debug())});

  torvu::Graph& graph = scene.graph;
  LoadedMapHandles h;
  h.root = torvu::instantiate_model(model, scene);
  if (h.root.is_none())
    return std::unexpected(
        MapError{fmt::format("FATAL: failed to load map '{}': {}", map_path, model.untyped.debug())});
  torvu::Log::info(fmt::format("scene_loader: instantiated map '{}'", map_path));
  // Brings the global transforms of the new nodes up to date before the walk reads world bounding
  // boxes for panes and area markers.
  graph.update_hierarchical_data_for_descendants(graph.root());
  // Matched against the path as given, so unlike the node names this test depends on case.
  const bool netcode_test_map = contains(map_path, "test_netcode");

  // Indexed by the numeric value of SurfaceMaterial, so each enumerator used must be below
  // kSurfaceMaterialCount.
  std::array<std::vector<NodeHandle>, kSurfaceMaterialCount> material_groups;
  // One collider carries one softness, so meshes are split by both values: wood at 30 and wood at
  // 40 become two colliders. The ordered map also makes the build order independent of the order
  // of the walk.
  std::map<std::pair<SurfaceMaterial, u16>, std::vector<NodeHandle>> wallbang_groups;
  // Nodes are only noted here and removed after the walk, as the stack may still hold handles
  // below them.
  std::vector<NodeHandle> removed;

  std::vector<NodeHandle> stack{h.root};
  while (!stack.empty()) {
    const NodeHandle node = stack.back();
    stack.pop_back();
    const torvu::Node& n = graph[node];
    // Children are queued before any test, so skipping or classifying a node does not keep its
    // descendants from being visited.
    for (NodeHandle child : n.children()) stack.push_back(child);
    const std::string name(n.name());
    const std::string lower = ascii_lowercase(name);
    // Comes before the mesh test so that spawn points without geometry are collected too. A name
    // with "area_" is left out, so a callout such as "area_Spawn" does not become a spawn point.
    if (contains(lower, "spawn") && !contains(lower, "area_")) h.spawn_nodes.push_back(node);
    if (graph.try_get_as<torvu::Mesh>(node) == nullptr) continue;

    // The first matching branch wins, so the order of this chain is part of the naming rules. On a
    // netcode test map "stair_no_col" is removed, while on other maps it reaches the no_col
    // branch.
    if (netcode_test_map &&
        (contains(lower, "speed") || contains(lower, "surf") || contains(lower, "stair") ||
         contains(lower, "test_wall") || contains(lower, "testwall"))) {
      torvu::Log::info(fmt::format("scene_loader: removing netcode-irrelevant mesh: {}", name));
      removed.push_back(node);
    } else if (contains(lower, "kill_zone") || contains(lower, "killzone")) {
      h.kill_zone_meshes.push_back(node);
    } else if (contains(lower, "glass_window_breakable") && !contains(lower, "shadow_blocker_")) {
      // These three lists and the collider list filled later run in parallel: index i is the same
      // pane in each, so they must grow together.
      h.glass_window_breakable_mesh_handles.push_back(node);
      h.glass_window_breakable_aabbs.push_back(n->world_bounding_box());
      h.glass_window_breakable_raw_names.push_back(name);
    } else if (contains(lower, "bomb_zone_red")) {
      h.bomb_zone_red_meshes.push_back(node);
    } else if (contains(lower, "bomb_zone_blue")) {
      h.bomb_zone_blue_meshes.push_back(node);
    } else if (contains(lower, "bomb_marker")) {
      h.bomb_marker_meshes.push_back(node);
    } else if (contains(lower, "invisible_col")) {
      h.collision_meshes.push_back(node);
      // Listed twice on purpose of lookup: it counts as a collision mesh, but gets a collider of
      // its own below instead of joining a material group.
      h.invisible_col_meshes.push_back(node);
    } else if (contains(lower, "sky_dome")) {
      h.sky_dome_meshes.push_back(node);
    } else if (contains(lower, "area_")) {
      const std::string callout = callout_of(name);
      if (callout.empty())
        return std::unexpected(
            MapError{fmt::format("FATAL: area marker '{}' has empty callout (just 'area_' with nothing "
                                 "after). Rename it in Blender to "
                                 "area_<callout>, e.g. area_Bathroom or area_Long_A.",
                                 name)});
      const Aabb box = n->world_bounding_box();
      // Only the log shows spaces: "Long_A" is printed as "Long A" but stored with its underscore.
      std::string shown = callout;
      std::replace(shown.begin(), shown.end(), '_', ' ');
      torvu::Log::info(
          fmt::format("scene_loader: area '{}' → callout='{}' aabb_min=[{:.2f},{:.2f},{:.2f}] "
                      "aabb_max=[{:.2f},{:.2f},{:.2f}]",
                      name, shown, box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z));
      h.area_callouts.emplace_back(callout, box);
      h.area_marker_meshes.push_back(node);
    } else if (contains(lower, "shadow_blocker_") || contains(lower, "ambience_") ||
               contains(lower, "hdri_") || contains(lower, "spawn")) {
      // No collision.
    } else if (contains(lower, "no_col") && !contains(lower, "shader_")) {
      h.no_col_meshes.push_back(node);
    } else if (contains(lower, "no_col")) {
      // A shader mesh without collision.
    } else {
      // Reached only by names that no earlier branch claimed, so an ordinary mesh is solid unless
      // its name says otherwise.
      std::optional<SurfaceMaterial> material = tag_from_node_name(name);
      if (!material) {
        ++h.untagged_collision_mesh_count;
        torvu::Log::warn(fmt::format(
            "scene_loader: untagged collision mesh '{}' — defaulting to concrete. Rename in Blender to e.g. "
            "'material_concrete_{}' to pick a specific footstep + impact bank (tags: concrete, dirt, wood, "
            "glass, metal, "
            "steel, tile, carpet, sand, mud, grass, foliage, cardboard).",
            name, name));
        material = SurfaceMaterial::Concrete;
      }
      // Three outcomes: an error ends the load, an empty optional means ordinary solid geometry,
      // and a value sends the mesh to a wallbang group.
      auto softness = parse_wallbang_softness(name);
      if (!softness) return std::unexpected(std::move(softness).error());
      if (*softness) {
        wallbang_groups[{*material, **softness}].push_back(node);
        h.wallbang_meshes.push_back(node);
      } else {
        material_groups[static_cast<usize>(*material)].push_back(node);
      }
      h.collision_meshes.push_back(node);
    }
  }

  // The first figure already includes the invisible_col meshes, while glass panes are not part of
  // it.
  torvu::Log::info(fmt::format(
      "scene_loader: collected {} collision meshes ({} invisible_col, {} untagged), {} kill-zone, {} "
      "red-zone, {} "
      "blue-zone, {} bomb-marker, {} sky-dome, {} spawn, {} area-callout",
      h.collision_meshes.size(), h.invisible_col_meshes.size(), h.untagged_collision_mesh_count,
      h.kill_zone_meshes.size(), h.bomb_zone_red_meshes.size(), h.bomb_zone_blue_meshes.size(),
      h.bomb_marker_meshes.size(), h.sky_dome_meshes.size(), h.spawn_nodes.size(), h.area_callouts.size()));
  for (NodeHandle node : removed) graph.remove_node(node);
  // Area markers get no collider; they stay in the graph but hidden, and their stored boxes
  // describe the areas.
  for (NodeHandle node : h.area_marker_meshes) graph[node].base_mut().set_visibility(false);

  // Collision bodies per material, in material order.
  for (usize m = 0; m < kSurfaceMaterialCount; ++m) {
    const std::vector<NodeHandle>& meshes = material_groups[m];
    // A material without meshes gets no body, so concrete_body keeps its initial value when no
    // plain mesh is concrete.
    if (meshes.empty()) continue;
    const auto material = static_cast<SurfaceMaterial>(m);
    const NodeHandle body = build_body(graph, fmt::format("MapCollision_{}", surface_material_tag(material)));
    const NodeHandle collider = build_collider(graph, body, meshes, 0.5f, false);
    h.collision_bodies.push_back(body);
    h.collider_materials[collider] = material;
    if (material == SurfaceMaterial::Concrete) h.concrete_body = body;
    torvu::Log::info(fmt::format("scene_loader: built MapCollision_{} with {} mesh(es)",
                                 surface_material_tag(material), meshes.size()));
  }
  if (h.untagged_collision_mesh_count > 0)
    torvu::Log::warn(
        fmt::format("scene_loader: map has {} untagged collision mesh(es) defaulting to concrete. Rename "
                    "each one in Blender with a "
                    "`material_<tag>_` prefix so its footsteps and bullet-impacts match the surface (see "
                    "per-mesh warnings above).",
                    h.untagged_collision_mesh_count));

  // Wallbang groups by material, then softness.
  for (const auto& [key, meshes] : wallbang_groups) {
    const auto [material, softness] = key;
    const std::string_view tag = surface_material_tag(material);
    const NodeHandle body = build_body(graph, fmt::format("Wallbang_{}_{}", tag, softness));
    const NodeHandle collider = build_collider(graph, body, meshes, 0.5f, false);
    h.collision_bodies.push_back(body);
    h.collider_materials[collider] = material;
    // Only wallbang colliders are entered here. raycast_scene_walk_wallbangs treats a collider
    // absent from its softness table as one that stops the shot.
    h.collider_softness[collider] = softness;
    torvu::Log::info(
        fmt::format("scene_loader: built Wallbang_{}_{} with {} mesh(es)", tag, softness, meshes.size()));
  }

  if (!h.invisible_col_meshes.empty()) {
    const NodeHandle body = build_body(graph, "InvisibleCollision");
    // This collider is entered in neither the material nor the softness table, so it has to be
    // recognised by its handle.
    h.invisible_col_collider = build_collider(graph, body, h.invisible_col_meshes, 0.5f, false);
    h.collision_bodies.push_back(body);
    torvu::Log::info(fmt::format("scene_loader: built invisible_col collider with {} mesh(es)",
                                 h.invisible_col_meshes.size()));
  }
  if (!h.kill_zone_meshes.empty()) {
    const NodeHandle body = build_body(graph, "KillZoneCollision");
    // Built as a sensor: the shot and player-collision raycasts skip sensors, so the zone blocks
    // nothing. raycast_scene_hits_collider does not skip them, which lets
    // check_if_position_on_zone_collider find a zone by its handle.
    const NodeHandle sensor = build_collider(graph, body, h.kill_zone_meshes, 0.0f, true);
    h.collision_bodies.push_back(body);
    h.kill_zone_colliders.push_back(sensor);
    torvu::Log::info(fmt::format("scene_loader: built kill zone sensor {}", handle_debug(sensor)));
  }
  if (!h.bomb_zone_red_meshes.empty()) {
    const NodeHandle body = build_body(graph, "BombZoneRedCollision");
    h.bomb_zone_red_collider = build_collider(graph, body, h.bomb_zone_red_meshes, 0.0f, true);
    h.collision_bodies.push_back(body);
    torvu::Log::info(
        fmt::format("scene_loader: built bomb_zone_red collider {}", handle_debug(h.bomb_zone_red_collider)));
  }
  if (!h.bomb_zone_blue_meshes.empty()) {
    const NodeHandle body = build_body(graph, "BombZoneBlueCollision");
    h.bomb_zone_blue_collider = build_collider(graph, body, h.bomb_zone_blue_meshes, 0.0f, true);
    h.collision_bodies.push_back(body);
    torvu::Log::info(fmt::format("scene_loader: built bomb_zone_blue collider {}",
                                 handle_debug(h.bomb_zone_blue_collider)));
  }
  for (usize i = 0; i < h.glass_window_breakable_mesh_handles.size(); ++i) {
    // Each pane has its own body and collider, unlike the merged groups above, so a hit collider
    // identifies a single pane.
    const NodeHandle body = build_body(graph, fmt::format("GlassPane_{}_body", i));
    // The explicit collision groups replace the default of all groups, so which queries and bodies
    // meet the glass depends on the two kGlass masks.
    const NodeHandle collider = build_collider(
        graph, body, {h.glass_window_breakable_mesh_handles[i]}, 0.3f, false,
        fmt::format("GlassPane_{}_collider", i),
        torvu::InteractionGroups{torvu::BitMask{kGlassMemberships}, torvu::BitMask{kGlassFilter}});
    h.collision_bodies.push_back(body);
    h.glass_window_breakable_collider_handles.push_back(collider);
    const Aabb& box = h.glass_window_breakable_aabbs[i];
    torvu::Log::info(
        fmt::format("scene_loader: built GlassPane_{} ({}) — collider={} aabb_min=[{:.2f},{:.2f},{:.2f}] "
                    "aabb_max=[{:.2f},{:.2f},{:.2f}]",
                    i, h.glass_window_breakable_raw_names[i], handle_debug(collider), box.min.x, box.min.y,
                    box.min.z, box.max.x, box.max.y, box.max.z));
  }
  if (!h.glass_window_breakable_mesh_handles.empty())
    torvu::Log::info(fmt::format("scene_loader: collected {} glass_window_breakable pane(s)",
                                 h.glass_window_breakable_mesh_handles.size()));
  return h;
}

}  // namespace varlen::game
