/*
 * Brings the camera, the first-person weapons and the map areas up to date for a drawn frame. A
 * living player goes through update_living_camera, whose LivingView is then what
 * sync_first_person_weapons needs to pose the weapons; a spectator goes through
 * update_spectator_view, which moves the same camera and shows the followed player's weapons in
 * the same viewmodels. The weapon slot and type last shown are shared by both paths, so each can
 * tell what the models hold. The field of view is handled separately for both.
 */
#include "client/tick/game/frame_pass.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/config/settings.hpp"
#include "client/state/connection/map_areas.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/area_display.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "game/axis.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/client_message.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"

namespace varlen::client {

namespace frame_pass_cpp {

using game::f32;
using game::u32;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;
namespace proto = game::protocol;

constexpr std::string_view kAreasTarget = "client::game_areas";
constexpr std::string_view kSpectatorTarget = "client::game_match";
constexpr f32 kCalloutRise = 0.9f;
constexpr f32 kBeamHalf = 0.01f;
constexpr f32 kFollowEyeHeight = 1.8f;
constexpr f32 kFreeRoamRise = 5.0f;
constexpr f32 kFreeRoamPitch = 0.3f;
constexpr f32 kLandDipPerSpeed = 0.009f;
constexpr f32 kLandDipCap = 0.08f;
constexpr f32 kLandDipDecay = 0.15f;
constexpr f32 kZoomedFov = 25.0f;
constexpr f32 kFovSmoothing = 0.033f;
constexpr f32 kSpeedFovSmoothing = 0.12f;
constexpr f32 kDeployGain = 0.1f;
constexpr f32 kDegToRad = std::numbers::pi_v<f32> / 180.0f;
constexpr f32 kDefaultAspect = 16.0f / 9.0f;

// ---- Areas ----

// The square beam of 0.02 m from `a` to `b`: eight vertices and twelve triangles.
void add_beam(glm::vec3 a, glm::vec3 b, std::vector<torvu::StaticVertex>& vertices,
              std::vector<torvu::TriangleDefinition>& triangles) {
  const glm::vec3 edge = b - a;
  const f32 length = glm::length(edge);
  // Two ends at nearly the same point have no direction to normalise, so the beam falls back to
  // the z axis.
  const glm::vec3 d = length > 1e-6f ? edge / length : glm::vec3(0.0f, 0.0f, 1.0f);
  // The helper axis must not be parallel to the beam, or the cross product would be zero. A beam
  // along x takes y and gets its side vector along z; one along y or z takes x.
  const glm::vec3 h = std::fabs(d.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::vec3 s = glm::normalize(glm::cross(d, h)) * kBeamHalf;
  const glm::vec3 u = glm::normalize(glm::cross(d, s)) * kBeamHalf;
  // Face indices count from the beam's own first vertex, so the second beam in a shared list
  // starts at 8.
  const u32 base = static_cast<u32>(vertices.size());
  const glm::vec3 corners[] = {a + s + u, a + s - u, a - s - u, a - s + u,
                               b + s + u, b + s - u, b - s - u, b - s + u};
  for (const glm::vec3& c : corners) {
    torvu::StaticVertex v{};
    v.position = c;
    // All eight corners carry the beam's direction as their normal, so its four sides are not
    // shaded apart from one another.
    v.normal = d;
    vertices.push_back(v);
  }
  // The first eight triangles are the four sides, two to a side; the last four close the two ends.
  static constexpr u32 kFaces[12][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
                                        {3, 0, 4}, {3, 4, 7}, {0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}};
  for (const auto& f : kFaces) triangles.push_back({{base + f[0], base + f[1], base + f[2]}});
}

torvu::SurfaceData area_wireframe(const torvu::AxisAlignedBoundingBox& box) {
  const glm::vec3 lo = box.min, hi = box.max;
  // Corners 0 to 3 go round the low z face and 4 to 7 round the high one in the same order. The
  // edge table relies on this: corner n and corner n + 4 are joined along z.
  const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  static constexpr u32 kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  // Twelve edges with 8 vertices and 12 triangles each make 96 and 144, so neither list has to
  // grow.
  vertices.reserve(96);
  triangles.reserve(144);
  for (const auto& e : kEdges) add_beam(c[e[0]], c[e[1]], vertices, triangles);
  auto buffer = torvu::VertexBuffer::from_vertices(std::span<const torvu::StaticVertex>(vertices));
  if (!buffer) torvu::panic(fmt::format("area wireframe vertex buffer: {}", buffer.error().to_string()));
  return torvu::SurfaceData(std::move(*buffer), torvu::TriangleBuffer{std::move(triangles), 0});
}

// ---- Cameras ----

bool living(const proto::NetworkPlayer& p) { return p.is_alive && p.health > 0.0f; }

game::WeaponSlot slot_of(WeaponType type) {
  switch (type) {
    case WeaponType::Knife:
      return game::WeaponSlot::Knife;
    case WeaponType::Pistol:
    case WeaponType::BigPistol:
      return game::WeaponSlot::Pistol;
    case WeaponType::Flashbang:
      return game::WeaponSlot::Flashbang;
    case WeaponType::Smoke:
      return game::WeaponSlot::Smoke;
    case WeaponType::HE:
      return game::WeaponSlot::HE;
    case WeaponType::Molotov:
      return game::WeaponSlot::Molotov;
    case WeaponType::Bomb:
      return game::WeaponSlot::Bomb;
    // Rifles, snipers and other types without a case of their own share the primary slot, and so
    // would a newly added type until it gets a case.
    default:
      return game::WeaponSlot::Primary;
  }
}

void pose(Viewmodel& model, torvu::Scene& scene, f32 dt, const ViewmodelMotion& m) {
  model.update_weapon_position_and_recoil(scene, m, dt);
}

// The user's first-person offsets, in radians and metres.
void apply_viewmodel_settings(const GameSettings& settings, ViewmodelMotion& m) {
  m.tilt = settings.viewmodel_tilt_degrees.value * kDegToRad;
  m.muzzle_lift = -settings.viewmodel_muzzle_lift_degrees.value * kDegToRad;
  m.offset_right = settings.viewmodel_offset_right_cm * 0.01f;
  m.offset_up = settings.viewmodel_offset_up_cm * 0.01f;
  m.offset_forward = settings.viewmodel_offset_forward_cm * 0.01f;
}

void death_cam(const SpectatorFrame& frame, torvu::Graph& graph, f32 dt) {
  LocalView& view = frame.local_view;
  Spectating& spectating = frame.spectating;
  // Counts down on each call in this mode. The frozen death view is held while time remains; after
  // that a player to follow is looked for.
  view.death_cam_timer -= dt;
  if (view.death_cam_timer > 0.0f) {
    place_camera(graph, frame.camera.camera, view.death_cam_position,
                 view_rotation(view.death_cam_yaw, view.death_cam_pitch));
    return;
  }
  const std::vector<game::PlayerId> candidates = director_candidates(spectating, frame.reads);
  // The camera is not moved on the call that changes the mode. The next call runs the new mode's
  // own branch and places it.
  if (!candidates.empty()) {
    spectating.spectator_mode = SpectatorMode::FollowPlayer;
    spectating.spectated_player_id = candidates.front();
    VLOG_INFO(kSpectatorTarget, "Spectating teammate (LMB=next, RMB=prev, SPACE=free roam)");
  } else if (frame.reads.mode == game::GameMode::Casual) {
    // Free roam starts five metres above the player's position, facing the same way and tilted
    // slightly down, so the first view takes in the place of death.
    spectating.spectator_mode = SpectatorMode::FreeRoam;
    spectating.spectated_player_id.reset();
    spectating.free_cam_position = frame.camera.state.position.vec() + glm::vec3(0.0f, kFreeRoamRise, 0.0f);
    spectating.free_cam_yaw = frame.camera.state.yaw;
    spectating.free_cam_pitch = kFreeRoamPitch;
    VLOG_INFO(kSpectatorTarget, "Free roam spectator mode (WASD to move, mouse to look)");
  } else {
    // A competitive match has no free camera: ask again on every call until a teammate lives,
    // saying so once a second.
    spectating.spectated_player_id.reset();
    VLOG_INFO_GATED(frame.diagnostic_lines, "No teammate", frame.clock(), kSpectatorTarget,
                    "No teammate to spectate (comp: no free roam)");
  }
}

void follow_player(const SpectatorFrame& frame, torvu::Graph& graph) {
  Spectating& spectating = frame.spectating;
  if (!spectating.spectated_player_id) return;
  const auto found = frame.reads.remote_players.find(*spectating.spectated_player_id);
  // A followed player who has left or died is replaced by the next candidate, and the camera stays
  // where it is for this call.
  if (found == frame.reads.remote_players.end() || !living(found->second)) {
    cycle_spectated_player(spectating, frame.reads, true);
    return;
  }
  const proto::NetworkPlayer& p = found->second;
  // The rotation comes from the network, so it is brought to unit length, or to the identity if
  // unusable, before it reaches the camera.
  place_camera(graph, frame.camera.camera, p.position + glm::vec3(0.0f, kFollowEyeHeight, 0.0f),
               unit_rotation_or_identity(p.rotation));
}

void show_followed_weapons(const SpectatorFrame& frame, torvu::Scene& scene, const torvu::ResourceManager& resources,
                           f32 dt) {
  const Spectating& spectating = frame.spectating;
  LocalArms& arms = frame.arms;
  const proto::NetworkPlayer* followed = nullptr;
  // The pointer leads into the table of remote players and holds only while that table is
  // unchanged, which is the case within this call.
  if (spectating.spectator_mode == SpectatorMode::FollowPlayer && spectating.spectated_player_id)
    if (const auto found = frame.reads.remote_players.find(*spectating.spectated_player_id);
        found != frame.reads.remote_players.end())
      followed = &found->second;
  const std::optional<WeaponType> main =
      followed != nullptr ? game::weapon_type_from_index(followed->current_weapon) : std::nullopt;
  // Nobody followed and a weapon index with no known type end alike, with both hands hidden. This
  // covers the death view and free roam too.
  if (!main) {
    arms.viewmodel.hide(scene.graph);
    arms.offhand_viewmodel.hide(scene.graph);
    return;
  }
  arms.viewmodel.switch_weapon(scene, *main, resources);
  arms.viewmodel.show(scene.graph);
  const std::optional<WeaponType> offhand =
      followed->offhand_drawn ? game::weapon_type_from_index(followed->offhand_weapon) : std::nullopt;
  if (offhand) {
    arms.offhand_viewmodel.switch_weapon(scene, *offhand, resources);
    arms.offhand_viewmodel.show(scene.graph);
  } else {
    arms.offhand_viewmodel.hide(scene.graph);
  }
  // Records what the models now hold. When the player lives again, sync_first_person_weapons
  // compares against this and switches back if the player's own weapon differs.
  arms.last_weapon_type = *main;
  arms.last_weapon_slot = slot_of(*main);

  // The third column of the camera's global transform is the direction it looks in. The angles are
  // taken back from it because the followed player supplies a quaternion, not a yaw and a pitch.
  glm::vec3 look = glm::vec3(scene.graph[frame.camera.camera].base().global_transform()[2]);
  const f32 length = glm::length(look);
  look = length > 0.0f ? look / length : glm::vec3(0.0f, 0.0f, 1.0f);
  ViewmodelMotion motion;
  motion.velocity = followed->velocity;
  motion.is_grounded = followed->is_grounded;
  motion.yaw = std::atan2(look.x, look.z);
  // Positive pitch looks down, hence the minus sign. The clamp matters because rounding can leave
  // a component just above 1, for which asin gives no number.
  motion.pitch = -std::asin(std::clamp(look.y, -1.0f, 1.0f));
  apply_viewmodel_settings(frame.camera.settings, motion);
  pose(arms.viewmodel, scene, dt, motion);
  pose(arms.offhand_viewmodel, scene, dt, motion);
}

// ---- First-person weapons ----

std::string_view deploy_sound(WeaponType type) {
  switch (type) {
    case WeaponType::Pistol:
      return "data/sounds/weapons/elite_deploy.ogg";
    case WeaponType::BigPistol:
      return "data/sounds/weapons/de_deploy.ogg";
    case WeaponType::Rifle:
      return "data/sounds/weapons/m4a1_deploy.ogg";
    case WeaponType::Sniper:
      return "data/sounds/weapons/awp_deploy.ogg";
    default:
      // Utility items, the bomb and the knife share this sound.
      return "data/sounds/weapons/knife_deploy1.ogg";
  }
}

ViewmodelMotion weapon_motion(const FrameCamera& camera, const game::Weapon& weapon, const LivingView& view) {
  ViewmodelMotion m;
  m.velocity = camera.state.velocity.vec();
  m.is_grounded = camera.state.is_grounded;
  m.is_reloading = weapon.is_reloading;
  m.landed = view.landed;
  m.fall_speed = view.fall_speed;
  // Yaw and pitch are those of the camera pose just placed, so the weapon turns with the drawn
  // view, including mouse motion that the player state does not hold yet.
  m.yaw = view.yaw;
  m.pitch = view.pitch;
  m.reload_timer = weapon.reload_timer;
  m.reload_time = weapon.def().reload_time;
  m.switch_cooldown = weapon.switch_cooldown;
  m.switch_time = weapon.def().switch_time;
  apply_viewmodel_settings(camera.settings, m);
  return m;
}

void report_switch(const WeaponSync& sync, const torvu::Graph& graph, WeaponType type, game::WeaponSlot slot) {
  const ScenarioLink runner = sync.test_player;
  const std::string name(game::weapon_type_name(type));
  // Slots are reported counting from one, so the slot with value 0 becomes 1.
  runner.record(WeaponSwitched{name, static_cast<u32>(slot) + 1});
  if (const auto path = sync.arms.viewmodel.current_mesh_render_path_name(graph))
    runner.record(ViewmodelRenderPath{name, std::string(*path)});
  // A positive interval also asks for a screenshot at each switch, labelled with the weapon's
  // name.
  if (sync.screenshot_interval > 0.0f) runner.request_screenshot(name);
}

}  // namespace frame_pass_cpp

// ---- Areas ----

void update_area_callout(AreaDisplay& shown, const MapScene& map, glm::vec3 feet) {
  using namespace frame_pass_cpp;
  // Tests a point 0.9 metres above the feet, so an area whose box begins slightly above the floor
  // still contains the player.
  const glm::vec3 point = feet + glm::vec3(0.0f, kCalloutRise, 0.0f);
  const std::string* callout = resolve_callout(point, map.areas);
  // Outside every area the name is cleared. Otherwise the text is copied only when it differs, so
  // standing still in one area does no string work.
  if (callout == nullptr)
    shown.current_area.reset();
  else if (!shown.current_area || *shown.current_area != *callout)
    shown.current_area = *callout;
}

void update_area_overlay(AreaDisplay& shown, const MapScene& map, const Rgba& c, torvu::Graph& graph) {
  using namespace frame_pass_cpp;
  // The list of handles doubles as the record of whether the overlay is built: hiding it removes
  // the nodes and empties the list, which lets a later call build it again.
  if (!shown.area_overlay_visible && !shown.area_overlay_handles.empty()) {
    for (const NodeHandle h : shown.area_overlay_handles)
      if (graph.try_get_node(h)) graph.remove_node(h);
    shown.area_overlay_handles.clear();
    VLOG_INFO(kAreasTarget, "Area overlay torn down");
    return;
  }
  // Built once and then left alone, so a new colour or new areas appear only after the overlay has
  // been hidden and shown again.
  if (!shown.area_overlay_visible || !shown.area_overlay_handles.empty() || map.areas.empty()) return;
  for (const Area& area : map.areas) {
    torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
    material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
        .set_property("diffuseColor",
                      torvu::MaterialProperty(torvu::Color::from_rgba(c[0], c[1], c[2], c[3])));
    torvu::Surface surface(
        torvu::SurfaceResource::new_embedded(area_wireframe(area.aabb)),
        torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))));
    shown.area_overlay_handles.push_back(torvu::MeshBuilder(torvu::BaseBuilder().with_name("AreaWireframe"))
                                           .with_surfaces({std::move(surface)})
                                           .build(graph));
  }
  VLOG_INFO(kAreasTarget, "Area overlay built: {} wireframe(s) at color [{},{},{},{}]",
            shown.area_overlay_handles.size(), c[0], c[1], c[2], c[3]);
}

