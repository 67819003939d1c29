/*
 * Puts a weapon model in front of the camera and swaps it when the weapon changes. A pivot node
 * hangs under the camera, and switch_weapon hangs either an instance of a loaded model or a simple
 * placeholder shape under that pivot. A loaded model is kept by path for reuse, and each new
 * instance is prepared before it is attached: muzzle marker found, helpers hidden, meshes set to
 * forward drawing, sun values written and the palette look applied. The per-frame pose reads the
 * same placement table and motion weights, so the table positions are the rest pose as well as the
 * starting one. A viewmodel must be created before it can switch weapons, and its sun values are
 * read during the switch.
 */
#include "client/fx/viewmodel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "fx/viewmodel_math.hpp"
#include "game/log.hpp"
#include "game/mesh_fixups.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {

using game::u32;
using game::usize;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace viewmodel_cpp {

using viewmodel_math::euler_zyx;
using viewmodel_math::kPi;

constexpr std::string_view kTarget = "client::viewmodel";

struct ModelRow {
  // Without a value, switch_weapon builds a placeholder shape instead of loading a model.
  std::optional<std::string_view> file;
  f32 scale;
  glm::vec3 position;
  // Radians about X, Y and Z, combined by euler_zyx so that the X turn acts first.
  glm::vec3 angles;
};

// By weapon index: the main hand's model file, scale, root position and angles.
constexpr std::array<ModelRow, game::kWeaponTypeCount> kModelTable = {{
    {"data/weapons/Knife_Lowpoly.fbx", 0.004f, {-0.18f, -0.12f, 0.28f}, {-kPi / 3.0f, kPi, -kPi / 4.0f}},
    {"data/weapons/pistol_2.glb", 0.12f, {-0.18f, -0.12f, 0.25f}, {0.0f, kPi, 0.0f}},
    {"data/weapons/pistol_4.glb", 0.12f, {-0.18f, -0.12f, 0.25f}, {0.0f, kPi, 0.0f}},
    {"data/weapons/smg_5.glb", 0.10f, {-0.16f, -0.11f, 0.22f}, {0.0f, kPi, 0.0f}},
    {"data/weapons/rifle_4.glb", 0.12f, {-0.15f, -0.11f, 0.22f}, {0.0f, kPi, 0.0f}},
    {"data/weapons/rifle_1.glb", 0.10f, {-0.15f, -0.10f, 0.20f}, {0.0f, kPi, 0.0f}},
    {"data/weapons/sniper_1.glb", 0.12f, {-0.15f, -0.12f, 0.22f}, {0.0f, kPi, 0.0f}},
    {std::nullopt, 1.0f, {-0.18f, -0.10f, 0.25f}, {}},
    {std::nullopt, 1.0f, {-0.18f, -0.10f, 0.25f}, {}},
    {std::nullopt, 1.0f, {-0.18f, -0.10f, 0.25f}, {}},
    {std::nullopt, 1.0f, {-0.18f, -0.10f, 0.25f}, {}},
    {std::nullopt, 1.0f, {-0.18f, -0.10f, 0.25f}, {}},
}};

// By weapon index, like the model table. A larger weight widens the sway and bob and makes the
// sway follow the view more slowly: at 5 / weight per second, 1.55 gives about 3.2 and 0.65 about
// 7.7.
constexpr std::array<f32, game::kWeaponTypeCount> kMotionWeights = {0.7f,  0.9f, 1.25f, 1.05f, 1.35f, 1.2f,
                                                                   1.55f, 0.65f, 0.75f, 0.8f,  0.7f,  1.1f};

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, so a char that may be signed
  // goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

// The subtree of `root` in the walk order of the marker search: the most recently pushed node
// first, its children pushed in their stored order.
template <class F>
void walk_subtree(const torvu::Graph& graph, NodeHandle root, F&& visit) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    // A handle that no longer names a node is skipped along with whatever was below it, so a stale
    // root simply gives an empty walk.
    if (!graph.try_get_node(h)) continue;
    // A false result ends the whole walk, not just this branch.
    if (!visit(h)) return;
    // The last child comes off the stack first: with children A and B, B and everything below it
    // are visited before A. This order decides ties between muzzle markers.
    for (NodeHandle child : graph[h].children()) stack.push_back(child);
  }
}

