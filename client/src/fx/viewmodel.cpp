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

constexpr std::string_view kTarget = "client::viewmodel";
constexpr f32 kPi = std::numbers::pi_v<f32>;

struct ModelRow {
  std::optional<std::string_view> file;
  f32 scale;
  glm::vec3 position;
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

constexpr std::array<f32, game::kWeaponTypeCount> kMotionWeights = {0.7f,  0.9f, 1.25f, 1.05f, 1.35f, 1.2f,
                                                                   1.55f, 0.65f, 0.75f, 0.8f,  0.7f,  1.1f};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

glm::quat euler_zyx(glm::vec3 a) {
  return glm::angleAxis(a.z, glm::vec3(0, 0, 1)) * glm::angleAxis(a.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(a.x, glm::vec3(1, 0, 0));
}

f32 smoothstep01(f32 x) {
  const f32 t = std::clamp(x, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// The subtree of `root` in the walk order of the marker search: the most recently pushed node
// first, its children pushed in their stored order.
template <class F>
void walk_subtree(const torvu::Graph& graph, NodeHandle root, F&& visit) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    if (!graph.try_get_node(h)) continue;
    if (!visit(h)) return;
    for (NodeHandle child : graph[h].children()) stack.push_back(child);
  }
}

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
      auto guard = surface.material.get().lock();
      auto* ok = guard->state.as_ok();
      if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) continue;
      auto& material = static_cast<torvu::Material&>(ok->data.get());
      material.set_property("sunDirection", torvu::MaterialProperty(vm.cached_sun_dir));
      material.set_property("sunColor", torvu::MaterialProperty(vm.cached_sun_color));
    }
}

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
    default:
      return {torvu::make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(0.06f, 0.028f, 0.04f))),
              torvu::Color::from_rgba(250, 230, 70, 255)};
  }
}

// Every face gets its own three vertices, sampling the centre of its palette cell.
void flatten_surface_data(torvu::SurfaceData& data) {
  torvu::VertexBuffer& vertices = data.vertex_buffer;
  torvu::TriangleBuffer& triangles = data.geometry_buffer;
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
    fresh.push_back(torvu::TriangleDefinition{{first, first + 1, first + 2}});
    if (!has_uv) continue;
    glm::vec2 mean(0.0f);
    for (u32 k = 0; k < 3; ++k) mean += vertices.read_vec2(first + k, torvu::VertexAttributeUsage::TexCoord0).value_or(glm::vec2(0.0f));
    mean /= 3.0f;
    const std::array<f32, 2> cell = {viewmodel_palette_cell_centre(mean.x), viewmodel_palette_cell_centre(mean.y)};
    for (u32 k = 0; k < 3; ++k) (void)vertices.write_f32s(first + k, torvu::VertexAttributeUsage::TexCoord0, cell);
  }
  triangles.triangles = std::move(fresh);
  ++vertices.modifications_counter;
  ++triangles.modifications_counter;
}

void use_nearest_filters(const torvu::UntypedResource& material_resource) {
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
    if (!texture.is_ok()) continue;
    auto data = texture.data_ref();
    torvu::Texture& t = data.get_mut();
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
      if (!vm.flattened_surfaces.insert(data).second) continue;
      auto locked = data.data_ref();
      flatten_surface_data(locked.get_mut());
    }
    for (const torvu::Surface& surface : mesh->surfaces.get()) use_nearest_filters(surface.material.get());
  }
}

torvu::Resource<torvu::Model> load_model(std::string_view path, WeaponType weapon,
                                         const torvu::ResourceManager& resources) {
  const auto fail = [&](const std::string& debug) {
    torvu::panic(fmt::format("FATAL: failed to load weapon model '{}' for weapon {}: {}", path,
                             game::weapon_type_name(weapon), torvu::debug_text::quoted(debug)));
  };
  const std::string lowered = lower(path);
  if (lowered.ends_with(".glb") || lowered.ends_with(".gltf")) {
    auto io = resources.state()->resource_io;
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
    const auto* error = guard->state.as_load_error();
    fail(error ? error->error.debug() : std::string("None"));
  }
  return model;
}

}  // namespace viewmodel_cpp