// ---- Cameras ----

void update_character_visibility(const Spectating& spectating, const game::CharacterManager* characters,
                                 torvu::Graph& graph) {
  if (characters == nullptr) return;
  // The followed player's body would stand in the camera's way, so it is hidden while the view is
  // at that player's eyes.
  const std::optional<game::PlayerId> hidden =
      spectating.spectator_mode == SpectatorMode::FollowPlayer ? spectating.spectated_player_id : std::nullopt;
  for (const auto& [id, character] : characters->characters()) {
    auto node = graph.try_get_node_mut(character.root);
    if (!node) continue;
    // An empty optional differs from any id, so with nobody followed every character becomes
    // visible again, including one hidden earlier.
    const bool visible = hidden != id;
    torvu::Base& base = (*node)->base_mut();
    if (base.visibility() != visible) base.set_visibility(visible);
  }
}

void update_spectator_view(const SpectatorFrame& frame, torvu::Scene& scene, const torvu::ResourceManager& resources,
                           game::f32 dt) {
  using namespace frame_pass_cpp;
  const Spectating& spectating = frame.spectating;
  switch (spectating.spectator_mode) {
    case SpectatorMode::DeathCam:
      death_cam(frame, scene.graph, dt);
      break;
    case SpectatorMode::FollowPlayer:
      follow_player(frame, scene.graph);
      break;
    case SpectatorMode::FreeRoam:
      place_camera(scene.graph, frame.camera.camera, spectating.free_cam_position,
                   view_rotation(spectating.free_cam_yaw, spectating.free_cam_pitch));
      break;
    case SpectatorMode::None:
      // Returns before the weapons are touched: without a spectator mode the models belong to the
      // living player.
      return;
  }
  // Comes after the switch because the death view may just have chosen a player to follow; the new
  // mode is read here, so that player's weapon appears in the same call.
  show_followed_weapons(frame, scene, resources, dt);
}