// Collects the handles before anything is changed, so that callers can borrow meshes mutably
// without a walk of the graph in progress.
std::vector<NodeHandle> meshes_of(const torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> out;
  walk_subtree(graph, root, [&](NodeHandle h) {
    if (graph.try_get_as<torvu::Mesh>(h)) out.push_back(h);
    return true;
  });
  return out;
}

void draw_forward_without_shadows(torvu::Graph& graph, NodeHandle root) {
  for (NodeHandle h : meshes_of(graph, root)) {
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h);
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    mesh->base.set_cast_shadows(false);
  }
}

// The map's sun on a loaded weapon's materials, which the importer leaves at the shader's
// overhead white default.
void give_sun(const Viewmodel& vm, torvu::Graph& graph, NodeHandle root) {
  for (NodeHandle h : meshes_of(graph, root))
    for (const torvu::Surface& surface : graph.try_get_as<torvu::Mesh>(h)->surfaces.get()) {
      // The guard has to outlive the property writes, since the material reference below points
      // into the locked state.
      auto guard = surface.material.get().lock();
      auto* ok = guard->state.as_ok();
      // A material that has not loaded, or data of another type, is skipped. The type check is
      // what makes the static_cast below valid.
      if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) continue;
      auto& material = static_cast<torvu::Material&>(ok->data.get());
      // The values are copied into the material at this moment, so vm's sun fields must be set
      // before the switch; changing them later does not alter a material already written.
      material.set_property("sunDirection", torvu::MaterialProperty(vm.cached_sun_dir));
      material.set_property("sunColor", torvu::MaterialProperty(vm.cached_sun_color));
    }
}

// Uses the same shader as the glTF weapons and sets the sun while building, because placeholders
// do not pass through give_sun.
torvu::Resource<torvu::Material> placeholder_material(torvu::Color colour, const Viewmodel& vm) {
  torvu::Material material = torvu::Material::from_shader(torvu::viewmodel_pbr_shader());
  material.set_property("diffuseColor", torvu::MaterialProperty(colour));
  material.set_property("metallicFactor", torvu::MaterialProperty(0.0f));
  material.set_property("roughnessFactor", torvu::MaterialProperty(0.65f));
  material.set_property("sunDirection", torvu::MaterialProperty(vm.cached_sun_dir));
  material.set_property("sunColor", torvu::MaterialProperty(vm.cached_sun_color));
  return torvu::Resource<torvu::Material>::new_embedded(std::move(material));
}

std::pair<torvu::SurfaceData, torvu::Color> placeholder_shape(WeaponType weapon) {
  // Shifts by half of the cylinder's 0.17 height, which puts its middle at the pivot of the shape.
  // The sphere and the cube are used without a shift.
  const glm::mat4 centred = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.085f, 0.0f));
  switch (weapon) {
    case WeaponType::Flashbang:
      return {torvu::make_cylinder(20, 0.05f, 0.17f, centred), torvu::Color::from_rgba(220, 220, 200, 255)};
    case WeaponType::Smoke:
      return {torvu::make_cylinder(20, 0.05f, 0.17f, centred), torvu::Color::from_rgba(80, 80, 90, 255)};
    case WeaponType::Molotov:
      return {torvu::make_cylinder(20, 0.05f, 0.17f, centred), torvu::Color::from_rgba(180, 80, 30, 255)};
    case WeaponType::HE:
      return {torvu::make_sphere(24, 24, 0.06f, glm::mat4(1.0f)), torvu::Color::from_rgba(60, 120, 60, 255)};
    // Catches a weapon that has no model file and is none of the four above, so every weapon value
    // yields some shape.
    default:
      return {torvu::make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(0.06f, 0.028f, 0.04f))),
              torvu::Color::from_rgba(250, 230, 70, 255)};
  }
}

