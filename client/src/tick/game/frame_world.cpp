// What lies or flies in the world, once per frame: grenades in flight and the weapons on the
// ground.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "client/fx/effect_mesh.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/scene_nodes.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "game/character/character_manager.hpp"
#include "game/grenade.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/mesh_fixups.hpp"
#include "game/tuning.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

namespace frame_world_cpp {

using game::f32;
using game::u16;
using game::u32;
using game::usize;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;
namespace proto = game::protocol;

constexpr std::string_view kTickTarget = "client::game_tick";
constexpr f32 kGravity = 15.24f;
constexpr f32 kGroundClearance = 0.1f;
constexpr f32 kWallPushOut = 0.05f;
constexpr f32 kHardImpactSpeed = 4.0f;
constexpr f32 kBounceCooldown = 0.15f;
constexpr f32 kWallNormalY = 0.7f;
constexpr f32 kGroundProbeRise = 0.5f;
constexpr f32 kGroundProbeLength = 100.0f;
constexpr f32 kShadowRadius = 0.188f;
constexpr u32 kShadowSegments = 24;
// A firearm's model lies on its side: a 120° turn about −(1, 1, 1), carrying x onto z.
constexpr glm::quat kFirearmTurn{0.5f, -0.5f, -0.5f, -0.5f};  // w, x, y, z

using scene_nodes::live;
using scene_nodes::remove_if_live;
using scene_nodes::set_position;
using scene_nodes::set_rotation;

std::optional<torvu::Intersection> nearest_hit(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                               f32 length) {
  return nearest_ray_hit(graph, origin, direction, length);
}

// One step of a grenade the client flies itself; the position of a hard impact, if one happened.
std::optional<glm::vec3> fly_local_grenade(const torvu::Graph& graph, GrenadePhysics& physics, f32 dt) {
  const glm::vec3 p = physics.position;
  glm::vec3 v = physics.velocity;
  v.y -= kGravity * dt;
  const f32 s = glm::length(v);

  std::optional<torvu::Intersection> wall;
  if (s > 0.1f) {
    const f32 reach = std::max(s * dt + 0.5f, 0.05f * s);
    if (auto hit = nearest_hit(graph, p, v / s, reach); hit && hit->toi < s * dt + 0.15f &&
                                                          std::fabs(hit->normal.y) <= kWallNormalY)
      wall = hit;
  }
  std::optional<f32> ground;
  if (auto hit = nearest_hit(graph, p + glm::vec3(0.0f, kGroundProbeRise, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f),
                             kGroundProbeLength))
    ground = p.y + kGroundProbeRise - hit->toi + kGroundClearance;

  std::optional<glm::vec3> impact;
  glm::vec3 position;
  if (wall) {
    const glm::vec3 n = wall->normal;
    v = (v - 2.0f * glm::dot(v, n) * n) * game::tuned(game::TunableId::grenade_wall_bounce);
    position = p + kWallPushOut * n;
    if (s > kHardImpactSpeed) impact = position;
  } else {
    position = p + v * dt;
  }
  if (ground && *ground >= position.y) {
    position.y = *ground;
    const f32 vy = v.y;
    if (-vy > game::tuned(game::TunableId::grenade_min_bounce_velocity)) {
      const f32 b = game::tuned(game::TunableId::grenade_ground_bounce);
      v = glm::vec3(v.x * b, -vy * b, v.z * b);
    } else {
      v.y = 0.0f;
      const f32 h = std::sqrt(v.x * v.x + v.z * v.z);
      if (h > game::tuned(game::TunableId::grenade_rest_threshold)) {
        const f32 slowing = game::tuned(game::TunableId::grenade_rolling_friction) +
                            game::tuned(game::TunableId::grenade_rolling_drag) * h;
        const f32 k = h <= 0.001f ? 0.0f : std::max(h - slowing * dt, 0.0f) / h;
        v.x *= k;
        v.z *= k;
      } else {
        v.x = v.z = 0.0f;
      }
    }
    if (vy < -kHardImpactSpeed) impact = position;
  }
  physics.position = position;
  physics.velocity = v;
  return impact;
}

NodeHandle make_blob_shadow(torvu::Graph& graph, const torvu::Resource<torvu::Shader>& shader) {
  std::vector<torvu::StaticVertex> vertices;
  vertices.reserve(kShadowSegments + 1);
  for (u32 k = 0; k < kShadowSegments; ++k) {
    const f32 a = 2.0f * std::numbers::pi_v<f32> * static_cast<f32>(k) / static_cast<f32>(kShadowSegments);
    torvu::StaticVertex v{};
    v.position = {kShadowRadius * std::cos(a), 0.0f, kShadowRadius * std::sin(a)};
    v.tex_coord = {1.0f, 0.0f};
    v.normal = {0.0f, 1.0f, 0.0f};
    vertices.push_back(v);
  }
  torvu::StaticVertex centre{};
  centre.normal = {0.0f, 1.0f, 0.0f};
  vertices.push_back(centre);
  std::vector<torvu::TriangleDefinition> triangles;
  triangles.reserve(kShadowSegments);
  for (u32 k = 0; k < kShadowSegments; ++k) triangles.push_back({{kShadowSegments, k, (k + 1) % kShadowSegments}});
  auto buffer = torvu::VertexBuffer::from_vertices(std::span<const torvu::StaticVertex>(vertices));
  if (!buffer) torvu::panic(fmt::format("grenade shadow vertex buffer: {}", buffer.error().to_string()));
  torvu::Surface surface(torvu::SurfaceResource::new_embedded(
                             torvu::SurfaceData(std::move(*buffer), torvu::TriangleBuffer{std::move(triangles), 0})),
                         torvu::UntypedResource::new_embedded(
                             std::make_unique<torvu::Material>(torvu::Material::from_shader(shader))));
  const NodeHandle node = torvu::MeshBuilder(torvu::BaseBuilder().with_name("GrenadeShadow"))
                              .with_surfaces({std::move(surface)})
                              .with_render_path(torvu::RenderPath::Forward)
                              .build(graph);
  if (graph.try_get_as<torvu::Mesh>(node) != nullptr) graph[node].base_mut().set_cast_shadows(false);
  return node;
}

// Whether this dropped-weapon id was reported before; reports it once otherwise.
bool refuse_once(GroundGunRefusals& refusals, u32 id) {
  // Kept in order: a server naming a thousand fresh ones a snapshot gets them searched.
  std::vector<u32>& ids = refusals.refused_ids;
  const auto at = std::ranges::lower_bound(ids, id);
  if (at != ids.end() && *at == id) return true;
  ids.insert(at, id);
  return false;
}

}  // namespace frame_world_cpp

