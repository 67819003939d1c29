// Shot resolution: the server rebuilds each claimed shot's spread from its seed, rewinds the
// other players to the tick the shooter saw, and traces the rays through the map, its glass and
// the bodies, with the fixed chain of damage factors.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/character/hitbox_cast.hpp"
#include "game/log.hpp"
#include "game/log_lines.hpp"
#include "game/scene_util.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "game/weapon/spread.hpp"
#include "server/body_hitbox.hpp"
#include "server/match/ordnance.hpp"
#include "server_core.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::server {

using game::WeaponType;

namespace combat_detail {

constexpr f32 kKnifeReach = 2.0f;
// Half a second at 192 ticks a second.
constexpr u64 kKnifeAttackTicks = 96;
constexpr f32 kShotgunZeroRange = 30.0f;
// The square of a 0.12 m radius, kept squared because the ray test below needs it that way.
constexpr f32 kUtilityRadiusSquared = 0.0144f;
constexpr f32 kUtilityFactor = 0.5f;
constexpr f32 kUtilityDetonationDamage = 10.0f;

// What all pellets of one shot did to one victim, gathered so that he is dealt a single blow with
// one hitbox, one direction and one impulse.
struct VictimDamage {
  f32 damage = 0.0f;
  proto::Hitbox hitbox = proto::Hitbox::Chest;
  bool has_hitbox = false;
  f32 nearest = 0.0f;
  u32 pellets = 0;
  glm::vec3 direction_sum{0.0f};
  bool wallbang = false;
};

// How a body stood before it was moved back for the shot, which is all that is needed to put it
// back afterwards.
struct RewoundBody {
  PlayerId player;
  game::CapturedPose pose;
  glm::vec3 position{0.0f};
  f32 body_yaw = 0.0f;
  f32 pitch = 0.0f;
};

// The damage the surfaces crossed before `distance` let through.
f32 wallbang_factor_at(const game::WallbangResult& walk, f32 distance) {
  f32 factor = 1.0f;
  for (const game::WallbangEntry& e : walk.entries) {
    // Relies on the entries being in order of distance. With surfaces at 3 m keeping 0.5 and at 6
    // m keeping 0.4, a body at 5 m gets 0.5 and one at 8 m gets 0.2.
    if (e.distance >= distance) break;
    factor *= e.retention;
  }
  return std::clamp(factor, 0.0f, 1.0f);
}

}  // namespace combat_detail

using namespace combat_detail;

// One after another in queue order, so a pane broken by one shot is already gone for the next, and
// a player killed by one takes nothing from those after it.
void ServerCore::resolve_shots(const std::vector<QueuedShot>& shots) {
  if (shots.empty()) return;
  for (const QueuedShot& shot : shots) resolve_shot(shot);
}

// Copies the match's grenades and dropped items into keyed entries, so that the pellets of a shot
// can add up damage per item. Empty without a match.
std::vector<ShotUtility> ServerCore::shootable_utilities() const {
  std::vector<ShotUtility> out;
  if (match)
    for (const match::UtilityCandidate& c : match->ordnance.utility_candidates())
      out.push_back({{c.ref.kind == match::UtilityRef::Kind::Grenade ? UtilityKey::Source::Grenade
                                                                     : UtilityKey::Source::Dropped,
                      c.ref.id},
                     c.position,
                     c.kind});
  return out;
}

// Turns the keys back into the match's own references and hands them over in one call, each
// credited to the shooter.
void ServerCore::detonate_shot_utilities(PlayerId shooter, const std::vector<ShotUtility>& list) {
  if (!match) return;
  std::vector<std::pair<PlayerId, match::UtilityRef>> set_off;
  for (const ShotUtility& u : list)
    set_off.emplace_back(shooter, match::UtilityRef{u.key.source == UtilityKey::Source::Grenade
                                                        ? match::UtilityRef::Kind::Grenade
                                                        : match::UtilityRef::Kind::Dropped,
                                                    u.key.id});
  if (!set_off.empty()) match->ordnance.detonate_utilities(std::move(set_off));
}

