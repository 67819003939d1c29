// The local player's trigger pull on the tick.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "client/fx/game/local_fire.hpp"

#include "client/fx/weapon_fire.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace local_fire_cpp {

using game::f32;
using game::i32;
using game::u32;
using game::u8;
using game::WeaponType;
namespace proto = game::protocol;

constexpr std::string_view kTarget = "client::game_combat";
constexpr std::string_view kPinPull = "data/sounds/grenades/pinpull.ogg";

void send_sound(ServerLink network, proto::PlayerSoundType sound) {
  network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{sound}});
}

// (d × a) normalised, or zero when it has no usable length.
glm::vec3 normalised_or_zero(glm::vec3 v) {
  const f32 inverse = 1.0f / std::sqrt(glm::dot(v, v));
  return std::isfinite(inverse) && inverse > 0.0f ? v * inverse : glm::vec3(0.0f);
}

u32 saturating_millimetres(f32 distance) {
  const f32 q = distance * 1000.0f;
  if (!(q > 0.0f)) return 0;
  if (q >= 4294967040.0f) return std::numeric_limits<u32>::max();
  return static_cast<u32>(q);
}

struct Trace {
  f32 distance = 0.0f;
  std::optional<game::SurfaceMaterial> material;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  bool hit = false;
  std::vector<std::pair<game::WallbangEntry, std::optional<game::SurfaceMaterial>>> crossed;
};

Trace trace_firearm(const LocalFireView& view, const torvu::Scene* scene, glm::vec3 eye, glm::vec3 direction, f32 range,
                    f32 penetration) {
  Trace out;
  out.distance = range;
  if (scene == nullptr) return out;
  SceneWallbangWalk walk = view.wallbang_ray(scene->graph, eye, direction, range, penetration);
  out.crossed = std::move(walk.crossed);
  if (walk.stop) {
    out = Trace{walk.stop->distance, walk.stop->material, walk.stop->normal, true, std::move(out.crossed)};
  }
  return out;
}

// Whether the pull of `hand` may go on at all: the player alive, the hand drawn, no use or drop
// chord, the trigger let go since a latched shot, not at the planted bomb, a utility only in the
// main hand and the secondary button only while dual-wielding.
bool pull_allowed(const LocalFireRecords& records, const LocalFireView& view, u8 hand, bool dual, bool fire_trigger) {
  const game::PlayerState& s = view.state;
  const game::PlayerInput& input = view.input;
  if (!s.is_alive || hand > 1) return false;
  if (hand == 1 && !dual) return false;
  if (input.use_key || input.drop_key) return false;
  if (fire_trigger && view.fire_release_required) {
    VLOG_DEBUG(kTarget, "Fire blocked: release_required");
    return false;
  }
  if (!fire_trigger && view.rmb_release_required) return false;
  if (in_defuse_position(records.bomb, view.sites.local_team, s, view.inventory)) return false;
  const WeaponType type = view.inventory.hand_weapon(hand == 1).type();
  const bool utility = game::is_utility(type);
  if (hand == 1 && utility) return false;
  return utility || input.fire || dual || !input.secondary_fire;
}

// The bomb in hand: outside a site the pull starts the throw's wind-up (inside, the tick plants).
void start_bomb_windup(const LocalFireRecords& records, const LocalFireView& view, const torvu::Scene* scene) {
  if (scene != nullptr && in_bomb_zone(*scene, view.sites, view.state.position.vec())) return;
  std::optional<CookingGrenade>& cooking = records.held_grenades.cooking_grenade;
  if (records.bomb_acts.is_planting || cooking) return;
  cooking = CookingGrenade{0.0f, WeaponType::Bomb, view.input.fire, view.input.secondary_fire};
  VLOG_INFO(kTarget, "Started bomb throw windup");
}

