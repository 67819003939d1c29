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

// ---- The frame's pose, step by step ---------------------------------------------------------

// Recoil returns to rest at this rate per second.
constexpr f32 kRecoilReturnRate = 12.0f;

// Sway: a view turn past this in one frame (radians) is a teleport or a respawn and restarts the
// sway instead of swinging the weapon.
constexpr f32 kSwaySnapRadians = 1.0f;
// Turns faster than this per frame make the lagging view catch up proportionally faster.
constexpr f32 kSwayFastTurn = 0.12f;
constexpr f32 kSwayFollowRate = 5.0f;
constexpr f32 kMinSwayWeight = 0.1f;

// Walking bob: the speed (m/s) of a full bob, and the filters' time constants in seconds.
constexpr f32 kBobFullSpeed = 6.0f;
constexpr f32 kBobSpeedFilterSecs = 0.1f;
constexpr f32 kBobIntensityFilterSecs = 0.15f;
constexpr f32 kBobPhaseRate = 4.0f;
// The phase wraps at a whole number of both bob periods (phi and 2 phi), so that the wrap cannot jump.
constexpr f32 kBobPhaseWrap = 64.0f * kPi;

constexpr f32 kStrafeFilterSecs = 0.08f;

// The idle breathing clock wraps well before f32 loses the precision of a frame.
constexpr f32 kIdleWrapSecs = 1000.0f;
constexpr f32 kIdleRate = 0.6f * kPi;
constexpr f32 kIdleSideRate = 0.55f;

// Landing: the dip per m/s of fall speed, its most, and its decay and follow times in seconds.
constexpr f32 kLandDipPerFallSpeed = 0.0042f;
constexpr f32 kMaxLandDip = 0.035f;
constexpr f32 kLandDecaySecs = 0.12f;
constexpr f32 kLandFollowSecs = 0.04f;

// Reload and weapon switch lower the weapon by this much (metres), reaching it within the ramp.
constexpr f32 kDipDepth = 0.35f;
constexpr f32 kReloadDipRampSecs = 0.18f;

// The model root's offsets per unit of motion weight (metres, per radian or per m/s).
constexpr f32 kSwayShift = 0.0336f;
constexpr f32 kMaxSwayShift = 0.035f;
constexpr f32 kPitchShiftX = 0.0301f;
constexpr f32 kPitchShiftY = 0.0203f;
constexpr f32 kPitchShiftZ = 0.035f;
constexpr f32 kBobShiftX = 0.0042f;
constexpr f32 kBobShiftY = 0.005f;
constexpr f32 kBobShiftZ = 0.0014f;
constexpr f32 kStrafeShift = 0.0014f;
constexpr f32 kMaxStrafeShift = 0.02f;
constexpr f32 kIdleShiftX = 0.0007f;
constexpr f32 kIdleShiftY = 0.00175f;
constexpr f32 kTurnPullBack = 0.02f;
constexpr f32 kMaxTurnPullBack = 0.035f;

// Inspection: raised by 0.4 s, held, lowered from 0.8 s over 0.7 s.
constexpr f32 kInspectRaisedAt = 0.4f;
constexpr f32 kInspectLowerAt = 0.8f;
constexpr f32 kInspectLowerSecs = 0.7f;
constexpr f32 kInspectEnd = 1.5f;
// The inspected pose: turns about X, Y, Z (radians) and the pivot's shift (metres).
constexpr glm::vec3 kInspectTurn{-0.52f, 0.55f, 0.18f};
constexpr f32 kInspectShiftX = -0.04f;
constexpr f32 kInspectShiftUp = 0.06f;

// Knife slash: a wind-up of 0.06 s, a swing of 0.11 s and a recovery of 0.1 s (the end rounded
// up to 0.27 s); turns in radians.
constexpr f32 kSlashWindUpEnd = 0.06f;
constexpr f32 kSlashSwingSecs = 0.11f;
constexpr f32 kSlashSwingEnd = 0.17f;
constexpr f32 kSlashRecoverySecs = 0.1f;
constexpr f32 kSlashEnd = 0.27f;
constexpr f32 kSlashWindUpYaw = -0.35f;
constexpr f32 kSlashWindUpPitch = -0.2f;
constexpr f32 kSlashSwingYaw = 1.2f;
constexpr f32 kSlashSwingPitch = 0.42f;
// Where the swing ends: the wind-up plus the swing.
constexpr f32 kSlashEndYaw = 0.85f;
constexpr f32 kSlashEndPitch = 0.22f;
constexpr f32 kSlashRoll = -0.5f;
constexpr f32 kSlashPush = 0.1f;

