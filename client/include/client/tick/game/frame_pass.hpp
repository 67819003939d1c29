#pragma once

// What the stages of the per-frame pass compute: the area callout and overlay, the cameras, the
// first-person weapons and the things lying or flying in the world, each on the records it uses.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/config/crosshair_config.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/sound_link.hpp"
#include "client/tick/game/camera.hpp"
#include "game/player.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class GraphicsContext;
class Node;
class Scene;
class ResourceManager;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
class WeaponInventory;
namespace log {
class LogGate;
}  // namespace log
}  // namespace varlen::game

namespace varlen::client {

struct GameSettings;
struct GrenadeState;
struct GroundWeapons;
struct HeldGrenades;
struct LocalArms;
struct ShotInHand;
struct AreaDisplay;
struct MapScene;
struct TickSoundCues;
struct Spectating;
struct SpectatorReads;

// ---- Areas ----
// `current_area` from the point 0.9 m above the player's feet.
void update_area_callout(AreaDisplay& shown, const MapScene& map, glm::vec3 feet);
// The wireframe overlay of every area built or torn down as `area_overlay_visible` asks.
void update_area_overlay(AreaDisplay& shown, const MapScene& map, const Rgba& color, torvu::Graph& graph);

// ---- Cameras and the first-person view ----
// The camera node and what the camera stages read of the local player and the settings.
struct FrameCamera {
  torvu::Handle<torvu::Node> camera;
  const game::PlayerState& state;
  const GameSettings& settings;
  DebugCamMode debug_cam = DebugCamMode::First;
};
// Every character shown but the followed player's.
void update_character_visibility(const Spectating& spectating, const game::CharacterManager* characters,
                                 torvu::Graph& graph);
// What the spectator cameras write beside the spectating record, and the gate of the line a
// competitive death camera repeats while no teammate lives.
struct SpectatorFrame {
  Spectating& spectating;
  LocalView& local_view;
  LocalArms& arms;
  const SpectatorReads& reads;
  const FrameCamera& camera;
  game::log::LogGate& diagnostic_lines;
  const std::function<std::chrono::steady_clock::time_point()>& clock;
};
// The death camera, the followed player and the free camera, with the followed player's weapons.
void update_spectator_view(const SpectatorFrame& frame, torvu::Scene& scene, const torvu::ResourceManager& resources,
                           game::f32 dt);
// What the living camera hands the weapon stage.
struct LivingView {
  game::f32 yaw = 0.0f;
  game::f32 pitch = 0.0f;
  bool landed = false;  // a landing was turned into a dip in this call
  game::f32 fall_speed = 0.0f;
};
// The landing dip and the camera at the living player's eye; none for a dead player, whose
// camera stays where it was.
std::optional<LivingView> update_living_camera(LocalPrediction& prediction, LocalArms& arms,
                                               const LocalControls& controls, const LocalView& view,
                                               const CameraReads& reads, torvu::Handle<torvu::Node> camera,
                                               torvu::Scene& scene, game::f32 dt);
// What a change of the weapon in hand tells and resets beside the first-person models.
struct WeaponSync {
  LocalArms& arms;
  LocalControls& controls;
  LocalView& local_view;
  SoundLink sounds;
  ServerLink network;
  ScenarioLink test_player;
  game::f32 screenshot_interval = 0.0f;
  const FrameCamera& camera;
};
// A shot shown in the first-person hands: the hand's recoil kick, a knife's slash, the main
// hand's inspect ended, the missing muzzle marker's warning kept until the next switch.
void apply_shot_in_hand(LocalArms& arms, const ShotInHand& shot);
// The map's sun on the first-person models, for the weapon materials they load: `sun_dir` the
// way the light travels, `sun_color` the light's colour times its intensity.
void light_first_person(LocalArms& arms, glm::vec3 sun_dir, glm::vec3 sun_color);
// The first-person models following the held weapons, then posed.
void sync_first_person_weapons(const WeaponSync& sync, const game::WeaponInventory& weapons, torvu::Scene& scene,
                               const torvu::ResourceManager& resources, game::f32 dt, const LivingView& view);
// The camera's field of view, smoothed, for the window's aspect (16:9 without a window).
void update_camera_fov(LocalView& view, const Spectating& spectating, const FrameCamera& camera, torvu::Graph& graph,
                       const torvu::GraphicsContext& graphics, game::f32 dt);

// ---- The world (tick/game/game_frame_world.cpp) ----
// Grenades in flight drawn, local throws flown, bounces queued, spent local grenades removed; the
// blob shadows cast along `sun_dir` with the characters' shadow shader, by none of a crowd
// (past kCrowdedMovers). The server's grenades are moved to where it last put them only when
// `place_received` (on the steps a drawn frame shows); a missing node is made on any step.
void update_grenades(GrenadeState& grenades, TickSoundCues& cues, const game::CharacterManager* characters, glm::vec3 sun_dir,
                     torvu::Scene& scene, game::f32 dt, bool place_received = true);
// A grenade of `type` thrown from `origin` along `direction` with the next number of `held`: the
// request sent and the predicted grenade added to `grenades`, which flies at once. Anything but
// the four grenades is refused.
void throw_grenade(GrenadeState& grenades, HeldGrenades& held, ServerLink network, std::optional<game::PlayerId> me,
                   const game::PlayerState& state, game::WeaponType type, game::f32 strength, glm::vec3 origin,
                   glm::vec3 direction, bool left_hand, game::f32 fuse);
// Every grenade in flight taken out of `graph` (those gone already are skipped) and forgotten: a
// new round, or the world left.
void clear_grenades(GrenadeState& grenades, torvu::Graph& graph);
// A detonation the server announced, for the effects: the grenade's kind and point, and whether
// its grenade was in flight here (one that was not likely lost its throw on the way).
struct ServerDetonation {
  game::u32 id = 0;
  game::WeaponType type = game::WeaponType::Flashbang;
  glm::vec3 point{0.0f};
  bool known = false;
};
// The detonations announced since the last frame into `taken` (emptied first), each grenade's
// once and of a grenade kind only; their grenades taken out of flight and out of `graph`.
void take_server_detonations(GrenadeState& grenades, torvu::Graph& graph, std::vector<ServerDetonation>& taken);
// The weapons on the ground of the latest snapshot mirrored as scene nodes, their impacts queued
// as sounds and their comings and goings told to a test client. An entry this client cannot show
// is warned of once for its id, when the connection's gate of warnings about what the server sent
// lets a line through (with the count it held back): `pass_unknown_warning` for a weapon of no
// known type, `pass_bomb_warning` for the bomb.
void update_ground_guns(GroundWeapons& ground, TickSoundCues& cues, ScenarioLink test_player, torvu::Scene& scene,
                        const torvu::ResourceManager& resources,
                        const std::function<bool(game::u32& held)>& pass_unknown_warning,
                        const std::function<bool(game::u32& held)>& pass_bomb_warning);
// The ground gun in reach (2.4 m from the feet) most nearly in view (within a cosine of 0.8), or
// none for a dead player.
void update_pickup_target(GroundWeapons& ground, const game::PlayerState& state);
// The round's end of the weapons on the ground: their nodes out of the scene, the record afresh.
void clear_ground_guns(GroundWeapons& ground, torvu::Graph& graph);
// The directions a camera may see from `eye`: within the half angle whose cosine is given of
// `forward`. The default holds every direction.
struct ViewCone {
  glm::vec3 eye{0.0f};
  glm::vec3 forward{0.0f, 0.0f, -1.0f};
  game::f32 cos_half_angle = -1.0f;
  // The lines a body covers in this view against those it covers at the same distance in a
  // 1080-line view of the default field (90 degrees across a 16:9 frame), at most 1: a crowd's
  // body is as many lines tall where its drawing changes as it is there.
  game::f32 lines_scale = 1.0f;
  bool holds(glm::vec3 at) const;
};
// The lines and the vertical projection scale the crowd's reaches are set for.
inline constexpr game::f32 kReachLines = 1080.0f;
inline constexpr game::f32 kReachProjectionScale = 16.0f / 9.0f;
// Added to a camera's view on every side: its matrices are those of the last scene update, and the
// view may have turned this far in the frame since.
inline constexpr game::f32 kViewConeMargin = 0.5236f;  // 30 degrees
// The cone around the corners of the live perspective camera at `camera`, widened by
// kViewConeMargin; every direction for any other node or none.
ViewCone view_cone_of(const torvu::Graph& graph, torvu::Handle<torvu::Node> camera);

// A match of the usual rosters is drawn whole. Past this many characters, grenades in flight or
// weapons on the ground (a crowd a hostile server can send), the far ones of that list are cut:
// small movers cast shadows only within kMoverShadowReach of the eye, where a character's or a
// grenade's shadow is more than a few pixels; a character there is drawn whole and casts the far
// body's shadow (a seventh of the triangles in one draw), one beyond is drawn as the far body,
// which there covers a few dozen lines of a 1080-line view, and beyond kSmallItemReach, under
// two dozen lines, as the tiny body (under half the far body's triangles); grenades and weapons
// on the ground are drawn only within kSmallItemReach (farther off a grenade is a pixel or two),
// and so are the weapons characters hold. In a view of fewer lines (or a wider field) both reaches
// shrink with ViewCone::lines_scale, kSmallItemReach's to kMoverShadowReach at the least, and a
// far body within kMoverShadowReach casts its own shadow, the one the whole body casts there.
inline constexpr game::usize kCrowdedMovers = 32;
inline constexpr game::f32 kMoverShadowReach = 20.0f;
inline constexpr game::f32 kSmallItemReach = 40.0f;
// Each list past kCrowdedMovers: its characters and grenades (in flight or on the ground) cast
// shadows within kMoverShadowReach of `eye` and none beyond it, where a grenade's blob shadow is
// hidden too, and its characters beyond are drawn with the far body (the tiny one beyond
// kSmallItemReach); its grenades, weapons on the ground and the weapons its characters hold are
// drawn within kSmallItemReach, the copies of each kind merged into one draw a pass (one shared
// material, a grenade's coarse shape) until the list is back within kCrowdedMovers.
// A crowd's whole body in view past this share of the reach it is drawn whole within, where it
// covers under a sixth of a 1080-line view, is posed at a far body's rate
// (game::CharacterInstance::half_rate_pose).
inline constexpr game::f32 kWholeEveryFrameShare = 0.5f;
// A crowd's far characters outside `view` are left unposed (see game::CharacterInstance::in_view).
void update_mover_detail(game::CharacterManager* characters, const GrenadeState& grenades, const GroundWeapons& ground,
                         glm::vec3 eye, torvu::Graph& graph, const ViewCone& view = {});
// A ground gun's model instance at `position` for a knife or a firearm; the load's failure text
// ("ground-gun model failed to load: ...") when the model cannot be had.
std::expected<torvu::Handle<torvu::Node>, std::string> spawn_ground_gun_mesh(torvu::Scene& scene,
                                                                             const torvu::ResourceManager& resources,
                                                                             game::WeaponType type,
                                                                             glm::vec3 position);

}  // namespace varlen::client