// ---- Grenades ----

void update_grenades(GrenadeState& grenades, TickSoundCues& cues, const game::CharacterManager* characters, glm::vec3 sun_dir,
                     torvu::Scene& scene, game::f32 dt, bool place_received) {
  using namespace frame_world_cpp;
  torvu::Graph& graph = scene.graph;
  struct MeshRequest {
    usize index;
    WeaponType type;
    glm::vec3 position;
  };
  std::vector<MeshRequest> meshes;
  std::vector<glm::vec3> bounces;
  std::vector<usize> expired;
  // A crowd's grenades cast no blob shadow (each a ray a frame, and a draw of its own): the near
  // ones still cast into the sun's shadow maps. Grenades shown once the crowd is gone get theirs.
  const bool crowded = grenades.grenades.size() > kCrowdedMovers;
  const auto blob_shadow = [&](Grenade& g) {
    if (crowded) {
      remove_if_live(graph, g.shadow_handle);
      return;
    }
    if (!live(graph, g.shadow_handle) && characters != nullptr)
      g.shadow_handle = make_blob_shadow(graph, characters->assets().soft_shadow_shader);
    update_grenade_blob_shadow(scene, g.shadow_handle, g.physics.position, sun_dir);
  };
  for (usize i = 0; i < grenades.grenades.size(); ++i) {
    Grenade& g = grenades.grenades[i];
    // A node removed by other code (a detonation, a map change) is made again.
    const bool shown = live(graph, g.handle);
    if (g.id) {
      if (!shown) {
        meshes.push_back({i, g.grenade_type, g.physics.position});
        continue;
      }
      if (!place_received) continue;
      // One a crowd leaves unseen far off is placed as it comes into sight (`update_mover_detail`).
      if (!graph[g.handle].base().visibility()) continue;
      set_position(graph, g.handle, g.physics.position);
      set_rotation(graph, g.handle, g.rotation);
      blob_shadow(g);
      continue;
    }
    const std::optional<glm::vec3> impact = fly_local_grenade(graph, g.physics, dt);
    if (g.bounce_cooldown > 0.0f) g.bounce_cooldown -= dt;
    if (impact && g.bounce_cooldown <= 0.0f) {
      bounces.push_back(*impact);
      g.bounce_cooldown = kBounceCooldown;
    }
    if (!shown) {
      meshes.push_back({i, g.grenade_type, g.physics.position});
    } else {
      set_position(graph, g.handle, g.physics.position);
      blob_shadow(g);
    }
    g.physics.fuse_timer -= dt;
    if (g.physics.fuse_timer <= 0.0f) expired.push_back(i);
  }

  for (const MeshRequest& request : meshes) {
    Grenade& g = grenades.grenades[request.index];
    remove_if_live(graph, g.shadow_handle);
    g.handle = create_grenade_visual_mesh(scene, request.type, request.position);
    set_rotation(graph, g.handle, g.rotation);
    blob_shadow(g);
  }
  cues.grenade_bounces.insert(cues.grenade_bounces.end(), bounces.begin(), bounces.end());
  for (auto it = expired.rbegin(); it != expired.rend(); ++it) {
    Grenade& g = grenades.grenades[*it];
    remove_if_live(graph, g.handle);
    remove_if_live(graph, g.shadow_handle);
    grenades.grenades.erase(grenades.grenades.begin() + static_cast<std::ptrdiff_t>(*it));
  }
}