// Wall pull-back: a wall nearer than the probe pulls the weapon back by the difference, at most
// the limit (metres).
constexpr f32 kWallProbe = 0.55f;
constexpr f32 kMaxWallPullBack = 0.4f;
constexpr f32 kWallFollowSecs = 0.05f;

// The tilt turns the weapon about a point this far ahead of and below the pivot (metres).
constexpr f32 kTiltArmAhead = 0.25f;
constexpr f32 kTiltArmBelow = 0.18f;

struct Sway {
  f32 d_yaw = 0.0f;
  f32 d_pitch = 0.0f;
  f32 omega = 0.0f;  // the turn's size
};

struct Bob {
  f32 beta = 0.0f;  // intensity
  f32 phi = 0.0f;   // phase
};

struct Slash {
  f32 yaw = 0.0f, pitch = 0.0f, roll = 0.0f, push = 0.0f;
};

void settle_recoil(Viewmodel& vm, f32 dt) {
  const f32 k = std::max(0.0f, 1.0f - kRecoilReturnRate * dt);
  vm.recoil_offset *= k;
  vm.recoil_progress = std::max(0.0f, vm.recoil_progress - kRecoilReturnRate * dt);
}

// The view's turn since the lagging sway angles, which then follow it.
Sway follow_view(Viewmodel& vm, const ViewmodelMotion& m, f32 w, f32 dt) {
  constexpr f32 kTwoPi = 2.0f * kPi;
  Sway out;
  out.d_yaw = m.yaw - vm.sway_last_yaw;
  if (std::isfinite(out.d_yaw)) out.d_yaw = std::remainder(out.d_yaw, kTwoPi);
  out.d_pitch = m.pitch - vm.sway_last_pitch;
  if (std::abs(out.d_yaw) > kSwaySnapRadians || !vm.sway_initialized || std::abs(out.d_pitch) > kSwaySnapRadians ||
      !std::isfinite(out.d_yaw) || !std::isfinite(out.d_pitch)) {
    vm.sway_initialized = true;
    vm.sway_last_yaw = m.yaw;
    vm.sway_last_pitch = m.pitch;
    return {};
  }
  out.omega = std::sqrt(out.d_yaw * out.d_yaw + out.d_pitch * out.d_pitch);
  const f32 fast = out.omega > kSwayFastTurn ? out.omega / kSwayFastTurn : 1.0f;
  const f32 f = std::min(1.0f, kSwayFollowRate / std::max(w, kMinSwayWeight) * fast * dt);
  vm.sway_last_yaw += out.d_yaw * f;
  vm.sway_last_pitch += out.d_pitch * f;
  return out;
}

Bob advance_bob(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  vm.bob_speed_filtered += (std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z) - vm.bob_speed_filtered) *
                           std::min(1.0f, dt / kBobSpeedFilterSecs);
  const f32 target = m.is_grounded ? std::clamp(vm.bob_speed_filtered / kBobFullSpeed, 0.0f, 1.0f) : 0.0f;
  vm.bob_intensity += (target - vm.bob_intensity) * std::min(1.0f, dt / kBobIntensityFilterSecs);
  if (m.is_grounded) {
    const f32 r = std::min(1.0f, vm.bob_speed_filtered / kBobFullSpeed);
    vm.bob_phase += kBobPhaseRate * r * r * dt;
  }
  if (vm.bob_phase > kBobPhaseWrap) vm.bob_phase -= kBobPhaseWrap;
  return {vm.bob_intensity, vm.bob_phase};
}

void follow_strafe(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  const f32 lateral = -m.velocity.x * std::cos(m.yaw) + m.velocity.z * std::sin(m.yaw);
  vm.strafe_lag_filtered += (lateral - vm.strafe_lag_filtered) * std::min(1.0f, dt / kStrafeFilterSecs);
}

// The idle breathing angle.
f32 advance_idle(Viewmodel& vm, f32 dt) {
  vm.idle_time += dt;
  if (vm.idle_time > kIdleWrapSecs) vm.idle_time -= kIdleWrapSecs;
  return vm.idle_time * kIdleRate;
}

void settle_landing(Viewmodel& vm, const ViewmodelMotion& m, f32 w, f32 dt) {
  f32 c = vm.land_impulse_target;
  if (m.landed) {
    const f32 product = kLandDipPerFallSpeed * w * m.fall_speed;
    c = std::isnan(product) ? kMaxLandDip * w : std::min(kMaxLandDip * w, product);
  }
  vm.land_impulse_target = c * std::exp(-dt / kLandDecaySecs);
  vm.land_impulse += (vm.land_impulse_target - vm.land_impulse) * std::min(1.0f, dt / kLandFollowSecs);
}