// Every face gets its own three vertices, sampling the centre of its palette cell.
void flatten_surface_data(torvu::SurfaceData& data) {
  torvu::VertexBuffer& vertices = data.vertex_buffer;
  torvu::TriangleBuffer& triangles = data.geometry_buffer;
  // Without texture coordinates the faces are still unwelded, but there is no palette cell to move
  // them to.
  const bool has_uv = vertices.attribute(torvu::VertexAttributeUsage::TexCoord0).has_value();
  const usize stride = vertices.vertex_size;
  std::vector<torvu::TriangleDefinition> fresh;
  fresh.reserve(triangles.triangles.size());
  vertices.data.reserve(vertices.data.size() + triangles.triangles.size() * 3 * stride);
  for (const torvu::TriangleDefinition& t : triangles.triangles) {
    if (std::ranges::any_of(t.indices, [&](u32 i) { return i >= vertices.vertex_count; })) continue;
    const u32 first = vertices.vertex_count;
    for (u32 corner : t.indices) {
      const usize at = usize{corner} * stride;
      vertices.data.insert(vertices.data.end(), vertices.data.begin() + static_cast<std::ptrdiff_t>(at),
                           vertices.data.begin() + static_cast<std::ptrdiff_t>(at + stride));
      ++vertices.vertex_count;
    }
    // The old vertices stay in the buffer and keep their numbers, but the new triangles no longer
    // use them. A quad of 4 vertices and 2 triangles ends with 10 vertices and the triangles {4,
    // 5, 6} and {7, 8, 9}.
    fresh.push_back(torvu::TriangleDefinition{{first, first + 1, first + 2}});
    if (!has_uv) continue;
    glm::vec2 mean(0.0f);
    for (u32 k = 0; k < 3; ++k) mean += vertices.read_vec2(first + k, torvu::VertexAttributeUsage::TexCoord0).value_or(glm::vec2(0.0f));
    // Averaging the corners picks one cell for the face even when they straddle a border: u values
    // of 0.140, 0.142 and 0.147 have the mean 0.143, which falls in cell 14 and gives 0.145.
    mean /= 3.0f;
    const std::array<f32, 2> cell = {viewmodel_palette_cell_centre(mean.x), viewmodel_palette_cell_centre(mean.y)};
    // All three corners get the same coordinate, so interpolation across the face cannot drift
    // into a neighbouring cell. This needs the unwelding above, since a shared vertex could hold
    // only one face's cell.
    for (u32 k = 0; k < 3; ++k) (void)vertices.write_f32s(first + k, torvu::VertexAttributeUsage::TexCoord0, cell);
  }
  // Replaced only after the loop, which is still reading the old list.
  triangles.triangles = std::move(fresh);
  // The buffers were edited through their fields, so the counters are raised by hand for code that
  // compares them to detect a change.
  ++vertices.modifications_counter;
  ++triangles.modifications_counter;
}

void use_nearest_filters(const torvu::UntypedResource& material_resource) {
  // Textures are gathered under the material's lock and changed after the inner scope has released
  // it, so the two are not held together.
  std::vector<torvu::Resource<torvu::Texture>> textures;
  {
    auto guard = material_resource.lock();
    const auto* ok = guard->state.as_ok();
    if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) return;
    const auto& material = static_cast<const torvu::Material&>(ok->data.get());
    for (const auto& [name, binding] : material.bindings())
      if (const torvu::MaterialTextureBinding* texture = binding.as_texture(); texture && texture->value)
        textures.push_back(*texture->value);
  }
  for (const torvu::Resource<torvu::Texture>& texture : textures) {
    // A texture that is not loaded at this point keeps its filters, as nothing here waits for it.
    if (!texture.is_ok()) continue;
    auto data = texture.data_ref();
    torvu::Texture& t = data.get_mut();
    // This writes to the texture itself, so anything else that uses the same texture is sampled
    // the same way.
    t.minification_filter = torvu::TextureMinificationFilter::Nearest;
    t.magnification_filter = torvu::TextureMagnificationFilter::Nearest;
    ++t.sampler_properties_modifications;
  }
}