glm::vec3 shooter_eye(const game::PlayerState& state) {
  return state.eye_position();
}

// Vertical speed is left out, so a straight fall or jump adds no movement spread. Dual wielding
// needs both a second weapon in the inventory and that weapon in hand.
ShooterAtShot shooter_at_shot(const ServerPlayer& player) {
  const game::PlayerState& s = player.state;
  return {shooter_eye(s), std::sqrt(s.velocity.x * s.velocity.x + s.velocity.z * s.velocity.z),
          player.inventory.offhand.has_value() && player.inventory.offhand_held};
}

void ServerCore::resolve_shot(const QueuedShot& queued) {
  const proto::ShotRequest& shot = queued.shot;
  const PlayerId shooter = queued.shooter;
  auto sp = players.find(shooter);
  // A shooter who has left counts as standing still with one weapon.
  std::optional<ShooterAtShot> at;
  // The state stored with the shot wins over the present one, since the shooter may have moved
  // between firing and this call.
  if (sp != players.end()) at = queued.at_shot ? *queued.at_shot : shooter_at_shot(sp->second);
  // Declared outside the lambda because the tracer message at the end sends it too; it stays 0 for
  // a shooter who has left.
  f32 spread = 0.0f;
  if (at && shot.weapon_id < game::kWeaponTypeCount) {
    const f32 hand = at->dual_wielding ? game::tuned(game::TunableId::weapon_dual_wield_spread_mult) : 1.0f;
    spread = hand * game::movement_spread_radians(static_cast<WeaponType>(shot.weapon_id), at->horizontal_speed);
  }
  // The lambda is called on the spot, so a return inside it gives up on the hits but still reaches
  // the tracer broadcast below.
  if (sp != players.end()) [&] {
    ServerPlayer& p = sp->second;
    const WeaponType type = static_cast<WeaponType>(shot.weapon_id);
    const game::WeaponDef& def = game::weapon_def(type);
    const glm::vec3 eye = at->eye;
    const u64 now = game_state.tick;
    f32 reach = def.range;
    if (type == WeaponType::Knife) {
      // Set on every swing, whether or not it meets anything.
      p.knife_attack_end_tick = now + kKnifeAttackTicks;
      reach = kKnifeReach;
    }
    if (match && type != WeaponType::Knife) {
      match->recorder.stats_maybe_open_match();
      match->recorder.stats_note_shot(shooter, shot.weapon_id);
    }
    // Sprays, set shots and silent aim: a direction that strays from the frame's own view bans
    // on the second such shot of a recorded match, and then only the tracer goes out.
    if (match && match->recorder.stats_aim_on_shot(shooter, shot.weapon_id, shot.direction, queued.yaw, queued.pitch))
      return;
    std::vector<glm::vec3> directions;
    if (type == WeaponType::Shotgun)
      directions = game::shotgun_pellet_directions(shot.direction, game::shotgun_pellet_count(), shot.shot_seed, spread);
    else
      directions.push_back(game::apply_movement_spread(shot.direction, spread, shot.shot_seed));

    // Where every other living player stands for this shot: rewound when the claim lies inside
    // the window, else where they are now.
    const f64 r = shot.rewind_to_server_tick.get();
    // A claimed tick of 0 or less asks for no rewind and is cast against present positions without
    // the warning below.
    const bool rewind = r > 0.0 && rewind_in_window(r, now);
    if (r > 0.0 && !rewind) {
      // With now at 1000 and a claim of 904 the age is 96 ticks, logged as 500 ms. A claim ahead
      // of the server's tick is shown as age 0.
      const f64 age = std::max(static_cast<f64>(now) - r, 0.0);
      VLOG_WARN_ABOUT(
          player_lines, shooter.value, clock(), "server::combat",
          "[SHOT-DBG] lag-comp rewind out of window for attacker {}: requested tick {:.2f} is {:.1f} "
          "ticks ({:.0f} ms) old, max {} ticks; raycasting against current positions instead",
          shooter.value, r, age, age / 192.0 * 1000.0, kRewindWindowTicks);
    }
    // Every other body with a history goes back to the claimed tick. One that no pellet can come
    // near there (the broad capsule rules it out exactly as the cast would) is not moved, and the
    // casts pass over it rather than meet it where it stands now; the bone trace moves them all.
    const std::optional<u32> trace = hitbox_trace_due();
    std::vector<RewoundBody> rewound;
    // Starts with the shooter, so his own body never stops his shot.
    std::vector<PlayerId> passed_over{shooter};
    if (rewind) {
      for (auto& [id, other] : players) {
        if (id == shooter) continue;
        // The bones are blended only for a body that is posed.
        const std::optional<RewoundPlacement> placed = rewind_placement(other.pose_history, r);
        // A body without a placement for that tick is not added to the passed-over list: it stays
        // where it is and can still be hit there.
        if (!placed || !characters || characters->find(id) == nullptr) continue;
        const PoseSample& at_tick = placed->sample;
        // Judged at the rewound position, because a body far from the rays now may have stood in
        // them then.
        const bool reachable = std::ranges::any_of(directions, [&](const glm::vec3& d) {
          return game::hitbox_cast::broad_phase_passes(eye, d, at_tick.position);
        });
        if (!reachable && !trace) {
          passed_over.push_back(id);
          continue;
        }
        // Has to come before place_character, which overwrites the very pose and position saved
        // here.
        rewound.push_back({id, capture_character_pose(id), other.state.position.vec(),
                           character_body_yaw(id, other.state.yaw), other.state.pitch});
        place_character(id, at_tick.position, rewound_bones(*placed), at_tick.body_yaw, at_tick.pitch);
      }
    }
    if (trace) {
      // The trace reads the global positions of bones, so it needs every body's transforms brought
      // up to date; a plain shot needs only those its rays can meet.
      refresh_character_transforms();
      trace_hitbox_bones(shooter, *trace);
    } else {
      refresh_character_transforms_along(passed_over, eye, directions);
    }

    const bool firearm = game::is_firearm(type);
    const f32 penetration = firearm ? game::penetration_factor(type) : 0.0f;
    f32 base = type <= WeaponType::Sniper ? def.damage : 0.0f;
    // The weapon's damage is for the whole shell: 96 spread over 8 pellets would be 12 each.
    if (type == WeaponType::Shotgun) base = directions.empty() ? 0.0f : base / static_cast<f32>(directions.size());
    const f32 full_range = game::tuned(game::TunableId::weapon_shotgun_full_damage_range);
    std::map<PlayerId, VictimDamage> damage;
    const std::vector<ShotUtility> utilities = shootable_utilities();
    std::map<UtilityKey, std::pair<f32, ShotUtility>> utility_damage;

    // The per-pellet lines format a dozen numbers each: only when someone reads them.
    const bool info_enabled = game::log::enabled(game::log::Level::Info, "server::combat");
    for (const glm::vec3& dir : directions) {
      game::WallbangResult walk;
      f32 stop = reach;
      if (firearm) {
        // The walk gives both the surfaces shot through, with what each lets pass, and the one
        // that finally stops the pellet. Other weapons stop at the first thing hit.
        walk = game::raycast_scene_walk_wallbangs(scene.graph, eye, dir, map_handles.collider_softness, reach, penetration);
        if (walk.blocking) stop = walk.blocking->distance;
      } else if (auto hit = game::raycast_scene_and_get_hit_details(scene.graph, eye, dir, reach)) {
        stop = hit->distance;
      }
      for (game::GlassPane& pane : glass.panes) {
        if (!pane.alive) continue;
        const f32 d = glm::dot(pane.normal, dir);
        if (std::abs(d) < 1e-6f) continue;
        // Distance along the ray to the pane's plane. A plane 4 m away along its normal, met with
        // d at 0.5, is reached after 8 m. Rays nearly parallel to the pane were dropped above, as
        // d would be close to 0.
        const f32 t = glm::dot(pane.normal, pane.origin - eye) / d;
        if (t < 0.0f || t > reach || t >= stop) continue;
        const glm::vec3 hit = eye + t * dir;
        // The hit point in the pane's own axes, measured from its centre, which is why it is
        // compared with half extents on both sides. The same pair goes to the clients as the point
        // of impact.
        const f32 lx = glm::dot(pane.basis_x, hit - pane.origin), ly = glm::dot(pane.basis_y, hit - pane.origin);
        if (std::abs(lx) > pane.half_extents.x || std::abs(ly) > pane.half_extents.y) continue;
        // Cleared at once so that the remaining pellets of this shot do not break and announce the
        // same pane again.
        pane.alive = false;
        if (scene.graph.is_valid_handle(pane.collider_handle)) scene.graph.remove_node(pane.collider_handle);
        if (info_enabled)
          VLOG_INFO("server::combat", "GLASS: shatter pane_id={} t={:.2f} attacker={} dir=[{:.2f},{:.2f},{:.2f}] "
                                "origin=[{:.2f},{:.2f},{:.2f}]",
                                pane.id, t, shooter.value, dir.x, dir.y, dir.z, eye.x, eye.y, eye.z);
        broadcast_message_with_reliability(proto::ServerMessage::GlassBreak{
            pane.id, {lx, ly}, dir * 10.0f, static_cast<u32>(pane.id) + shot.shot_seed * 2654435761u});
      }
      // Grenades in flight (and on the ground) the pellet passes before it stops.
      std::vector<f32> utility_hits;
      for (const ShotUtility& u : utilities) {
        // Ray against a small sphere. For a grenade 5 m straight ahead b is -5, k is 24.9856 and
        // disc is 0.0144, so the ray enters at 4.88 m.
        const glm::vec3 oc = eye - u.position;
        const f32 b = glm::dot(dir, oc);
        const f32 k = glm::dot(oc, oc) - kUtilityRadiusSquared;
        // The ray points away from the item and starts outside it, so it cannot hit.
        if (b > 0.0f && k > 0.0f) continue;
        const f32 disc = b * b - k;
        if (disc < 0.0f) continue;
        // An eye inside the sphere gives a negative entry distance, which becomes 0.
        const f32 t = std::max(-b - std::sqrt(disc), 0.0f);
        if (t >= stop) continue;
        utility_hits.push_back(t);
        // Added up over all pellets and compared with the threshold only after the last one, so
        // several weak pellets can set an item off together. Walls reduce it, but the shotgun's
        // range falloff does not.
        utility_damage[u.key].first += wallbang_factor_at(walk, t) * base;
        utility_damage[u.key].second = u;
      }
      std::vector<game::CharacterHit> hits;
      if (characters) hits = characters->raycast_all_sorted(scene.graph, passed_over, eye, dir, stop);
      // The hits are sorted by distance, so this keeps the nearest body: a knife never reaches the
      // one behind.
      if (!firearm && hits.size() > 1) hits.resize(1);
      // Starts afresh for each pellet and shrinks with every body a bullet passes. With a
      // penetration of 0.5 the first body takes the full amount, the second half and the third a
      // quarter.
      f32 body_factor = 1.0f;
      for (const game::CharacterHit& hit : hits) {
        const PlayerId victim = hit.player;
        const f32 wallbang = wallbang_factor_at(walk, hit.distance);
        f32 range = 1.0f;
        // Full damage up to full_range, then a straight line down to nothing at 30 m. If
        // full_range were 10, a hit at 20 m would keep half.
        if (type == WeaponType::Shotgun && hit.distance > full_range)
          range = hit.distance >= kShotgunZeroRange ? 0.0f : 1.0f - (hit.distance - full_range) / (kShotgunZeroRange - full_range);
        f32 utility = 1.0f;
        // Each item the pellet met before this body halves the damage, so two of them leave a
        // quarter.
        for (const f32 t : utility_hits)
          if (t < hit.distance) utility *= kUtilityFactor;
        const f32 multiplier = hitbox_multiplier(hit.zone);
        const f32 amount = std::max(0.0f, base * multiplier * range * wallbang * utility * body_factor);
        if (info_enabled)
          VLOG_INFO("server::combat", "[HITREG] attacker=#{} target=#{} hitbox={} dmg={:.1f} (base={:.1f} × hbmult={:.1f} × "
                                "range={:.2f} × pen={:.2f} × util={:.2f} × body={:.2f}) dist={:.2f}m "
                                "eye=({:.3f},{:.3f},{:.3f}) dir=({:.4f},{:.4f},{:.4f})",
                                shooter.value, victim.value, proto::hitbox_name(hit.zone), amount, base, multiplier,
                                range, wallbang, utility, body_factor, hit.distance, eye.x, eye.y, eye.z, dir.x,
                                dir.y, dir.z);
        VictimDamage& v = damage[victim];
        v.damage += amount;
        // The blow is credited to the zone with the highest multiplier, so one pellet to the head
        // among several to the chest makes it a head hit. This line and the next read has_hitbox
        // and pellets, so both must be updated after them.
        if (!v.has_hitbox || hitbox_multiplier(hit.zone) > hitbox_multiplier(v.hitbox)) v.hitbox = hit.zone;
        v.nearest = v.pellets == 0 ? hit.distance : std::min(v.nearest, hit.distance);
        v.has_hitbox = true;
        ++v.pellets;
        v.direction_sum += dir;
        v.wallbang = v.wallbang || wallbang < 1.0f;
        if (firearm) body_factor *= penetration;
      }
    }
    // Put back as they stand; their transforms wait for the next cast that needs them.
    for (const RewoundBody& b : rewound) pose_character(b.player, b.position, b.pose, b.body_yaw, b.pitch);
    // Comes after the bodies are back in place, so whatever a death sets off finds the players
    // where they are now.
    for (const auto& [victim, v] : damage) {
      // The mean direction of the pellets that hit, or the claimed one when they nearly cancel out
      // and could not be normalized.
      const glm::vec3 dir = glm::dot(v.direction_sum, v.direction_sum) > 1e-4f ? glm::normalize(v.direction_sum) : shot.direction;
      f32 impulse = def.ragdoll_impulse * (v.hitbox == proto::Hitbox::Head ? def.headshot_ragdoll_mult : 1.0f);
      if (type == WeaponType::Shotgun && !directions.empty()) {
        // The push grows with the square root of the share that hit: 2 pellets out of 8 give half
        // the impulse, not a quarter.
        impulse *= std::sqrt(static_cast<f32>(v.pellets) / static_cast<f32>(directions.size()));
        if (v.nearest > full_range)
          impulse *= v.nearest >= kShotgunZeroRange ? 0.0f
                                                    : 1.0f - (v.nearest - full_range) / (kShotgunZeroRange - full_range);
      }
      apply_player_damage(shooter, victim, v.hitbox,
                          proto::KillType{proto::KillType::Weapon{shot.weapon_id, v.hitbox == proto::Hitbox::Head}}, dir,
                          v.damage, impulse, v.wallbang);
    }
    // Set off after the shot's own damage has been dealt. The total must exceed the threshold;
    // exactly 10 leaves the item alone.
    std::vector<ShotUtility> set_off;
    for (const auto& [key, entry] : utility_damage)
      if (entry.first > kUtilityDetonationDamage) set_off.push_back(entry.second);
    if (!set_off.empty()) detonate_shot_utilities(shooter, set_off);
  }();
  // Sends the claimed direction with the seed and spread rather than the pellets worked out above.
  // The shooter is left out.
  broadcast_message_with_reliability_except_player(
      shooter, proto::ServerMessage::ShotFired{shooter, shot.weapon_id, shot.origin, shot.direction, shot.shot_seed, spread, shot.hand});
}