// Down at the start and the end of a reload, held down between.
f32 reload_dip(const ViewmodelMotion& m) {
  if (!m.is_reloading || m.reload_time <= 0.0f) return 0.0f;
  const f32 h = std::min(0.5f * m.reload_time, kReloadDipRampSecs);
  const f32 since = std::max(0.0f, m.reload_time - m.reload_timer);
  const f32 left = std::max(0.0f, m.reload_timer);
  return since < h ? -kDipDepth * since / h : left < h ? -kDipDepth * left / h : -kDipDepth;
}

// Down while the drawn weapon comes up; also the switch progress.
f32 switch_dip(Viewmodel& vm, const ViewmodelMotion& m) {
  const f32 dip = m.switch_cooldown > 0.0f && m.switch_time > 0.0f
                      ? -kDipDepth * std::min(1.0f, m.switch_cooldown / m.switch_time)
                      : 0.0f;
  vm.switch_progress = m.switch_time > 0.0f ? std::clamp(1.0f - m.switch_cooldown / m.switch_time, 0.0f, 1.0f) : 1.0f;
  return dip;
}

glm::vec3 model_position(const Viewmodel& vm, const ViewmodelMotion& m, glm::vec3 base, f32 w, const Sway& sway,
                         const Bob& bob, f32 idle, f32 reload_dip, f32 switch_dip) {
  const f32 beta = bob.beta, phi = bob.phi;
  return {base.x + vm.recoil_offset.x + std::clamp(-kSwayShift * w * sway.d_yaw, -kMaxSwayShift * w, kMaxSwayShift * w) +
              kPitchShiftX * w * m.pitch + kBobShiftX * w * beta * std::sin(phi) +
              std::clamp(kStrafeShift * w * vm.strafe_lag_filtered, -kMaxStrafeShift * w, kMaxStrafeShift * w) +
              kIdleShiftX * w * (1.0f - beta) * std::sin(kIdleSideRate * idle),
          base.y + vm.recoil_offset.y + std::clamp(kSwayShift * w * sway.d_pitch, -kMaxSwayShift * w, kMaxSwayShift * w) -
              kPitchShiftY * w * m.pitch + kBobShiftY * w * beta * std::sin(2.0f * phi) +
              kIdleShiftY * w * (1.0f - beta) * std::sin(idle) - vm.land_impulse + reload_dip + switch_dip,
          base.z + vm.recoil_offset.z - std::min(kMaxTurnPullBack * w, kTurnPullBack * w * sway.omega) -
              kPitchShiftZ * w * m.pitch + kBobShiftZ * w * beta * std::cos(2.0f * phi)};
}

// The inspection's envelope, 0 at rest and 1 fully raised; a reload or a switch ends it.
f32 advance_inspect(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  if (m.is_reloading || m.switch_cooldown > 0.0f) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
    return 0.0f;
  }
  if (!vm.inspect_active) return 0.0f;
  vm.inspect_time += dt;
  const f32 t = vm.inspect_time;
  if (t >= kInspectEnd) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
    return 0.0f;
  }
  if (t < kInspectRaisedAt) return smoothstep01(t / kInspectRaisedAt);
  if (t < kInspectLowerAt) return 1.0f;
  return 1.0f - smoothstep01((t - kInspectLowerAt) / kInspectLowerSecs);
}

Slash advance_slash(Viewmodel& vm, f32 dt) {
  if (!vm.slash_active) return {};
  vm.slash_time += dt;
  const f32 t = vm.slash_time;
  if (t >= kSlashEnd) {
    vm.slash_active = false;
    vm.slash_time = 0.0f;
    return {};
  }
  if (t < kSlashWindUpEnd) {
    const f32 e = smoothstep01(t / kSlashWindUpEnd);
    return {kSlashWindUpYaw * e, kSlashWindUpPitch * e, 0.0f, 0.0f};
  }
  if (t < kSlashSwingEnd) {
    const f32 e = smoothstep01((t - kSlashWindUpEnd) / kSlashSwingSecs);
    return {kSlashWindUpYaw + kSlashSwingYaw * e, kSlashWindUpPitch + kSlashSwingPitch * e, kSlashRoll * e,
            kSlashPush * std::sin(kPi * e)};
  }
  const f32 e = 1.0f - smoothstep01((t - kSlashSwingEnd) / kSlashRecoverySecs);
  return {kSlashEndYaw * e, kSlashEndPitch * e, kSlashRoll * e, 0.0f};
}