// The palette look: faces unwelded onto their cell centres, textures sampled without blending.
// Surface data already flattened by this viewmodel (shared by instances of a kept model, and by
// every load of a model the resource manager keeps) is left alone.
void flatten_palette(Viewmodel& vm, torvu::Graph& graph, NodeHandle root) {
  for (NodeHandle h : meshes_of(graph, root)) {
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h);
    mesh->invalidate_local_bounding_box();
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      const torvu::Resource<torvu::SurfaceData>& data = surface.data.get();
      // The insertion doubles as the test: second is false when the data is already in the set.
      // Flattening twice would append another three vertices per triangle each time.
      if (!vm.flattened_surfaces.insert(data).second) continue;
      auto locked = data.data_ref();
      flatten_surface_data(locked.get_mut());
    }
    // Runs for every surface, including those skipped above, because known surface data may come
    // with a material whose textures have not been handled.
    for (const torvu::Surface& surface : mesh->surfaces.get()) use_nearest_filters(surface.material.get());
  }
}

torvu::Resource<torvu::Model> load_model(std::string_view path, WeaponType weapon,
                                         const torvu::ResourceManager& resources) {
  // Ends in a panic. The lines after each call rely on it not returning, since they go on to use
  // the model.
  const auto fail = [&](const std::string& debug) {
    torvu::panic(fmt::format("FATAL: failed to load weapon model '{}' for weapon {}: {}", path,
                             game::weapon_type_name(weapon), torvu::debug_text::quoted(debug)));
  };
  const std::string lowered = lower(path);
  // Only glTF files can be given the viewmodel shader, through the importer's argument; other
  // formats take the resource manager's route below with the materials it produces. The lowered
  // path lets an extension such as ".GLB" match too.
  if (lowered.ends_with(".glb") || lowered.ends_with(".gltf")) {
    auto io = resources.state()->resource_io;
    // Blocks the calling thread until the import is done, so the first switch to a weapon pays for
    // the load and later ones use the model kept by switch_weapon.
    auto imported = torvu::block_on(torvu::gltf::load_with_shader(std::filesystem::path(path), std::move(io),
                                                                  resources, {}, torvu::viewmodel_pbr_shader(),
                                                                  false));
    if (!imported) fail(imported.error().debug());
    return torvu::Resource<torvu::Model>::new_embedded(std::move(*imported));
  }
  auto model = resources.request<torvu::Model>(std::filesystem::path(path));
  (void)torvu::block_on(model.wait());
  if (!model.is_ok()) {
    auto guard = model.untyped.lock();
    // The state may be something other than a load error, in which case the message says "None".
    const auto* error = guard->state.as_load_error();
    fail(error ? error->error.debug() : std::string("None"));
  }
  return model;
}

// A grenade or a knife without a model file: its placeholder shape under the weapon pivot.
NodeHandle build_placeholder_model(torvu::Graph& graph, WeaponType weapon, const Viewmodel& vm) {
  // Built afresh on each switch and not kept in loaded_models.
  auto [shape, colour] = placeholder_shape(weapon);
  const auto surface = torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(std::move(shape)))
                           .with_material(placeholder_material(colour, vm).untyped)
                           .build();
  const NodeHandle mesh =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name("GrenadeViewmodel")).with_surfaces({surface}).build(graph);
  (void)graph.link_nodes(mesh, vm.weapon_pivot);
  game::sanitize_tangents_in_subtree(graph, mesh);
  draw_forward_without_shadows(graph, mesh);
  return mesh;
}