std::optional<LivingView> update_living_camera(LocalPrediction& prediction, LocalArms& arms,
                                               const LocalControls& controls, const LocalView& local_view,
                                               const CameraReads& reads, torvu::Handle<torvu::Node> camera,
                                               torvu::Scene& scene, game::f32 dt) {
  using namespace frame_pass_cpp;
  // The empty result tells the caller that there is no living view to pose the weapons with.
  if (!reads.state.is_alive) return std::nullopt;
  arms.viewmodel.show(scene.graph);
  LivingView view;
  // Taking the value clears it, so one landing starts one dip, however many frames are drawn
  // before the next tick.
  if (const std::optional<f32> fall = std::exchange(prediction.pending_land_dip_fall_speed, std::nullopt)) {
    // The dip grows with fall speed up to a cap: a speed of 5 gives 0.045 metres, and from about
    // 8.9 it stays at 0.08.
    prediction.camera_land_impulse = std::min(kLandDipPerSpeed * *fall, kLandDipCap);
    view.landed = true;
    view.fall_speed = *fall;
  }
  // Fades by elapsed time and not by frame count, to about 37 percent after 0.15 seconds. It has
  // to come before the pose, which subtracts the impulse from the eye height.
  prediction.camera_land_impulse *= std::exp(-dt / kLandDipDecay);
  const CameraPose pose = alive_camera_pose(prediction, controls, local_view, reads, prediction.render_alpha);
  place_camera(scene.graph, camera, pose.position, pose.rotation);
  view.yaw = pose.yaw;
  view.pitch = pose.pitch;
  // The other cameras see the player from outside, where weapons floating in front of the lens
  // would be wrong. This must follow the show call above, which it undoes.
  if (reads.debug_cam != DebugCamMode::First) {
    arms.viewmodel.hide(scene.graph);
    arms.offhand_viewmodel.hide(scene.graph);
  }
  return view;
}