using namespace viewmodel_cpp;

ViewmodelPlacement viewmodel_placement(WeaponType weapon, bool mirrored) {
  const ModelRow& row = kModelTable[game::weapon_index(weapon)];
  ViewmodelPlacement out{row.file, row.scale, row.position, row.angles};
  if (mirrored) {
    out.position.x = -out.position.x;
    if (out.angles.y == kPi) out.angles.y = -kPi;
    out.angles.z = -out.angles.z;
  }
  return out;
}

f32 viewmodel_motion_weight(std::optional<WeaponType> weapon) {
  return weapon ? kMotionWeights[game::weapon_index(*weapon)] : 1.0f;
}

bool is_viewmodel_helper_name(std::string_view name) {
  const std::string n = lower(name);
  return contains_any(n, {"muzzle", "flash", "helper", "shot_point", "shotpoint", "fire_point", "firepoint",
                          "muzzle_plane"}) ||
         n == "shot" || n == "point" || n == "plane";
}

int viewmodel_marker_score(std::string_view name) {
  const std::string n = lower(name);
  if (n.find("muzzle") != std::string::npos) return 3;
  if (n.find("flash") != std::string::npos) return 2;
  if (contains_any(n, {"shot_point", "shotpoint", "fire_point", "firepoint"}) || n == "shot" || n == "point")
    return 1;
  return 0;
}

f32 viewmodel_palette_cell_centre(f32 mean) {
  const f32 k = std::floor(100.0f * mean);
  if (k > 99.0f) return 0.995f;
  return (std::max(k, 0.0f) + 0.5f) / 100.0f;
}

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
  vm.mirrored = true;
  scene.graph[vm.weapon_pivot].base_mut().set_name(torvu::ImmutableString("OffhandWeaponPivot"));
  return vm;
}

void Viewmodel::switch_weapon(torvu::Scene& scene, WeaponType weapon, const torvu::ResourceManager& resources) {
  if (current_weapon == weapon) return;
  torvu::Graph& graph = scene.graph;
  if (weapon_model.is_some()) {
    if (graph.try_get_node(weapon_model)) graph.remove_node(weapon_model);
    weapon_model = {};
  }
  muzzle_marker = {};
  muzzle_fallback_warned = false;
  const ViewmodelPlacement row = viewmodel_placement(weapon, mirrored);

  if (!row.file) {
    auto [shape, colour] = placeholder_shape(weapon);
    const auto surface = torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(std::move(shape)))
                             .with_material(placeholder_material(colour, *this).untyped)
                             .build();
    const NodeHandle mesh =
        torvu::MeshBuilder(torvu::BaseBuilder().with_name("GrenadeViewmodel")).with_surfaces({surface}).build(graph);
    (void)graph.link_nodes(mesh, weapon_pivot);
    game::sanitize_tangents_in_subtree(graph, mesh);
    draw_forward_without_shadows(graph, mesh);
    weapon_model = mesh;
    current_weapon = weapon;
    switch_progress = 0.0f;
    VLOG_INFO(kTarget, "Switched to grenade viewmodel: {}", game::weapon_type_name(weapon));
    return;
  }

  const std::string_view path = *row.file;
  auto cached = loaded_models.find(path);
  if (cached == loaded_models.end()) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(path), ec))
      torvu::panic(fmt::format("FATAL: weapon model not found at '{}' for weapon {}", path,
                               game::weapon_type_name(weapon)));
    cached = loaded_models.emplace(path, load_model(path, weapon, resources)).first;
  }
  const NodeHandle root = torvu::instantiate_model(cached->second, scene);

  // The marker: the best-scoring helper in walk order (ties keep the earlier one); the other
  // helpers are modelling aids and are hidden.
  std::vector<std::pair<NodeHandle, std::string>> helpers;
  std::optional<usize> best;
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
  if (best) {
    VLOG_INFO(kTarget, "Muzzle marker: {}", helpers[*best].second);
    muzzle_marker = helpers[*best].first;
  }

  game::sanitize_tangents_in_subtree(graph, root);
  draw_forward_without_shadows(graph, root);
  give_sun(*this, graph, root);
  flatten_palette(*this, graph, root);
  processed_weapons.insert(weapon);

  torvu::Transform& transform = graph[root].base_mut().local_transform_mut();
  transform.set_scale(glm::vec3(row.scale));
  transform.set_position(row.position);
  transform.set_rotation(euler_zyx(row.angles));
  (void)graph.link_nodes(root, weapon_pivot);

  weapon_model = root;
  current_weapon = weapon;
  switch_progress = 0.0f;
  VLOG_INFO(kTarget, "Loaded weapon viewmodel: {} from {} (scale [{}, {}, {}])", game::weapon_type_name(weapon),
            path, torvu::debug_text::f32_text(row.scale), torvu::debug_text::f32_text(row.scale),
            torvu::debug_text::f32_text(row.scale));
}