// The muzzle marker: the best-scoring helper in walk order (ties keep the earlier one); the other
// helpers are modelling aids and are hidden.
std::optional<NodeHandle> keep_muzzle_marker(torvu::Graph& graph, NodeHandle root) {
  std::vector<std::pair<NodeHandle, std::string>> helpers;
  std::optional<usize> best;
  // Starting from 0 with a strict comparison means that a helper scoring 0, such as "plane", is
  // hidden and cannot become the marker. If "flash" (2) is met before "muzzle" (3), the latter
  // takes over; a second "muzzle" does not.
  int best_score = 0;
  walk_subtree(graph, root, [&](NodeHandle h) {
    const std::string_view name = graph[h].name();
    if (!is_viewmodel_helper_name(name)) return true;
    helpers.emplace_back(h, std::string(name));
    if (const int score = viewmodel_marker_score(name); score > best_score) {
      best_score = score;
      best = helpers.size() - 1;
    }
    return true;
  });
  for (usize i = 0; i < helpers.size(); ++i) {
    if (best && i == *best) continue;
    graph[helpers[i].first].base_mut().set_visibility(false);
    VLOG_INFO(kTarget, "Hidden helper node: {}", helpers[i].second);
  }
  // Helpers may have been hidden even when none of them qualifies as a marker.
  if (!best) return std::nullopt;
  VLOG_INFO(kTarget, "Muzzle marker: {}", helpers[*best].second);
  return helpers[*best].first;
}

}  // namespace viewmodel_cpp

using namespace viewmodel_cpp;

// Serves both switch_weapon and the per-frame pose, which keeps the rest position the same in
// both, mirrored or not.
ViewmodelPlacement viewmodel_placement(WeaponType weapon, bool mirrored) {
  const ModelRow& row = kModelTable[game::weapon_index(weapon)];
  ViewmodelPlacement out{row.file, row.scale, row.position, row.angles};
  // Reflects the pose across the plane x = 0, which reverses x and the turns about Y and Z but
  // leaves the turn about X. The first row goes from x = -0.18 to 0.18 and from angles (-pi/3, pi,
  // -pi/4) to (-pi/3, -pi, pi/4).
  if (mirrored) {
    out.position.x = -out.position.x;
    // The exact comparison works because the table stores this very constant.
    if (out.angles.y == kPi) out.angles.y = -kPi;
    out.angles.z = -out.angles.z;
  }
  return out;
}

// With no weapon the weight is a neutral 1.
f32 viewmodel_motion_weight(std::optional<WeaponType> weapon) {
  return weapon ? kMotionWeights[game::weapon_index(*weapon)] : 1.0f;
}

// Distinctive words match anywhere in the name, while short common ones must be the whole name:
// "Muzzle.001" and "Shot" are helpers, "Shotgun" is not. Each name that viewmodel_marker_score
// rates above 0 must also pass here, or keep_muzzle_marker would not consider it.
bool is_viewmodel_helper_name(std::string_view name) {
  const std::string n = lower(name);
  return contains_any(n, {"muzzle", "flash", "helper", "shot_point", "shotpoint", "fire_point", "firepoint",
                          "muzzle_plane"}) ||
         n == "shot" || n == "point" || n == "plane";
}

// Tested from the most to the least specific, so "muzzle_flash" scores 3 rather than 2.
int viewmodel_marker_score(std::string_view name) {
  const std::string n = lower(name);
  if (n.find("muzzle") != std::string::npos) return 3;
  if (n.find("flash") != std::string::npos) return 2;
  if (contains_any(n, {"shot_point", "shotpoint", "fire_point", "firepoint"}) || n == "shot" || n == "point")
    return 1;
  return 0;
}

// Splits 0 to 1 into 100 cells and returns the middle of the one holding the mean, with values
// outside the range held to the end cells: 0.376 gives 0.375, 1.0 gives 0.995 and -0.2 gives
// 0.005.
f32 viewmodel_palette_cell_centre(f32 mean) {
  const f32 k = std::floor(100.0f * mean);
  if (k > 99.0f) return 0.995f;
  return (std::max(k, 0.0f) + 0.5f) / 100.0f;
}