// A weapon that may not fire yet: an empty gun clicks (at most every 0.25 s), told to the others.
// Returns whether the trigger is to be latched.
bool dry_fire(const LocalFireRecords& records, LocalFireView& view, const game::Weapon& weapon, bool cooled) {
  const WeaponType type = weapon.type();
  if (weapon.ammo != 0 || weapon.is_reloading || !cooled || type == WeaponType::Knife ||
      game::is_grenade(type) || !(records.shots.dryfire_cooldown <= 0.0f))
    return false;
  records.cues.pending_dryfire_sound = type;
  records.shots.dryfire_cooldown = 0.25f;
  send_sound(view.network, proto::PlayerSoundType::DryFire);
  return !weapon.def().is_automatic;
}

// The committed shot as the hand shows it: the recoil kick, the knife's slash, the inspect ended
// (main hand), the crosshair's pulse, the sniper's unscope and the shot's sound.
void show_shot_in_hand(const LocalFireRecords& records, const LocalFireView& view, TriggerPull& pull, u8 hand,
                       WeaponType type, const WeaponFireRow& row) {
  pull.in_hand = ShotInHand{.hand = hand, .slash = type == WeaponType::Knife, .ends_inspect = hand == 0};
  pull.pulse_crosshair = true;
  pull.unscope = type == WeaponType::Sniper && view.is_zoomed;
  if (!game::is_grenade(type)) records.cues.pending_weapon_sound = std::pair{row.shot_sound, type};
  if (type == WeaponType::Knife) send_sound(view.network, proto::PlayerSoundType::KnifeSwing);
}

// A grenade in hand: the pin pulled and the cook started, unless one is already held.
void start_grenade_cook(const LocalFireRecords& records, const LocalFireView& view, WeaponType type) {
  std::optional<CookingGrenade>& cooking = records.held_grenades.cooking_grenade;
  if (cooking) return;
  records.cues.delayed_2d.emplace_back(0.0f, kPinPull, SoundClass::Reload);
  send_sound(view.network, proto::PlayerSoundType::PinPull);
  view.network.send(proto::ClientMessage{proto::ClientMessage::StartCookGrenade{game::weapon_index(type)}});
  cooking = CookingGrenade{0.0f, type, view.input.fire, view.input.secondary_fire};
  VLOG_INFO(kTarget, "Started cooking {}", game::weapon_type_name(type));
}

struct Muzzle {
  glm::vec3 position;
  glm::vec3 direction;
};

// Where the shot leaves the barrel: the weapon model's muzzle marker, or an offset from the eye
// (warned once per switch, `warned` set when it is) for a model without one.
Muzzle find_muzzle(const Viewmodel& vm, const torvu::Scene* scene, const WeaponFireRow& row, WeaponType type,
                   glm::vec3 eye, glm::vec3 direction, glm::vec3 right, bool& warned) {
  const torvu::Node* marker = nullptr;
  if (scene != nullptr && vm.muzzle_marker.is_some())
    if (auto node = scene->graph.try_get_node(vm.muzzle_marker)) marker = *node;
  if (marker != nullptr) {
    const glm::mat4& world = marker->base().global_transform();
    const glm::vec3 axis(world[2]);
    return Muzzle{glm::vec3(world[3]), glm::length(axis) >= 1e-6f ? glm::normalize(axis) : direction};
  }
  // Once per switch: a weapon without a marker would otherwise log on every attack.
  if (!vm.muzzle_fallback_warned) {
    VLOG_WARN(kTarget,
              "No muzzle marker on {} viewmodel; falling back to eye-relative offset. Add a node named `muzzle` "
              "(or similar) at the barrel tip in the weapon GLB.",
              game::weapon_type_name(type));
    warned = true;
  }
  return Muzzle{eye + direction * row.fallback_forward + right * row.fallback_right -
                    glm::vec3(0.0f, row.fallback_down, 0.0f),
                direction};
}

// What the shot's ray meets: the knife's reach, a firearm's walk through what it can pierce; the
// shotgun traces its pellets instead.
Trace trace_shot(const LocalFireView& view, const torvu::Scene* scene, WeaponType type, glm::vec3 eye, glm::vec3 direction,
                 f32 range) {
  Trace trace;
  if (type == WeaponType::Knife) {
    trace.distance = range;
    if (scene != nullptr)
      if (auto hit = view.ray(scene->graph, eye, direction, range))
        trace = Trace{hit->distance, hit->material, hit->normal, true, {}};
  } else if (type != WeaponType::Shotgun) {
    trace = trace_firearm(view, scene, eye, direction, range, game::penetration_factor(type));
  }
  return trace;
}