void clear_grenades(GrenadeState& grenades, torvu::Graph& graph) {
  using namespace frame_world_cpp;
  for (Grenade& g : grenades.grenades) {
    remove_if_live(graph, g.handle);
    remove_if_live(graph, g.shadow_handle);
  }
  grenades.grenades.clear();
}

void take_server_detonations(GrenadeState& grenades, torvu::Graph& graph, std::vector<ServerDetonation>& taken) {
  using namespace frame_world_cpp;
  taken.clear();
  for (const auto& [id, code, where] : grenades.pending_server_detonations) {
    if (code >= game::kWeaponTypeCount || !game::is_grenade(static_cast<WeaponType>(code))) continue;
    if (!grenades.shown_detonations.first_showing(id, code)) continue;
    const auto type = static_cast<WeaponType>(code);
    const auto found = std::ranges::find_if(
        grenades.grenades, [&](const Grenade& g) { return g.id == id && g.grenade_type == type; });
    const bool known = found != grenades.grenades.end();
    if (known) {
      remove_if_live(graph, found->handle);
      remove_if_live(graph, found->shadow_handle);
      grenades.grenades.erase(found);
    }
    taken.push_back({id, type, glm::vec3(where[0], where[1], where[2]), known});
  }
  grenades.pending_server_detonations.clear();
}

// ---- Shadows of small movers ----

namespace frame_world_cpp {

void cast_shadows(torvu::Graph& graph, NodeHandle handle, bool cast) {
  auto node = graph.try_get_node_mut(handle);
  if (node && (*node)->base().cast_shadows() != cast) (*node)->base_mut().set_cast_shadows(cast);
}

bool within(glm::vec3 eye, glm::vec3 at, f32 reach) {
  const glm::vec3 d = at - eye;
  return glm::dot(d, d) <= reach * reach;
}

void show(torvu::Graph& graph, NodeHandle handle, bool visible) {
  auto node = graph.try_get_node_mut(handle);
  if (node && (*node)->base().visibility() != visible) (*node)->base_mut().set_visibility(visible);
}

glm::vec3 node_position(const torvu::Graph& graph, NodeHandle handle, glm::vec3 fallback) {
  const auto node = graph.try_get_node(handle);
  return node ? (*node)->base().global_position() : fallback;
}

// Visits the meshes of the subtree at `root`, in one order for every copy of a model, while
// `visit` returns true.
template <class Visit>
void visit_meshes_under(torvu::Graph& graph, NodeHandle root, Visit visit) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node_mut(handle);
    if (!node) continue;
    if (auto* mesh = (*node)->cast<torvu::Mesh>(); mesh != nullptr && !visit(mesh)) return;
    const auto children = (*node)->base().children();
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
}