// Returns how many lines were held back since the last one let through, or nothing when no trace
// should be written. A value of 0 still means a trace is due.
std::optional<u32> ServerCore::hitbox_trace_due() {
  if (!characters || !game::log::enabled(game::log::Level::Info, "server::combat")) return std::nullopt;
  // One line a second, as every other diagnostic: a shot's whole trace is some 160 lines, and a
  // fire fight fires several shots a second.
  u32 held = 0;
  if (!player_lines.pass("hbbone", clock(), held)) return std::nullopt;
  return held;
}

// Logs the first sphere bone found on anyone but the shooter and stops there, adding the held-back
// count to the line.
void ServerCore::trace_hitbox_bones(PlayerId shooter, u32 held) {
  if (!characters) return;
  for (const auto& [id, c] : characters->characters()) {
    if (id == shooter) continue;
    for (const game::HitPrimitive& prim : c.hit_primitives) {
      if (prim.kind != game::HitPrimitive::Kind::Sphere) continue;
      // A primitive whose bone is no longer in the scene is passed over, and the search goes on.
      auto node = scene.graph.try_get_node(prim.bone);
      if (!node) continue;
      const glm::vec3 at = (**node)->base().global_position();
      VLOG_INFO("server::combat", "[HBBONE SHOT] player=#{} hitbox={} bone={} pos=({:.3f},{:.3f},{:.3f}){}", id.value,
                proto::hitbox_name(prim.hitbox), (**node)->base().name().as_str(), at.x, at.y, at.z,
                held_back_note(held));
      return;
    }
  }
}

