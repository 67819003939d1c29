#pragma once

// The local player's hands on the tick: the trigger pull (a shot, a knife swing, a grenade's pin,
// the bomb's throw wind-up), the grenade leaving the hand, buying and refunds, the reload's sound
// steps, and the weapon on the ground in reach.
#include <functional>
#include <optional>

#include <glm/vec3.hpp>

#include "client/fx/game/bomb_actions.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/local/held_grenades.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/local/local_bomb_acts.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/queues/shot_requests.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/scene_hits.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/player.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/weapon/inventory.hpp"
#include "game/weapon/weapon_type.hpp"

namespace torvu {
class Graph;
class Scene;
}  // namespace torvu

namespace varlen::client {


// The local player's own state beside the records that the trigger pull reads and writes.
struct LocalFireView {
  game::PlayerState& state;
  game::WeaponInventory& inventory;
  const game::PlayerInput& input;
  // A latched button fires nothing until it is let go.
  bool fire_release_required = false;
  bool rmb_release_required = false;
  bool is_zoomed = false;
  game::u64 frame_count = 0;
  // The remote render tick a shot is rewound to.
  game::f64 rewind_tick = 0.0;
  BombSites sites;
  ServerLink network;
  // A scenario's screenshot on every shot when screenshots are on; may be null.
  ScenarioLink test_player;
  bool screenshot_shots = false;
  // The scene's rays with the surfaces' materials.
  std::function<std::optional<SceneRayHit>(const torvu::Graph&, glm::vec3, glm::vec3, game::f32)> ray;
  std::function<SceneWallbangWalk(const torvu::Graph&, glm::vec3, glm::vec3, game::f32, game::f32)> wallbang_ray;
};

// The records a trigger pull reads and writes: the first-person models it finds the muzzle on,
// and the shot requests of both hands for the next input frame, with the session's count.
struct LocalFireRecords {
  const LocalArms& arms;
  ShotRequests& shots;
  HeldGrenades& held_grenades;
  const BombTracking& bomb;
  const LocalBombActs& bomb_acts;
  EffectsState& effects;
  FxSoundCues& cues;
};

// What a pull leaves for the records of the controls, the view and the arms, which their owners
// take: the button latched until it is let go (a semi-automatic shot, an empty gun's click), and a
// committed shot's crosshair pulse, sniper unscope and kick in the hand.
struct TriggerPull {
  bool latch_fire = false;
  bool latch_secondary = false;
  bool pulse_crosshair = false;
  bool unscope = false;
  std::optional<ShotInHand> in_hand;
};

// One trigger pull of `hand` (0 main, 1 off hand); every refusal (dead, blocked, latched, not
// ready) ends it without effect. A committed shot queues its flash, shell, tracer and impacts and
// its request for the next input frame.
TriggerPull attempt_weapon_fire(const LocalFireRecords& records, LocalFireView& view, const torvu::Scene* scene,
                                game::u8 hand);

// The dry fire's cooldown run down by a frame of `dt` seconds.
void cool_dry_fire(ShotRequests& shots, game::f32 dt);

}  // namespace varlen::client