// The meshes of the subtree at `root`, in one order for every copy of a model.
void meshes_under(torvu::Graph& graph, NodeHandle root, std::vector<torvu::Mesh*>& out) {
  out.clear();
  visit_meshes_under(graph, root, [&out](torvu::Mesh* mesh) {
    out.push_back(mesh);
    return true;
  });
}

// The first mesh of the subtree at `root` in the order of `meshes_under`: the one whose batching
// tells whether a copy is already as wanted, found without a walk of the rest.
torvu::Mesh* first_mesh_under(torvu::Graph& graph, NodeHandle root) {
  torvu::Mesh* first = nullptr;
  visit_meshes_under(graph, root, [&first](torvu::Mesh* mesh) {
    first = mesh;
    return false;
  });
  return first;
}

// The copies of one kind in a crowd draw as one: their meshes batch dynamically, so that the
// renderer merges the small surfaces of one material into one draw a pass, and take the
// materials of `donor` (the first copy of the kind met, which keeps its own), equal to their own
// but shared. A grenade's copies share its coarse shape too. Out of a crowd each is drawn on its
// own again, a grenade with its full shape.
class CrowdBatches {
 public:
  void place(torvu::Graph& graph, NodeHandle root, WeaponType kind, bool crowded) {
    const usize k = static_cast<usize>(kind);
    if (k >= donors_.size() || !live(graph, root)) return;
    const bool first = donors_[k].is_none();
    if (first) donors_[k] = root;
    // Every frame meets the copies as the last one left them: one mesh tells.
    if (const torvu::Mesh* mesh = first_mesh_under(graph, root); mesh == nullptr || batched(*mesh) == crowded)
      return;
    meshes_under(graph, root, meshes_);
    if (meshes_.empty() || batched(*meshes_.front()) == crowded) return;
    const bool grenade =
        game::is_grenade(kind) && meshes_.size() == 1 && meshes_[0]->surfaces.get().size() == 1;
    if (crowded && !first) {
      meshes_under(graph, donors_[k], donor_meshes_);
      if (donor_meshes_.size() == meshes_.size())
        for (usize i = 0; i < meshes_.size(); ++i) share(*donor_meshes_[i], *meshes_[i], grenade);
    } else if (grenade) {
      meshes_[0]->surfaces_mut()[0].data.replace_and_mark(
          torvu::SurfaceResource::new_embedded(grenade_visual_shape(kind, crowded)));
      game::sanitize_tangents_in_subtree(graph, root);
    }
    for (torvu::Mesh* mesh : meshes_)
      (void)mesh->set_batching_mode(crowded ? torvu::BatchingMode::Dynamic : torvu::BatchingMode::None);
  }

 private:
  static bool batched(const torvu::Mesh& mesh) {
    return mesh.batching_mode.get() == torvu::BatchingMode::Dynamic;
  }
  static void share(const torvu::Mesh& from, torvu::Mesh& to, bool shape) {
    const std::vector<torvu::Surface>& given = from.surfaces.get();
    if (given.size() != to.surfaces.get().size()) return;
    std::vector<torvu::Surface>& taken = to.surfaces_mut();
    for (usize i = 0; i < taken.size(); ++i) {
      if (taken[i].material.get().identity() != given[i].material.get().identity())
        taken[i].material.replace_and_mark(given[i].material.get());
      if (shape) taken[i].data.replace_and_mark(given[i].data.get());
    }
  }

  std::array<NodeHandle, game::kWeaponTypeCount> donors_{};
  std::vector<torvu::Mesh*> meshes_, donor_meshes_;
};

}  // namespace frame_world_cpp

bool ViewCone::holds(glm::vec3 at) const {
  if (cos_half_angle <= -1.0f) return true;
  const glm::vec3 d = at - eye;
  const f32 length = glm::length(d);
  return !(length > 1e-3f) || glm::dot(d, forward) >= cos_half_angle * length;
}