// The shot's world effects queued for the frame: the flash and the casing, the tracer and the
// impacts of a firearm, the knife's wall hit.
void queue_shot_effects(const LocalFireRecords& records, WeaponType type, const WeaponFireRow& row, const Muzzle& muzzle,
                        glm::vec3 right, u32 seed, glm::vec3 eye, glm::vec3 direction, const Trace& trace) {
  EffectsState& effects = records.effects;
  const glm::vec3 hit_point = eye + direction * trace.distance;
  if (type != WeaponType::Knife) {
    effects.pending_muzzle_flash = MuzzleFlashRequest{muzzle.position, muzzle.direction, row.flash};
    effects.pending_shells.emplace_back(muzzle.position, muzzle.direction, right, type, seed * 0x9E3779B1u);
  }
  if (type == WeaponType::Knife) {
    if (trace.hit) records.cues.pending_knife_wall_hits.push_back(hit_point);
  } else if (type != WeaponType::Shotgun) {
    effects.pending_tracers.emplace_back(muzzle.position, hit_point, row.tracer_speed, type);
    if (trace.material) effects.pending_impact_particles.emplace_back(hit_point, 0.0f, *trace.material, trace.normal);
    for (const auto& [entry, material] : trace.crossed)
      if (material)
        effects.pending_impact_particles.emplace_back(eye + direction * entry.distance, 0.0f, *material, entry.normal);
  }
}

// The shot asked of the server with the next input frame, counted and told to a scenario.
void request_shot(const LocalFireRecords& records, LocalFireView& view, u8 hand, WeaponType type, glm::vec3 eye,
                  glm::vec3 forward, u32 seed) {
  proto::ShotRequest shot;
  shot.weapon_id = game::weapon_index(type);
  shot.origin = eye;
  shot.direction = forward;
  shot.shot_seed = seed;
  shot.rewind_to_server_tick = game::SecondsF64(view.rewind_tick);
  shot.hand = hand;
  ShotRequests& shots = records.shots;
  (hand == 0 ? shots.pending_shot : shots.pending_offhand_shot) = shot;
  if (shots.session_shots_fired != std::numeric_limits<u32>::max()) ++shots.session_shots_fired;
  if (view.test_player) view.test_player.record(ShotCommitted{hand, game::weapon_index(type)});
}

// The shotgun's pellets: every second one a tracer, about one in five a mark (jittered within
// 6 cm so the marks do not stack), and as many of what they pierce.
void queue_pellets(const LocalFireRecords& records, const LocalFireView& view, const torvu::Scene* scene,
                   const WeaponFireRow& row, const Muzzle& muzzle, glm::vec3 eye, glm::vec3 forward, u32 seed,
                   f32 spread, f32 range) {
  EffectsState& effects = records.effects;
  const WeaponType type = WeaponType::Shotgun;
  const std::vector<glm::vec3> pellets =
      game::shotgun_pellet_directions(forward, game::shotgun_pellet_count(), seed, spread);
  for (u32 i = 0; i < pellets.size(); ++i) {
    const glm::vec3 d = pellets[i];
    const Trace pellet = trace_firearm(view, scene, eye, d, range, game::penetration_factor(type));
    const glm::vec3 point = eye + d * pellet.distance;
    if (i % 2 == 0) effects.pending_tracers.emplace_back(muzzle.position, point, row.tracer_speed, type);
    const u32 pellet_key = (i * game::kGoldenRatio32) ^ seed;
    if (const u32 h = seed_mix(pellet_key); pellet.material && h % 5 == 0) {
      const glm::vec3 a = std::abs(d.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
      const glm::vec3 u = normalised_or_zero(glm::cross(d, a));
      const glm::vec3 w = normalised_or_zero(glm::cross(u, d));
      const f32 r1 = static_cast<f32>(static_cast<i32>(seed_mix(h ^ 0xA24BAED4u))) * (1.0f / 2147483648.0f) * 0.06f;
      const f32 r2 = static_cast<f32>(static_cast<i32>(seed_mix(h ^ 0x1B873593u))) * (1.0f / 2147483648.0f) * 0.06f;
      effects.pending_impact_particles.emplace_back(point + u * r1 + w * r2, 0.0f, *pellet.material, pellet.normal);
    }
    for (const auto& [entry, material] : pellet.crossed) {
      if (!material || seed_mix(saturating_millimetres(entry.distance) ^ pellet_key) % 5 != 0) continue;
      effects.pending_impact_particles.emplace_back(eye + d * entry.distance, 0.0f, *material, entry.normal);
    }
  }
}

}  // namespace local_fire_cpp