void pull_back_from_walls(Viewmodel& vm, torvu::Graph& graph, f32 dt) {
  if (!graph.try_get_node(vm.weapon_pivot))
    torvu::panic(fmt::format("viewmodel pivot {} is not a node of the scene", vm.weapon_pivot.debug()));
  const NodeHandle camera = graph[vm.weapon_pivot].parent();
  if (!graph.try_get_node(camera))
    torvu::panic(fmt::format("viewmodel pivot {} has no camera above it", vm.weapon_pivot.debug()));
  const glm::mat4& camera_world = graph[camera].base().global_transform();
  const glm::vec3 eye(camera_world[3]);
  const glm::vec3 ahead(camera_world[2]);
  const f32 ahead_length = glm::length(ahead);
  f32 pull = 0.0f;
  if (ahead_length > 0.0f) {
    if (auto hit = game::raycast_scene_and_get_hit_details(graph, eye, ahead / ahead_length, kWallProbe))
      pull = std::min(kMaxWallPullBack, std::max(0.0f, kWallProbe - hit->distance));
  }
  vm.wall_pullback_z += (pull - vm.wall_pullback_z) * std::min(1.0f, dt / kWallFollowSecs);
}

// The pivot's turn (inspection, slash, the user's tilt and muzzle lift) and shift (inspection,
// the tilt's arm, the user's offsets, the wall and the slash's push).
void pose_pivot(const Viewmodel& vm, torvu::Graph& graph, const ViewmodelMotion& m, f32 side, f32 envelope,
                const Slash& slash) {
  const glm::quat rotation = euler_zyx(kInspectTurn * envelope) *
                             euler_zyx({slash.pitch, side * slash.yaw, side * slash.roll}) *
                             glm::angleAxis(side * m.tilt, glm::vec3(0, 1, 0)) *
                             glm::angleAxis(m.muzzle_lift, glm::vec3(1, 0, 0));
  torvu::Transform& pivot = graph[vm.weapon_pivot].base_mut().local_transform_mut();
  const glm::quat current = pivot.rotation().get();
  if (current != rotation && current != -rotation) pivot.set_rotation(rotation);
  const glm::vec3 position{kInspectShiftX * envelope -
                               side * (kTiltArmAhead * std::sin(m.tilt) + kTiltArmBelow * (1.0f - std::cos(m.tilt))) -
                               side * m.offset_right,
                           m.offset_up + kInspectShiftUp * envelope, m.offset_forward - vm.wall_pullback_z + slash.push};
  if (pivot.position().get() != position) pivot.set_position(position);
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
  update_weapon_position_and_recoil(scene,
                                    ViewmodelMotion{velocity, is_grounded, is_reloading, landed, fall_speed, yaw,
                                                    pitch, reload_timer, reload_time, switch_cooldown, switch_time,
                                                    tilt, muzzle_lift, offset_right, offset_up, offset_forward},
                                    dt);
}

void Viewmodel::update_weapon_position_and_recoil(torvu::Scene& scene, const ViewmodelMotion& motion, f32 dt) {
  if (weapon_model.is_none()) return;
  torvu::Graph& graph = scene.graph;
  const f32 w = viewmodel_motion_weight(current_weapon);
  const glm::vec3 base = current_weapon ? viewmodel_placement(*current_weapon, mirrored).position : glm::vec3(0.0f);
  const f32 side = mirrored ? -1.0f : 1.0f;

  settle_recoil(*this, dt);
  const Sway sway = follow_view(*this, motion, w, dt);
  const Bob bob = advance_bob(*this, motion, dt);
  follow_strafe(*this, motion, dt);
  const f32 idle = advance_idle(*this, dt);
  settle_landing(*this, motion, w, dt);
  const f32 reload = reload_dip(motion);
  const f32 draw = switch_dip(*this, motion);
  if (auto node = graph.try_get_node_mut(weapon_model)) {
    const glm::vec3 position = model_position(*this, motion, base, w, sway, bob, idle, reload, draw);
    torvu::Transform& t = (*node)->base_mut().local_transform_mut();
    if (t.position().get() != position) t.set_position(position);
  }
  const f32 envelope = advance_inspect(*this, motion, dt);
  const Slash slash = advance_slash(*this, dt);
  pull_back_from_walls(*this, graph, dt);
  pose_pivot(*this, graph, motion, side, envelope, slash);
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