ViewCone view_cone_of(const torvu::Graph& graph, torvu::Handle<torvu::Node> camera) {
  const auto* lens = graph.try_get_as<torvu::Camera>(camera);
  if (lens == nullptr) return {};
  const glm::mat4& projection = lens->projection_matrix();
  const glm::mat4& view = lens->view_matrix();
  // A perspective projection sends the view's depth into w; its scales are the cotangents of the
  // half angles.
  if (projection[2][3] != -1.0f || !(projection[0][0] > 0.0f) || !(projection[1][1] > 0.0f)) return {};
  const f32 corner = std::atan(std::hypot(1.0f / projection[0][0], 1.0f / projection[1][1]));
  const f32 half = corner + kViewConeMargin;
  const glm::vec3 forward = -glm::vec3(view[0][2], view[1][2], view[2][2]);
  if (!(half < std::numbers::pi_v<f32>) || !(glm::length(forward) > 0.5f)) return {};
  const f32 lines = lens->matrices_frame_size().y * lens->viewport.get().h();
  const f32 scale = lines * projection[1][1] / (kReachLines * kReachProjectionScale);
  return {lens->base.global_position(), glm::normalize(forward), std::cos(half),
          scale > 0.0f ? std::min(scale, 1.0f) : 1.0f};
}

void update_mover_detail(game::CharacterManager* characters, const GrenadeState& grenades, const GroundWeapons& ground,
                         glm::vec3 eye, torvu::Graph& graph, const ViewCone& view) {
  using namespace frame_world_cpp;
  constexpr f32 kEverywhere = std::numeric_limits<f32>::infinity();
  // Each list on its own: a crowd of grenades leaves the characters as they are.
  const auto reach = [](usize count, f32 crowded) { return count > kCrowdedMovers ? crowded : kEverywhere; };
  // As far as small items are drawn, and the far body rather than the tiny one.
  const f32 small_reach = std::max(kMoverShadowReach, kSmallItemReach * view.lines_scale);
  // A weapon on the ground casts no shadow at any distance.
  if (characters != nullptr) {
    const bool crowded = characters->characters().size() > kCrowdedMovers;
    // The firearms and knives far characters hold batch as a crowd's ground weapons do (a held
    // grenade or bomb is a box of its own).
    CrowdBatches held_batches;
    const f32 whole_reach = kMoverShadowReach * view.lines_scale;
    for (auto& [id, character] : characters->characters_mut()) {
      const glm::vec3 at = node_position(graph, character.root, eye);
      const bool near = within(eye, at, kMoverShadowReach);
      // Its middle, a metre above its feet, inside the view's margin.
      character.in_view = !crowded || view.holds(at + glm::vec3(0.0f, 0.9f, 0.0f));
      // What a character holds is drawn as far as a weapon on the ground is.
      const bool held_shown = !crowded || within(eye, at, small_reach);
      show(graph, character.weapon, held_shown);
      show(graph, character.weapon_l, held_shown);
      const game::BodyDrawing drawing = [&] {
        using enum game::BodyDrawing;
        if (!crowded) return Whole;
        // Out of view a far body is left unposed, while a near one's shadow may be seen.
        if (within(eye, at, whole_reach) || (near && !character.in_view)) return WholeWithFarShadow;
        if (near) return FarWithShadow;
        return held_shown ? Far : Tiny;
      }();
      character.draw_body(graph, characters->assets(), drawing);
      character.half_rate_pose = crowded && character.in_view && !game::drawn_far(drawing) &&
                                 !within(eye, at, whole_reach * kWholeEveryFrameShare);
      if (const std::optional<WeaponType> held = character.current_weapon_type;
          held && !game::is_grenade(*held) && *held != WeaponType::Bomb)
        held_batches.place(graph, character.weapon, *held, crowded && !near);
    }
  }
  const f32 grenade_shadows = reach(grenades.grenades.size(), kMoverShadowReach);
  const f32 grenades_shown = reach(grenades.grenades.size(), small_reach);
  CrowdBatches grenade_batches;
  for (const Grenade& g : grenades.grenades) {
    const bool near = within(eye, g.physics.position, grenade_shadows);
    cast_shadows(graph, g.handle, near);
    const bool shown = within(eye, g.physics.position, grenades_shown);
    // The server's, left where it was while unseen, is placed as it comes into sight.
    if (auto node = graph.try_get_node(g.handle); g.id && shown && node && !(*node)->base().visibility()) {
      set_position(graph, g.handle, g.physics.position);
      set_rotation(graph, g.handle, g.rotation);
    }
    show(graph, g.handle, shown);
    if (!near) show(graph, g.shadow_handle, false);
    grenade_batches.place(graph, g.handle, g.grenade_type, grenades.grenades.size() > kCrowdedMovers);
  }
  // A grenade lying on the ground casts as one in flight does; a firearm never does.
  const f32 ground_shadows = reach(ground.ground_guns.size(), kMoverShadowReach);
  const f32 guns_shown = reach(ground.ground_guns.size(), small_reach);
  CrowdBatches gun_batches;
  for (const GroundGun& gun : ground.ground_guns) {
    show(graph, gun.handle, within(eye, gun.position, guns_shown));
    if (game::is_grenade(gun.weapon_type))
      cast_shadows(graph, gun.handle, within(eye, gun.position, ground_shadows));
    gun_batches.place(graph, gun.handle, gun.weapon_type, ground.ground_guns.size() > kCrowdedMovers);
  }
}