// The pivot must stay a direct child of the camera: the wall pull-back takes the pivot's parent as
// the eye and panics without one. The result has no model until the first switch_weapon, and pose
// updates return early until then.
Viewmodel Viewmodel::create(torvu::Scene& scene, NodeHandle camera) {
  const NodeHandle pivot = torvu::PivotBuilder(torvu::BaseBuilder().with_name("WeaponPivot")).build(scene.graph);
  (void)scene.graph.link_nodes(pivot, camera);
  VLOG_INFO(kTarget, "Created weapon pivot {} as child of camera {}", pivot.debug(), camera.debug());
  Viewmodel vm;
  vm.weapon_pivot = pivot;
  return vm;
}

Viewmodel Viewmodel::create_mirrored(torvu::Scene& scene, NodeHandle camera) {
  Viewmodel vm = create(scene, camera);
  // Must be set before the first switch_weapon, which reads it to place the model.
  vm.mirrored = true;
  scene.graph[vm.weapon_pivot].base_mut().set_name(torvu::ImmutableString("OffhandWeaponPivot"));
  return vm;
}

void Viewmodel::switch_weapon(torvu::Scene& scene, WeaponType weapon, const torvu::ResourceManager& resources) {
  // An empty current_weapon equals no weapon, so the first switch always goes through.
  if (current_weapon == weapon) return;
  torvu::Graph& graph = scene.graph;
  if (weapon_model.is_some()) {
    // The model may already have been removed from the graph by other code, so the handle is
    // checked before the removal.
    if (graph.try_get_node(weapon_model)) graph.remove_node(weapon_model);
    weapon_model = {};
  }
  // The old marker lay inside the subtree just removed, and the new weapon may not have one.
  muzzle_marker = {};
  muzzle_fallback_warned = false;
  const ViewmodelPlacement row = viewmodel_placement(weapon, mirrored);

  if (!row.file) {
    // This path does not apply the row's position; the pose update writes it on its next run. The
    // row's scale of 1 and zero angles need no applying, and muzzle_marker stays empty.
    weapon_model = build_placeholder_model(graph, weapon, *this);
    current_weapon = weapon;
    switch_progress = 0.0f;
    VLOG_INFO(kTarget, "Switched to grenade viewmodel: {}", game::weapon_type_name(weapon));
    return;
  }

  const std::string_view path = *row.file;
  // Keyed by path rather than by weapon, so weapons that name the same file would share one loaded
  // model.
  auto cached = loaded_models.find(path);
  if (cached == loaded_models.end()) {
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case also ends in this panic.
    if (!std::filesystem::exists(std::filesystem::path(path), ec))
      torvu::panic(fmt::format("FATAL: weapon model not found at '{}' for weapon {}", path,
                               game::weapon_type_name(weapon)));
    cached = loaded_models.emplace(path, load_model(path, weapon, resources)).first;
  }
  // Creates new nodes for this switch; the kept model stays available after they are removed.
  const NodeHandle root = torvu::instantiate_model(cached->second, scene);

  if (const std::optional<NodeHandle> marker = keep_muzzle_marker(graph, root)) muzzle_marker = *marker;
  game::sanitize_tangents_in_subtree(graph, root);
  draw_forward_without_shadows(graph, root);
  give_sun(*this, graph, root);
  flatten_palette(*this, graph, root);
  processed_weapons.insert(weapon);

  // Scale and rotation are set only here. The pose update rewrites the model's position and puts
  // its turns on the pivot, so these two last as long as the instance.
  torvu::Transform& transform = graph[root].base_mut().local_transform_mut();
  transform.set_scale(glm::vec3(row.scale));
  transform.set_position(row.position);
  transform.set_rotation(euler_zyx(row.angles));
  (void)graph.link_nodes(root, weapon_pivot);

  weapon_model = root;
  current_weapon = weapon;
  // The pose update recomputes this from the switch cooldown each time it runs.
  switch_progress = 0.0f;
  VLOG_INFO(kTarget, "Loaded weapon viewmodel: {} from {} (scale [{}, {}, {}])", game::weapon_type_name(weapon),
            path, torvu::debug_text::f32_text(row.scale), torvu::debug_text::f32_text(row.scale),
            torvu::debug_text::f32_text(row.scale));
}

