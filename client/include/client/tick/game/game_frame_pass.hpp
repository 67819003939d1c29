#pragma once

// The per-frame pass, stage by stage: its order, and the stages of the frame that the cameras,
// the first-person weapons, the area overlay and the things lying or flying in the world run.
#include <expected>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"
#include "torvu-core/function_ref.hpp"

namespace torvu {
class Graph;
class Scene;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

// The stages of `Game::update_audio_and_vfx` in the order they may run. The spectator stage and
// the living ones (camera to weapons) never both run in one pass.
enum class FrameStage : u8 {
  AreaCallout,
  AreaOverlay,
  ReverbAndBus,
  CharacterVisibility,
  SpectatorView,
  LivingCamera,
  ScenarioShowcases,
  AudioProbe,
  WeaponSync,
  FieldOfView,
  RoundVisualReset,
  GrenadeDetonations,
  Glass,
  Grenades,
  Bomb,
  GroundGuns,
  SmokeBlastAndFire,
  RemoteCharacters,
  ShotEffects,
  RemoteShotsAndImpacts,
  FrameTiming,
  DebugOverlay,
};
using FrameStageObserver = torvu::FunctionRef<void(FrameStage)>;

// The whole pass; `observe` hears each stage just before it runs.
void run_frame_pass(Game& game, torvu::PluginContext& context, FrameStageObserver observe);

// ---- Areas ----
// `current_area` from the point 0.9 m above the player.
void update_area_callout(Game& game);
// The wireframe overlay of every area built or torn down as `area_overlay_visible` asks.
void update_area_overlay(Game& game, torvu::Graph& graph);

// ---- Cameras and the first-person view ----
// Every character shown but the followed player's.
void update_character_visibility(Game& game, torvu::Graph& graph);
// The death camera, the followed player and the free camera, with the followed player's weapons.
void update_spectator_view(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// What the living camera hands the weapon stage.
struct LivingView {
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  bool landed = false;  // a landing was turned into a dip in this call
  f32 fall_speed = 0.0f;
};
// The landing dip and the camera at the living player's eye; none for a dead player, whose
// camera stays where it was.
std::optional<LivingView> update_living_camera(Game& game, torvu::Scene& scene, f32 dt);
// The first-person models following the held weapons, then posed.
void sync_first_person_weapons(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt,
                               const LivingView& view);
// The camera's field of view, smoothed, for the window's aspect (16:9 without a window).
void update_camera_fov(Game& game, torvu::Graph& graph, const torvu::GraphicsContext& graphics, f32 dt);

// ---- The world (tick/game/game_frame_world.cpp) ----
// Grenades in flight drawn, local throws flown, bounces queued, spent local grenades removed.
void update_grenades(Game& game, torvu::Scene& scene, f32 dt);
// The dropped or planted bomb's box and the planted bomb's beacon, then the sky labels.
void update_bomb_visuals(Game& game, torvu::Scene& scene);
// A ground gun's model instance at `position` for a knife or a firearm; the load's failure text
// ("ground-gun model failed to load: ...") when the model cannot be had.
std::expected<NodeHandle, std::string> spawn_ground_gun_mesh(torvu::Scene& scene,
                                                             const torvu::ResourceManager& resources,
                                                             WeaponType type, glm::vec3 position);

}  // namespace varlen::client