TriggerPull attempt_weapon_fire(const LocalFireRecords& records, LocalFireView& view, const torvu::Scene* scene,
                                game::u8 hand) {
  using namespace local_fire_cpp;
  const game::PlayerState& s = view.state;
  const bool dual = view.inventory.offhand.has_value() && view.inventory.offhand_held;
  // While dual-wielding the fire button works the off hand and the secondary button the main one.
  const bool fire_trigger = !dual || hand == 1;
  TriggerPull pull;
  if (!pull_allowed(records, view, hand, dual, fire_trigger)) return pull;
  game::Weapon& weapon = view.inventory.hand_weapon_mut(hand == 1);
  const WeaponType type = weapon.type();
  const auto latch = [&] { (fire_trigger ? pull.latch_fire : pull.latch_secondary) = true; };
  if (type == WeaponType::Bomb) {
    start_bomb_windup(records, view, scene);
    return pull;
  }

  const bool cooled = weapon.fire_cooldown <= 0.0f && weapon.switch_cooldown <= 0.0f;
  if (weapon.is_reloading || !cooled || (weapon.ammo == 0 && type != WeaponType::Knife)) {
    if (dry_fire(records, view, weapon, cooled)) latch();
    return pull;
  }
  if (!weapon.fire()) return pull;

  // The shot is committed.
  const Viewmodel& vm = hand == 0 ? records.arms.viewmodel : records.arms.offhand_viewmodel;
  const WeaponFireRow& row = weapon_fire_row(type);
  show_shot_in_hand(records, view, pull, hand, type, row);
  if (!weapon.def().is_automatic) latch();

  const glm::vec3 forward = s.forward_vector();
  const glm::vec3 v = s.velocity.vec();
  f32 spread = game::movement_spread_radians(type, std::sqrt(v.x * v.x + v.z * v.z));
  if (dual) spread *= game::tuned(game::TunableId::weapon_dual_wield_spread_mult);
  // Two shots of one hand in one update share a seed; the server recomputes from the sent one.
  const u32 seed = static_cast<u32>(view.frame_count) ^ (static_cast<u32>(hand) << 31);
  const glm::vec3 direction =
      type == WeaponType::Shotgun ? forward : game::apply_movement_spread(forward, spread, seed);
  if (game::is_grenade(type)) {
    start_grenade_cook(records, view, type);
    return pull;
  }

  const glm::vec3 eye = eye_point(s.position.vec(), s.crouch_progress);
  const glm::vec3 right = s.right_vector();
  const Muzzle muzzle = find_muzzle(vm, scene, row, type, eye, direction, right, pull.in_hand->muzzle_warned);
  const f32 range = weapon.def().range;
  const Trace trace = trace_shot(view, scene, type, eye, direction, range);
  queue_shot_effects(records, type, row, muzzle, right, seed, eye, direction, trace);
  if (view.screenshot_shots && view.test_player) {
    view.test_player.request_screenshot(fmt::format("fire_{}", game::weapon_type_name(type)));
  }
  request_shot(records, view, hand, type, eye, forward, seed);
  if (type == WeaponType::Shotgun) queue_pellets(records, view, scene, row, muzzle, eye, forward, seed, spread, range);
  return pull;
}

void cool_dry_fire(ShotRequests& shots, f32 dt) {
  if (shots.dryfire_cooldown > 0.0f) shots.dryfire_cooldown -= dt;
}

}  // namespace varlen::client