void Viewmodel::hide(torvu::Graph& graph) const {
  if (auto node = graph.try_get_node_mut(weapon_pivot)) (*node)->base_mut().set_visibility(false);
}

void Viewmodel::show(torvu::Graph& graph) const {
  if (auto node = graph.try_get_node_mut(weapon_pivot)) (*node)->base_mut().set_visibility(true);
}

std::optional<std::string_view> Viewmodel::current_mesh_render_path_name(const torvu::Graph& graph) const {
  if (weapon_model.is_none()) return std::nullopt;
  std::optional<std::string_view> found;
  walk_subtree(graph, weapon_model, [&](NodeHandle h) {
    const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(h);
    if (mesh == nullptr) return true;
    found = mesh->render_path.get() == torvu::RenderPath::Forward ? "Forward" : "Deferred";
    return false;
  });
  return found;
}

void Viewmodel::update_weapon_position_and_recoil(torvu::Scene& scene, glm::vec3 velocity, bool is_grounded,
                                                  bool is_reloading, bool landed, f32 dt, f32 yaw, f32 pitch,
                                                  f32 reload_timer, f32 reload_time, f32 switch_cooldown,
                                                  f32 switch_time, f32 fall_speed, f32 tilt, f32 muzzle_lift,
                                                  f32 offset_right, f32 offset_up, f32 offset_forward) {
  if (weapon_model.is_none()) return;
  torvu::Graph& graph = scene.graph;
  // 1
  const f32 w = viewmodel_motion_weight(current_weapon);
  glm::vec3 base(0.0f);
  if (current_weapon) base = viewmodel_placement(*current_weapon, mirrored).position;
  const f32 s = mirrored ? -1.0f : 1.0f;
  // 2
  const f32 k = std::max(0.0f, 1.0f - 12.0f * dt);
  recoil_offset *= k;
  recoil_progress = std::max(0.0f, recoil_progress - 12.0f * dt);
  // 3
  const f32 two_pi = 2.0f * kPi;
  f32 d_yaw = yaw - sway_last_yaw;
  if (std::isfinite(d_yaw)) {
    d_yaw = std::remainder(d_yaw, two_pi);
  }
  f32 d_pitch = pitch - sway_last_pitch;
  f32 omega = 0.0f;
  if (std::abs(d_yaw) > 1.0f || !sway_initialized || std::abs(d_pitch) > 1.0f || !std::isfinite(d_yaw) ||
      !std::isfinite(d_pitch)) {
    sway_initialized = true;
    sway_last_yaw = yaw;
    sway_last_pitch = pitch;
    d_yaw = 0.0f;
    d_pitch = 0.0f;
  } else {
    omega = std::sqrt(d_yaw * d_yaw + d_pitch * d_pitch);
    const f32 m = omega > 0.12f ? omega / 0.12f : 1.0f;
    const f32 f = std::min(1.0f, 5.0f / std::max(w, 0.1f) * m * dt);
    sway_last_yaw += d_yaw * f;
    sway_last_pitch += d_pitch * f;
  }
  // 4
  bob_speed_filtered += (std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) - bob_speed_filtered) *
                        std::min(1.0f, dt / 0.1f);
  // 5
  const f32 bob_target = is_grounded ? std::clamp(bob_speed_filtered / 6.0f, 0.0f, 1.0f) : 0.0f;
  bob_intensity += (bob_target - bob_intensity) * std::min(1.0f, dt / 0.15f);
  const f32 beta = bob_intensity;
  // 6
  if (is_grounded) {
    const f32 r = std::min(1.0f, bob_speed_filtered / 6.0f);
    bob_phase += 4.0f * r * r * dt;
  }
  constexpr f32 kPhaseWrap = 64.0f * kPi;
  if (bob_phase > kPhaseWrap) bob_phase -= kPhaseWrap;
  const f32 phi = bob_phase;
  // 7
  const f32 lateral = -velocity.x * std::cos(yaw) + velocity.z * std::sin(yaw);
  strafe_lag_filtered += (lateral - strafe_lag_filtered) * std::min(1.0f, dt / 0.08f);
  // 8
  idle_time += dt;
  if (idle_time > 1000.0f) idle_time -= 1000.0f;
  const f32 tau = idle_time * (0.6f * kPi);
  // 9
  f32 c = land_impulse_target;
  if (landed) {
    const f32 product = 0.0042f * w * fall_speed;
    c = std::isnan(product) ? 0.035f * w : std::min(0.035f * w, product);
  }
  land_impulse_target = c * std::exp(-dt / 0.12f);
  land_impulse += (land_impulse_target - land_impulse) * std::min(1.0f, dt / 0.04f);
  // 10
  f32 dip_r = 0.0f;
  if (is_reloading && reload_time > 0.0f) {
    const f32 h = std::min(0.5f * reload_time, 0.18f);
    const f32 since = std::max(0.0f, reload_time - reload_timer);
    const f32 left = std::max(0.0f, reload_timer);
    dip_r = since < h ? -0.35f * since / h : left < h ? -0.35f * left / h : -0.35f;
  }
  // 11
  const f32 dip_s =
      switch_cooldown > 0.0f && switch_time > 0.0f ? -0.35f * std::min(1.0f, switch_cooldown / switch_time) : 0.0f;
  switch_progress = switch_time > 0.0f ? std::clamp(1.0f - switch_cooldown / switch_time, 0.0f, 1.0f) : 1.0f;
  // 12
  if (auto node = graph.try_get_node_mut(weapon_model)) {
    const glm::vec3 position{
        base.x + recoil_offset.x + std::clamp(-0.0336f * w * d_yaw, -0.035f * w, 0.035f * w) +
            0.0301f * w * pitch + 0.0042f * w * beta * std::sin(phi) +
            std::clamp(0.0014f * w * strafe_lag_filtered, -0.02f * w, 0.02f * w) +
            0.0007f * w * (1.0f - beta) * std::sin(0.55f * tau),
        base.y + recoil_offset.y + std::clamp(0.0336f * w * d_pitch, -0.035f * w, 0.035f * w) -
            0.0203f * w * pitch + 0.005f * w * beta * std::sin(2.0f * phi) +
            0.00175f * w * (1.0f - beta) * std::sin(tau) - land_impulse + dip_r + dip_s,
        base.z + recoil_offset.z - std::min(0.035f * w, 0.02f * w * omega) - 0.035f * w * pitch +
            0.0014f * w * beta * std::cos(2.0f * phi)};
    torvu::Transform& t = (*node)->base_mut().local_transform_mut();
    if (t.position().get() != position) t.set_position(position);
  }
  // 13
  f32 envelope = 0.0f;
  if (is_reloading || switch_cooldown > 0.0f) {
    inspect_active = false;
    inspect_time = 0.0f;
  } else if (inspect_active) {
    inspect_time += dt;
    if (inspect_time >= 1.5f) {
      inspect_active = false;
      inspect_time = 0.0f;
    } else if (inspect_time < 0.4f) {
      envelope = smoothstep01(inspect_time / 0.4f);
    } else if (inspect_time < 0.8f) {
      envelope = 1.0f;
    } else {
      envelope = 1.0f - smoothstep01((inspect_time - 0.8f) / 0.7f);
    }
  }
  // 14
  f32 slash_y = 0.0f, slash_x = 0.0f, roll = 0.0f, push = 0.0f;
  if (slash_active) {
    slash_time += dt;
    const f32 t = slash_time;
    if (t >= 0.27f) {
      slash_active = false;
      slash_time = 0.0f;
    } else if (t < 0.06f) {
      const f32 e = smoothstep01(t / 0.06f);
      slash_y = -0.35f * e;
      slash_x = -0.2f * e;
    } else if (t < 0.17f) {
      const f32 e = smoothstep01((t - 0.06f) / 0.11f);
      slash_y = -0.35f + 1.2f * e;
      slash_x = -0.2f + 0.42f * e;
      roll = -0.5f * e;
      push = 0.1f * std::sin(kPi * e);
    } else {
      const f32 e = 1.0f - smoothstep01((t - 0.17f) / 0.1f);
      slash_y = 0.85f * e;
      slash_x = 0.22f * e;
      roll = -0.5f * e;
    }
  }
  // 15
  if (!graph.try_get_node(weapon_pivot))
    torvu::panic(fmt::format("viewmodel pivot {} is not a node of the scene", weapon_pivot.debug()));
  const NodeHandle camera = graph[weapon_pivot].parent();
  if (!graph.try_get_node(camera))
    torvu::panic(fmt::format("viewmodel pivot {} has no camera above it", weapon_pivot.debug()));
  const glm::mat4& camera_world = graph[camera].base().global_transform();
  const glm::vec3 eye(camera_world[3]);
  glm::vec3 ahead(camera_world[2]);
  const f32 ahead_length = glm::length(ahead);
  f32 pull = 0.0f;
  if (ahead_length > 0.0f) {
    if (auto hit = game::raycast_scene_and_get_hit_details(graph, eye, ahead / ahead_length, 0.55f))
      pull = std::min(0.4f, std::max(0.0f, 0.55f - hit->distance));
  }
  wall_pullback_z += (pull - wall_pullback_z) * std::min(1.0f, dt / 0.05f);
  // 16
  const glm::quat rotation = euler_zyx({-0.52f * envelope, 0.55f * envelope, 0.18f * envelope}) *
                             euler_zyx({slash_x, s * slash_y, s * roll}) *
                             glm::angleAxis(s * tilt, glm::vec3(0, 1, 0)) *
                             glm::angleAxis(muzzle_lift, glm::vec3(1, 0, 0));
  torvu::Transform& pivot = graph[weapon_pivot].base_mut().local_transform_mut();
  const glm::quat current = pivot.rotation().get();
  if (current != rotation && current != -rotation) pivot.set_rotation(rotation);
  // 17
  const glm::vec3 pivot_position{
      -0.04f * envelope - s * (0.25f * std::sin(tilt) + 0.18f * (1.0f - std::cos(tilt))) - s * offset_right,
      offset_up + 0.06f * envelope, offset_forward - wall_pullback_z + push};
  if (pivot.position().get() != pivot_position) pivot.set_position(pivot_position);
}

std::string Viewmodel::debug() const {
  using torvu::debug_text::f32_text;
  const auto vec = [](glm::vec3 v) {
    return fmt::format("[{}, {}, {}]", f32_text(v.x), f32_text(v.y), f32_text(v.z));
  };
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  std::vector<std::string> weapons;
  for (WeaponType t : processed_weapons) weapons.emplace_back(game::weapon_type_name(t));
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