// ---- Ground guns ----

std::expected<torvu::Handle<torvu::Node>, std::string> spawn_ground_gun_mesh(torvu::Scene& scene,
                                                                             const torvu::ResourceManager& resources,
                                                                             game::WeaponType type,
                                                                             glm::vec3 position) {
  const std::optional<game::DroppedWeaponModel> model = game::dropped_weapon_model(type);
  if (!model) return std::unexpected(fmt::format("ground gun for non-firearm {}", game::weapon_type_name(type)));
  torvu::Resource<torvu::Model> resource = resources.request<torvu::Model>(std::string(model->path));
  if (auto waited = torvu::block_on(resource.wait()); !waited)
    return std::unexpected(fmt::format("ground-gun model failed to load: {} from {} — {}",
                                       game::weapon_type_name(type), model->path, waited.error().debug()));
  torvu::Graph& graph = scene.graph;
  const torvu::Handle<torvu::Node> root = torvu::instantiate_model(resource, scene);
  if (!frame_world_cpp::live(graph, root)) return root;
  game::recalculate_normals_in_subtree(graph, root);
  game::convert_gltf_materials_to_standard_in_subtree(graph, root);
  torvu::Transform& t = graph[root].base_mut().local_transform_mut();
  t.set_scale(glm::vec3(model->scale));
  t.set_position(position);
  return root;
}

void clear_ground_guns(GroundWeapons& ground, torvu::Graph& graph) {
  for (GroundGun& gun : ground.ground_guns) remove_effect_node(graph, gun.handle);
  ground = {};
}

