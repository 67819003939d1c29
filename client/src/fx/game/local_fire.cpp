// The local player's trigger pull on the tick, buying and refunds, and the reload's sound steps.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "client/fx/game/local_fire.hpp"

#include "client/audio/sfx_tables.hpp"
#include "client/fx/weapon_fire.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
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

void send(NetworkClient* network, proto::ClientMessage message) {
  if (network != nullptr) network->send(message);
}
void send_sound(NetworkClient* network, proto::PlayerSoundType sound) {
  send(network, proto::ClientMessage{proto::ClientMessage::PlayerSound{sound}});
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

}  // namespace local_fire_cpp

void attempt_weapon_fire(const LocalFireRecords& records, LocalFireView& view, const torvu::Scene* scene, game::u8 hand) {
  using namespace local_fire_cpp;
  game::PlayerState& s = view.state;
  game::WeaponInventory& inventory = view.inventory;
  const game::PlayerInput& input = view.input;
  bool& fire_release_required = view.fire_release_required;
  bool& rmb_release_required = view.rmb_release_required;
  std::optional<CookingGrenade>& cooking_grenade = records.grenade.cooking_grenade;
  EffectsState& effects = records.effects;
  SoundCues& sound_cues = records.cues;
  NetworkClient* network = view.network;
  // Gates: any refusal ends the call without effect.
  if (!s.is_alive || hand > 1) return;
  const bool dual = inventory.offhand.has_value() && inventory.offhand_held;
  if (hand == 1 && !dual) return;
  if (input.use_key || input.drop_key) return;
  // While dual-wielding the fire button works the off hand and the secondary button the main one.
  const bool fire_trigger = !dual || hand == 1;
  if (fire_trigger && fire_release_required) {
    VLOG_DEBUG(kTarget, "Fire blocked: release_required");
    return;
  }
  if (!fire_trigger && rmb_release_required) return;
  if (in_defuse_position(records.bomb, view.sites.local_team, s, inventory)) return;
  game::Weapon& weapon = inventory.hand_weapon_mut(hand == 1);
  const WeaponType type = weapon.type();
  const bool utility = game::is_utility(type);
  if (hand == 1 && utility) return;
  if (!utility && !input.fire && !dual && input.secondary_fire) return;
  const auto latch = [&] { (fire_trigger ? fire_release_required : rmb_release_required) = true; };

  if (type == WeaponType::Bomb) {
    // Inside the site the fire button plants, which the tick handles.
    if (scene != nullptr && in_bomb_zone(*scene, view.sites, s.position.vec())) return;
    if (records.bomb.is_planting || cooking_grenade) return;
    cooking_grenade = CookingGrenade{0.0f, WeaponType::Bomb, input.fire, input.secondary_fire};
    VLOG_INFO(kTarget, "Started bomb throw windup");
    return;
  }

  const bool cooled = weapon.fire_cooldown <= 0.0f && weapon.switch_cooldown <= 0.0f;
  const bool ready = !weapon.is_reloading && cooled && (weapon.ammo > 0 || type == WeaponType::Knife);
  if (!ready) {
    if (weapon.ammo == 0 && !weapon.is_reloading && cooled && type != WeaponType::Knife && !game::is_grenade(type) &&
        records.audio.dryfire_cooldown <= 0.0f) {
      sound_cues.pending_dryfire_sound = type;
      records.audio.dryfire_cooldown = 0.25f;
      send_sound(network, proto::PlayerSoundType::DryFire);
      if (!weapon.def().is_automatic) latch();
    }
    return;
  }
  if (!weapon.fire()) return;

  // The shot is committed.
  Viewmodel& vm = hand == 0 ? records.arms.viewmodel : records.arms.offhand_viewmodel;
  vm.recoil_offset = glm::vec3(0.0f, 0.014f, -0.056f);
  vm.recoil_progress = 1.0f;
  if (hand == 0) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
  }
  view.crosshair.fire_pulse = 1.0f;
  if (type == WeaponType::Sniper && view.is_zoomed) view.sniper_unscope_timer = 0.0f;
  const WeaponFireRow& row = weapon_fire_row(type);
  if (!game::is_grenade(type)) sound_cues.pending_weapon_sound = std::pair{row.shot_sound, type};
  if (type == WeaponType::Knife) {
    vm.slash_active = true;
    vm.slash_time = 0.0f;
    send_sound(network, proto::PlayerSoundType::KnifeSwing);
  }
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
    if (cooking_grenade) return;
    sound_cues.pending_delayed_2d_sounds.emplace_back(0.0f, kPinPull, SoundClass::Reload);
    send_sound(network, proto::PlayerSoundType::PinPull);
    send(network, proto::ClientMessage{proto::ClientMessage::StartCookGrenade{game::weapon_index(type)}});
    cooking_grenade = CookingGrenade{0.0f, type, input.fire, input.secondary_fire};
    VLOG_INFO(kTarget, "Started cooking {}", game::weapon_type_name(type));
    return;
  }

  const glm::vec3 eye = eye_point(s.position.vec(), s.crouch_progress);
  const glm::vec3 right = s.right_vector();
  glm::vec3 muzzle_pos, muzzle_dir = direction;
  const torvu::Node* marker = nullptr;
  if (scene != nullptr && vm.muzzle_marker.is_some())
    if (auto node = scene->graph.try_get_node(vm.muzzle_marker)) marker = *node;
  if (marker != nullptr) {
    const glm::mat4& world = marker->base().global_transform();
    muzzle_pos = glm::vec3(world[3]);
    const glm::vec3 axis(world[2]);
    if (glm::length(axis) >= 1e-6f) muzzle_dir = glm::normalize(axis);
  } else {
    // Once per switch: a weapon without a marker would otherwise log on every attack.
    if (!vm.muzzle_fallback_warned) {
      VLOG_WARN(kTarget,
                "No muzzle marker on {} viewmodel; falling back to eye-relative offset. Add a node named `muzzle` "
                "(or similar) at the barrel tip in the weapon GLB.",
                game::weapon_type_name(type));
      vm.muzzle_fallback_warned = true;
    }
    muzzle_pos = eye + direction * row.fallback_forward + right * row.fallback_right -
                 glm::vec3(0.0f, row.fallback_down, 0.0f);
  }

  const f32 range = weapon.def().range;
  Trace trace;
  if (type == WeaponType::Knife) {
    trace.distance = range;
    if (scene != nullptr)
      if (auto hit = view.ray(scene->graph, eye, direction, range))
        trace = Trace{hit->distance, hit->material, hit->normal, true, {}};
  } else if (type != WeaponType::Shotgun) {
    trace = trace_firearm(view, scene, eye, direction, range, game::penetration_factor(type));
  }
  const glm::vec3 hit_point = eye + direction * trace.distance;

  if (type != WeaponType::Knife) {
    effects.pending_muzzle_flash = MuzzleFlashRequest{muzzle_pos, muzzle_dir, row.flash};
    effects.pending_shells.emplace_back(muzzle_pos, muzzle_dir, right, type, seed * 0x9E3779B1u);
  }
  if (view.screenshot_shots && view.test_player != nullptr) {
    view.test_player->request_screenshot = true;
    view.test_player->screenshot_label = fmt::format("fire_{}", game::weapon_type_name(type));
  }
  if (type == WeaponType::Knife) {
    if (trace.hit) sound_cues.pending_knife_wall_hits.push_back(hit_point);
  } else if (type != WeaponType::Shotgun) {
    effects.pending_tracers.emplace_back(muzzle_pos, hit_point, row.tracer_speed, type);
    if (trace.material) effects.pending_impact_particles.emplace_back(hit_point, 0.0f, *trace.material, trace.normal);
    for (const auto& [entry, material] : trace.crossed)
      if (material) effects.pending_impact_particles.emplace_back(eye + direction * entry.distance, 0.0f, *material, entry.normal);
  }

  proto::ShotRequest shot;
  shot.weapon_id = game::weapon_index(type);
  shot.origin = eye;
  shot.direction = forward;
  shot.shot_seed = seed;
  shot.rewind_to_server_tick = game::SecondsF64(view.rewind_tick);
  shot.hand = hand;
  (hand == 0 ? view.pending_shot : records.arms.pending_offhand_shot) = shot;
  if (view.session_shots_fired != std::numeric_limits<u32>::max()) ++view.session_shots_fired;
  if (view.test_player != nullptr) view.test_player->record_event(ShotCommitted{hand, game::weapon_index(type)});

  if (type != WeaponType::Shotgun) return;
  const std::vector<glm::vec3> pellets =
      game::shotgun_pellet_directions(forward, game::shotgun_pellet_count(), seed, spread);
  for (u32 i = 0; i < pellets.size(); ++i) {
    const glm::vec3 d = pellets[i];
    const Trace pellet = trace_firearm(view, scene, eye, d, range, game::penetration_factor(type));
    const glm::vec3 point = eye + d * pellet.distance;
    if (i % 2 == 0) effects.pending_tracers.emplace_back(muzzle_pos, point, row.tracer_speed, type);
    const u32 pellet_key = (i * game::kGoldenRatio32) ^ seed;
    // About one pellet in five leaves a mark, jittered within 6 cm so the marks do not stack.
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

void buy_weapon(NetworkClient* network, game::u8 slot, bool offhand) {
  using namespace local_fire_cpp;
  if (slot < 2 || slot > 10 || network == nullptr) return;
  VLOG_INFO(kTarget, "Requesting buy for slot {}{} (awaiting server)", slot, offhand ? " -> OFFHAND" : "");
  network->send_reliable(proto::ClientMessage{proto::ClientMessage::BuyWeapon{slot, offhand}});
}

void refund_weapon(const LocalArms& arms, NetworkClient* network, game::u8 slot) {
  using namespace local_fire_cpp;
  if (slot < 2 || slot > 10) return;
  if (std::ranges::find(arms.my_refundable_slots, slot) == arms.my_refundable_slots.end()) {
    VLOG_INFO(kTarget, "Refund for slot {} ignored (not refundable)", slot);
    return;
  }
  if (network == nullptr) return;
  VLOG_INFO(kTarget, "Requesting refund for slot {} (awaiting server)", slot);
  network->send(proto::ClientMessage{proto::ClientMessage::RefundWeapon{slot}});
}

// The steps are fire-and-forget: a reload cut short by a switch, a drop or death plays out.
void queue_reload_sequence(SoundCues& sound_cues, NetworkClient* network, TestInputPlayer* test_player,
                           game::WeaponType weapon) {
  using namespace local_fire_cpp;
  if (test_player != nullptr) test_player->record_event(ReloadStarted{std::string(game::weapon_type_name(weapon))});
  const auto steps = reload_sequence(weapon);
  if (steps.empty()) return;
  for (const ReloadStep& step : steps)
    sound_cues.pending_delayed_2d_sounds.emplace_back(step.delay, step.file, SoundClass::Reload);
  send_sound(network, proto::PlayerSoundType::Reload);
}

}  // namespace varlen::client