// Works on the pivot, so a weapon switched in while hidden stays hidden with it, and the model and
// pose state are kept for show. A missing pivot is ignored.
void Viewmodel::hide(torvu::Graph& graph) const {
  if (auto node = graph.try_get_node_mut(weapon_pivot)) (*node)->base_mut().set_visibility(false);
}

void Viewmodel::show(torvu::Graph& graph) const {
  if (auto node = graph.try_get_node_mut(weapon_pivot)) (*node)->base_mut().set_visibility(true);
}

// Reports the first mesh in walk order, and nothing when there is no model or it holds no mesh.
// The returned text is a literal, so it stays valid after the graph changes.
std::optional<std::string_view> Viewmodel::current_mesh_render_path_name(const torvu::Graph& graph) const {
  if (weapon_model.is_none()) return std::nullopt;
  std::optional<std::string_view> found;
  walk_subtree(graph, weapon_model, [&](NodeHandle h) {
    const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(h);
    if (mesh == nullptr) return true;
    // Every path other than Forward is reported as "Deferred".
    found = mesh->render_path.get() == torvu::RenderPath::Forward ? "Forward" : "Deferred";
    return false;
  });
  return found;
}

std::string Viewmodel::debug() const {
  using torvu::debug_text::f32_text;
  const auto vec = [](glm::vec3 v) {
    return fmt::format("[{}, {}, {}]", f32_text(v.x), f32_text(v.y), f32_text(v.z));
  };
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  std::vector<std::string> weapons;
  for (WeaponType t : processed_weapons) weapons.emplace_back(game::weapon_type_name(t));
  // Sorting by name keeps the text the same whatever order the set yields its weapons in.
  std::ranges::sort(weapons);
  std::string set = "{";
  for (usize i = 0; i < weapons.size(); ++i) set += (i ? ", " : "") + weapons[i];
  set += "}";
  const torvu::debug_text::Field fields[] = {
      {"processed_weapons", set},
      {"weapon_pivot", weapon_pivot.debug()},
      {"weapon_model", weapon_model.debug()},
      {"muzzle_marker", muzzle_marker.debug()},
      {"current_weapon", current_weapon ? fmt::format("Some({})", game::weapon_type_name(*current_weapon))
                                        : std::string("None")},
      {"recoil_progress", f32_text(recoil_progress)},
      {"switch_progress", f32_text(switch_progress)},
      {"recoil_offset", vec(recoil_offset)},
      {"sway_last_yaw", f32_text(sway_last_yaw)},
      {"sway_last_pitch", f32_text(sway_last_pitch)},
      {"sway_initialized", flag(sway_initialized)},
      {"bob_phase", f32_text(bob_phase)},
      {"bob_intensity", f32_text(bob_intensity)},
      {"bob_speed_filtered", f32_text(bob_speed_filtered)},
      {"strafe_lag_filtered", f32_text(strafe_lag_filtered)},
      {"idle_time", f32_text(idle_time)},
      {"land_impulse", f32_text(land_impulse)},
      {"land_impulse_target", f32_text(land_impulse_target)},
      {"inspect_active", flag(inspect_active)},
      {"inspect_time", f32_text(inspect_time)},
      {"wall_pullback_z", f32_text(wall_pullback_z)},
      {"mirrored", flag(mirrored)},
      {"slash_active", flag(slash_active)},
      {"slash_time", f32_text(slash_time)},
      {"cached_sun_dir", vec(cached_sun_dir)},
      {"cached_sun_color", vec(cached_sun_color)},
  };
  return torvu::debug_text::struct_text("Viewmodel", fields, false);
}

}  // namespace varlen::client