namespace frame_world_cpp {

// The weapon's type, or none (and one warning for each such weapon, a line a second at most)
// for a kind this client does not know or the bomb, which is never a ground gun.
std::optional<WeaponType> ground_gun_type(GroundGunRefusals& refusals, const proto::NetworkDroppedWeapon& w,
                                          const std::function<bool(game::u32& held)>& pass_unknown_warning,
                                          const std::function<bool(game::u32& held)>& pass_bomb_warning) {
  // A server that does not match the client: no node, one warning for each such weapon, and a
  // server that names fresh ones in every snapshot still gets one line a second.
  game::u32 held = 0;
  if (w.weapon_type >= game::kWeaponTypeCount) {
    if (!refuse_once(refusals, w.id) && pass_unknown_warning(held))
      VLOG_WARN(kTickTarget, "snapshot carried unknown dropped-weapon wire id {}{}", w.weapon_type,
                game::log::held_back_note(held));
    return std::nullopt;
  }
  const auto type = static_cast<WeaponType>(w.weapon_type);
  if (type == WeaponType::Bomb) {
    if (!refuse_once(refusals, w.id) && pass_bomb_warning(held))
      VLOG_WARN(kTickTarget, "ground gun for non-firearm {}{}", game::weapon_type_name(type),
                game::log::held_back_note(held));
    return std::nullopt;
  }
  return type;
}

// A gun already on the ground takes the snapshot's ammunition, place and turn; a new impact
// count asks for its landing sound.
void follow_known_gun(GroundGun& gun, const proto::NetworkDroppedWeapon& w, glm::quat shown, TickSoundCues& cues,
                      torvu::Graph& graph) {
  gun.ammo = w.ammo;
  gun.reserve = w.reserve;
  gun.position = w.position;
  if (gun.last_seen_impact_count != w.impact_count) {
    cues.pending_ground_gun_impacts.push_back(w.position);
    gun.last_seen_impact_count = w.impact_count;
  }
  if (live(graph, gun.handle)) {
    set_position(graph, gun.handle, w.position);
    set_rotation(graph, gun.handle, shown);
  }
}

// A newly listed gun with its node: a grenade's mesh, or the firearm's model. A model that
// cannot be had leaves the weapon listed without a node (it can still be picked up) and is
// reported once for its kind.
GroundGun place_new_gun(GroundGunRefusals& refusals, const proto::NetworkDroppedWeapon& w, WeaponType type,
                        glm::quat shown, torvu::Scene& scene, const torvu::ResourceManager& resources) {
  NodeHandle node;
  if (game::is_grenade(type)) {
    node = create_grenade_visual_mesh(scene, type, w.position);
  } else if ((refusals.failed_kinds & (1u << w.weapon_type)) == 0) {
    auto spawned = spawn_ground_gun_mesh(scene, resources, type, w.position);
    if (spawned) {
      node = *spawned;
    } else {
      refusals.failed_kinds |= static_cast<u16>(1u << w.weapon_type);
      VLOG_ERROR(kTickTarget, "{}", spawned.error());
    }
  }
  if (live(scene.graph, node)) set_rotation(scene.graph, node, shown);
  return GroundGun{.handle = node,
                   .id = w.id,
                   .position = w.position,
                   .ammo = w.ammo,
                   .reserve = w.reserve,
                   .last_seen_impact_count = w.impact_count,
                   .weapon_type = type};
}

// The guns the snapshot no longer lists go with their nodes, and so do the refusals of
// weapons no longer listed; the kinds of the guns gone.
std::vector<WeaponType> remove_unlisted_guns(GroundWeapons& ground, torvu::Graph& graph) {
  // The ids listed, ordered and searched: a set of a thousand would be a thousand allocations a frame.
  std::vector<u32> present;
  present.reserve(ground.latest_dropped_weapons.size());
  for (const proto::NetworkDroppedWeapon& w : ground.latest_dropped_weapons) present.push_back(w.id);
  std::ranges::sort(present);
  const auto listed = [&](u32 id) { return std::ranges::binary_search(present, id); };
  std::vector<WeaponType> gone;
  std::erase_if(ground.ground_guns, [&](GroundGun& gun) {
    if (listed(gun.id)) return false;
    if (gun.handle.is_some()) remove_if_live(graph, gun.handle);
    gone.push_back(gun.weapon_type);
    return true;
  });
  std::erase_if(ground.ground_gun_refusals.refused_ids, [&](u32 id) { return !listed(id); });
  return gone;
}

}  // namespace frame_world_cpp

void update_ground_guns(GroundWeapons& ground, TickSoundCues& cues, ScenarioLink test_player, torvu::Scene& scene,
                        const torvu::ResourceManager& resources,
                        const std::function<bool(game::u32& held)>& pass_unknown_warning,
                        const std::function<bool(game::u32& held)>& pass_bomb_warning) {
  using namespace frame_world_cpp;
  // A server keeps its list in order from snapshot to snapshot: the entry at the place the
  // last one took is tried first, so that a long list is not searched once per entry.
  usize expected_at = 0;
  for (const proto::NetworkDroppedWeapon& w : ground.latest_dropped_weapons) {
    const std::optional<WeaponType> type =
        ground_gun_type(ground.ground_gun_refusals, w, pass_unknown_warning, pass_bomb_warning);
    if (!type) continue;
    const glm::quat q = unit_rotation_or_identity(w.rotation);
    const glm::quat shown = game::is_grenade(*type) ? q : q * kFirearmTurn;
    auto known = expected_at < ground.ground_guns.size() && ground.ground_guns[expected_at].id == w.id
                     ? ground.ground_guns.begin() + static_cast<std::ptrdiff_t>(expected_at)
                     : std::ranges::find(ground.ground_guns, w.id, &GroundGun::id);
    if (known != ground.ground_guns.end()) {
      expected_at = static_cast<usize>(known - ground.ground_guns.begin()) + 1;
      follow_known_gun(*known, w, shown, cues, scene.graph);
      continue;
    }
    ground.ground_guns.push_back(place_new_gun(ground.ground_gun_refusals, w, *type, shown, scene, resources));
    if (test_player) test_player.record(GroundGunAppeared{std::string(game::weapon_type_name(*type))});
  }
  const std::vector<WeaponType> gone = remove_unlisted_guns(ground, scene.graph);
  if (test_player)
    for (const WeaponType type : gone) test_player.record(GroundGunGone{std::string(game::weapon_type_name(type))});
}

}  // namespace varlen::client