void apply_shot_in_hand(LocalArms& arms, const ShotInHand& shot) {
  // Hand 1 is the offhand; any other number means the main weapon.
  Viewmodel& vm = shot.hand == 1 ? arms.offhand_viewmodel : arms.viewmodel;
  vm.recoil_offset = glm::vec3(0.0f, 0.014f, -0.056f);
  vm.recoil_progress = 1.0f;
  // The flags act only when set, so a shot that does not end an inspection or start a slash leaves
  // a running one as it is.
  if (shot.ends_inspect) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
  }
  if (shot.slash) {
    vm.slash_active = true;
    vm.slash_time = 0.0f;
  }
  if (shot.muzzle_warned) vm.muzzle_fallback_warned = true;
}

void light_first_person(LocalArms& arms, glm::vec3 sun_dir, glm::vec3 sun_color) {
  for (Viewmodel* viewmodel : {&arms.viewmodel, &arms.offhand_viewmodel}) {
    // Both hands store the sun direction reversed, so that the two weapons are lit alike.
    viewmodel->cached_sun_dir = -sun_dir;
    viewmodel->cached_sun_color = sun_color;
  }
}

void sync_first_person_weapons(const WeaponSync& sync, const game::WeaponInventory& weapons, torvu::Scene& scene,
                               const torvu::ResourceManager& resources, game::f32 dt, const LivingView& view) {
  using namespace frame_pass_cpp;
  LocalArms& arms = sync.arms;
  // As in the tick: an inventory from the server whose slot is not chosen again yet shows the knife.
  const bool selectable = weapons.can_select(weapons.current_slot);
  // The current weapon is asked for only once its slot is known to be selectable; the knife stands
  // in otherwise, for both the model and the slot.
  const game::Weapon& held = selectable ? weapons.current_weapon() : weapons.knife;
  const game::WeaponSlot slot = selectable ? weapons.current_slot : game::WeaponSlot::Knife;
  const WeaponType type = held.type();
  // Both are compared because either can change alone: going from Pistol to BigPistol keeps the
  // slot and changes the type.
  if (arms.last_weapon_slot != slot || arms.last_weapon_type != type) {
    arms.viewmodel.switch_weapon(scene, type, resources);
    arms.last_weapon_slot = slot;
    arms.last_weapon_type = type;
    sync.sounds.play_2d_at(SoundClass::Reload, deploy_sound(type), kDeployGain);
    sync.network.send(
          proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::WeaponSwitch}});
    // Raised on a switch of either hand, so that a trigger held through it has to be released
    // first.
    sync.controls.fire_release_required = true;
    // Zoom belongs to the sniper, so any other weapon ends it along with the pending unscope.
    if (type != WeaponType::Sniper && sync.local_view.is_zoomed) {
      sync.local_view.is_zoomed = false;
      sync.local_view.sniper_unscope_timer.reset();
    }
    if (sync.test_player) report_switch(sync, scene.graph, type, slot);
  }

  Viewmodel& off = arms.offhand_viewmodel;
  // The offhand has three states. With none owned, the model's node is removed and its handle and
  // type are cleared, so the next one is loaded afresh; a holstered one is merely hidden and keeps
  // its model; a held one is loaded if its type differs, then shown.
  if (!weapons.offhand) {
    if (off.weapon_model.is_some() && scene.graph.try_get_node(off.weapon_model))
      scene.graph.remove_node(off.weapon_model);
    off.weapon_model = NodeHandle();
    off.current_weapon.reset();
    off.hide(scene.graph);
  } else if (weapons.offhand_held) {
    if (off.current_weapon != weapons.offhand->type()) {
      off.switch_weapon(scene, weapons.offhand->type(), resources);
      sync.controls.fire_release_required = true;
    }
    // The living camera has already hidden both hands for the outside views, and showing the
    // offhand there would undo that.
    if (sync.camera.debug_cam == DebugCamMode::First) off.show(scene.graph);
  } else {
    off.hide(scene.graph);
  }

  pose(arms.viewmodel, scene, dt, weapon_motion(sync.camera, held, view));
  // A holstered offhand is posed as well, so its motion carries on while it is hidden.
  if (weapons.offhand) pose(off, scene, dt, weapon_motion(sync.camera, *weapons.offhand, view));
}