// The one way a shot's damage reaches a player. With a match the combat logic decides everything;
// without one, health, messages and death are handled here.
void ServerCore::apply_player_damage(PlayerId attacker, PlayerId victim, proto::Hitbox hitbox, proto::KillType kind,
                                     glm::vec3 direction, f32 amount, f32 impulse, bool wallbang) {
  auto* np = game_state.get_player_mut(victim);
  // Written as a negation so that NaN is refused along with zero and negative amounts. The dead
  // take no more damage, which also keeps a death from being reported twice.
  if (np == nullptr || !np->is_alive || !(amount > 0.0f)) return;
  if (match) {
    if (attacker == victim)
      match->combat.apply_environmental_damage_and_check_death(victim, kind, amount);
    else
      match->combat.apply_player_damage_and_check_kill(attacker, victim, hitbox, kind, direction, amount, impulse,
                                                       wallbang);
    if (auto sp = players.find(victim); sp != players.end() && !sp->second.state.is_alive)
      sp->second.pending_inputs.clear();
    return;
  }
  // An empty result means no damage was dealt, so nothing is sent; otherwise it tells whether the
  // player died.
  const auto died = game_state.damage_player(victim, attacker, amount);
  if (!died) return;
  if (auto sp = players.find(victim); sp != players.end()) {
    // The player's health is held both in the game state and in the movement state, so the new
    // value is copied across, never below 0.
    sp->second.state.health = game::Hp(std::max(0.0f, np->health));
    sp->second.state.is_alive = np->is_alive;
    // Inputs queued before the death must not be played out afterwards.
    if (!np->is_alive) sp->second.pending_inputs.clear();
  }
  broadcast_message_with_reliability(
      proto::ServerMessage::PlayerDamaged{victim, attacker, amount, np->health, false, hitbox});
  if (*died) {
    proto::ServerMessage::PlayerDied msg;
    msg.victim_id = victim;
    msg.tick = game::Tick(game_state.tick);
    // Left unset when a player kills himself, so no killer is named.
    if (attacker != victim) msg.killer_id = attacker;
    msg.kill_type = kind;
    msg.impulse_direction = direction;
    msg.impulse = impulse;
    broadcast_message_with_reliability(std::move(msg));
  }
}

}  // namespace varlen::server