void update_camera_fov(LocalView& view, const Spectating& spectating, const FrameCamera& frame_camera,
                       torvu::Graph& graph, const torvu::GraphicsContext& graphics, game::f32 dt) {
  using namespace frame_pass_cpp;
  torvu::Camera* camera = graph.try_get_as_mut<torvu::Camera>(frame_camera.camera);
  if (camera == nullptr) return;
  const f32 target = view.is_zoomed ? kZoomedFov : frame_camera.settings.fov.value;
  // Closes a share of the gap that depends on elapsed time, about 63 percent after 0.033 seconds,
  // so zooming takes equally long at any frame rate.
  view.current_h_fov += (target - view.current_h_fov) * (1.0f - std::exp(-dt / kFovSmoothing));
  f32 speed_target = 0.0f;
  const game::PlayerState& s = frame_camera.state;
  // The speed widening is for a living, unzoomed player's own view. In other cases the target
  // stays zero and the pulse fades out instead of jumping.
  if (spectating.spectator_mode == SpectatorMode::None && !view.is_zoomed && s.is_alive) {
    const f32 speed = std::sqrt(s.velocity.x * s.velocity.x + s.velocity.z * s.velocity.z);
    // Speeds up to 6 give 0 and 14.4 or more gives 1. Halfway, at 10.2, t is 0.5 and the smooth
    // curve below yields 1.5 of its 3 degrees.
    const f32 t = std::clamp((speed / 6.0f - 1.0f) / 1.4f, 0.0f, 1.0f);
    speed_target = 3.0f * t * t * (3.0f - 2.0f * t);
  }
  view.current_speed_fov_pulse +=
      (speed_target - view.current_speed_fov_pulse) * (1.0f - std::exp(-dt / kSpeedFovSmoothing));
  const f32 h = view.current_h_fov + view.current_speed_fov_pulse;

  f32 aspect = kDefaultAspect;
  if (const torvu::InitializedGraphicsContext* ready = graphics.as_initialized()) {
    // A minimised window reports a zero side: it keeps the last aspect a real size gave.
    const glm::uvec2 size = ready->window->inner_size();
    // The test also prevents a division by zero height, which would spoil the field of view
    // computed from the aspect.
    if (size.x > 0 && size.y > 0) view.camera_aspect = static_cast<f32>(size.x) / static_cast<f32>(size.y);
    aspect = view.camera_aspect;
  }
  // The setting is a horizontal angle while the projection takes a vertical one. At 90 degrees and
  // 16:9, tan 45 over 1.778 is 0.5625, which gives about 58.7 degrees.
  const game::Radians vertical(2.0f * std::atan(std::tan(h * kDegToRad / 2.0f) / aspect));
  torvu::Projection& projection = camera->projection.get_mut();
  // A projection of another kind has no such angle and is left as it is.
  if (auto* perspective = std::get_if<torvu::projection_case::Perspective>(&projection.value))
    perspective->value.fov = vertical.get();
}

}  // namespace varlen::client
