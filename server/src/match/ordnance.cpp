/*
 * Runs thrown, dropped and cooking grenades on the match server, from start of cook to blast, fire
 * and chain reaction. A cook starts in start_cook, ages in advance_cooks, and on a drop becomes a
 * live grenade with the fuse time left over. Detonations from a fuse or from the worklist in
 * detonate_utilities meet in resolve_and_broadcast_grenade_detonation, which applies the effect
 * and then tells the clients. HE blasts feed nearby grenades back into that worklist, and burning
 * zones do the same through tick. Damage goes through the match's combat part, while grenades,
 * fire zones, smokes and cooks are state shared by these methods.
 */
#include "server/match/ordnance.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/glass.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/weapon/defs.hpp"
#include "log_text.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
using game::WeaponType;

f32 grenade_fuse_secs(WeaponType kind) {
  return (kind == WeaponType::Flashbang || kind == WeaponType::Smoke) ? 1.5f : 3.5f;
}

// Full damage up to 5 units, then a squared falloff: at 10 units k is 0.5, so a quarter of the
// maximum remains. k reaches zero at 15 and its square rises again beyond that, so damage keeps
// shrinking with distance only while kHeRadius is at most 15.
f32 he_damage_at(f32 d) {
  if (d >= kHeRadius) return 0.0f;
  if (d <= 5.0f) return kHeMaxDamage;
  const f32 k = 1.0f - (d - 5.0f) / 10.0f;
  return kHeMaxDamage * k * k;
}

ThrowContext throw_context(const game::PlayerState& st) {
  ThrowContext c;
  // Yaw 0 looks along +z, and positive pitch looks down, hence the negated sine. The result has
  // unit length, which the flashbang's facing test relies on when it reads a dot product as a
  // cosine.
  c.forward = glm::vec3(std::sin(st.yaw) * std::cos(st.pitch), -std::sin(st.pitch), std::cos(st.yaw) * std::cos(st.pitch));
  c.right = glm::vec3(-std::cos(st.yaw), 0.0f, std::sin(st.yaw));
  c.eye = st.eye_position();
  c.velocity = st.velocity.vec();
  return c;
}

// Callers take the grenade out of its list and remove its body first, so the blast cannot push or
// chain to the grenade that caused it. The id is that of a live grenade or of a dropped weapon,
// depending on the caller.
void OrdnanceManager::resolve_and_broadcast_grenade_detonation(PlayerId thrower, WeaponType kind, u32 id, glm::vec3 position) {
  ServerServices& s = m_.services;
  switch (kind) {
    case WeaponType::Molotov: {
      std::vector<glm::vec3> tiles = s.molotov_fire_tiles(position);
      if (!tiles.empty()) {
        VLOG_INFO("server::match::ordnance", "Molotov fire zone: detonation {} → {} tiles", vec_text(position), tiles.size());
        // A client takes so many fires and no more: the oldest burns out first.
        if (fire_zones.size() >= proto::list_limits::kMaxFireZones) fire_zones.erase(fire_zones.begin());
        fire_zones.push_back({std::move(tiles), thrower, 0.0f, 0.0f});
      } else {
        VLOG_INFO("server::match::ordnance", "Molotov at {} placed zero fire tiles — no zone", vec_text(position));
      }
      break;
    }
    case WeaponType::HE:
      detonate_he(thrower, position);
      break;
    case WeaponType::Smoke:
      // Stores an absolute end tick, the current tick plus kSmokeTicks, so nothing has to be
      // counted down.
      smokes.push_back({position, s.current_tick() + kSmokeTicks});
      break;
    case WeaponType::Flashbang:
      detonate_flashbang(thrower, position);
      break;
    default:
      break;
  }
  // Goes out after the effects, so flash and glass messages from the same detonation are sent
  // before it. A molotov that placed no tiles is still announced.
  s.broadcast_reliable(proto::ServerMessage::GrenadeDetonated{game::weapon_index(kind), id, position, thrower});
}

void OrdnanceManager::detonate_he(PlayerId thrower, glm::vec3 position) {
  ServerServices& s = m_.services;
  VLOG_INFO("server::match::ordnance", "HE damage check: pos={} radius={}", vec_text(position), kHeRadius);
  struct Hit {
    PlayerId player;
    glm::vec3 direction;
    f32 damage;
    f32 impulse;
  };
  // Victims are gathered first and damaged afterwards, so the player map is not being walked while
  // damage and kills are handled, and each victim is judged on the state before the blast.
  std::vector<Hit> hits;
  for (const auto& [id, p] : s.game_state().players) {
    ServerPlayerRef sp = s.server_player(id);
    if (!p.is_alive || !sp) continue;
    const glm::vec3 offset = p.position - position;
    const f32 d = glm::length(offset);
    if (d >= kHeRadius) continue;
    // Within 2 units cover does not help. Farther out, a ray from the blast to the eyes decides:
    // with the eyes 6 units away, a hit at 5.8 shields the player and a hit at 5.95 does not, the
    // 0.1 margin allowing for contact at the eye itself.
    if (d > 2.0f) {
      const glm::vec3 eye = throw_context(*sp.state).eye;
      const glm::vec3 to_eye = eye - position;
      const f32 g = glm::length(to_eye);
      if (g >= 0.01f) {
        const std::optional<f32> hit = s.raycast(position, to_eye / g, g);
        if (hit && *hit <= g - 0.1f) continue;
      }
    }
    const f32 damage = he_damage_at(d);
    // The floor avoids dividing by zero when the player stands on the blast. The upward part is
    // raised to at least 0.3, so the direction is not exactly unit length.
    const f32 t = std::max(d, 0.001f);
    const glm::vec3 dir(offset.x / t, std::max(offset.y / t, 0.3f), offset.z / t);
    // Knockback follows the damage share but stays between 10 and 25: a quarter of full damage is
    // clamped to 0.4 and still gives 10.
    hits.push_back({id, dir, damage, 25.0f * std::clamp(damage / kHeMaxDamage, 0.4f, 1.0f)});
  }
  for (const Hit& h : hits)
    m_.combat.apply_player_damage_and_check_kill(thrower, h.player, proto::Hitbox::Chest,
                                                 KillType{KillType::Grenade{game::weapon_index(WeaponType::HE)}},
                                                 h.direction, h.damage, h.impulse, false);
  shatter_glass_in_blast_radius(position, static_cast<u32>(s.current_tick()), kHeRadius, 5.0f);
  apply_blast_to_dropped_weapons(position, kHeRadius, 12.0f);
  // Ear ringing ignores walls and has its own 22.5 unit reach. At 11.25 units it adds 0.75, and
  // past about 21.6 the gain is under 0.08 and is dropped. Repeated blasts add up to a cap of 1.3.
  for (auto& [id, p] : s.game_state().players) {
    if (!p.is_alive) continue;
    const f32 d = glm::distance(p.position, position);
    if (d >= 22.5f) continue;
    const f32 k = 1.0f - (d / 22.5f) * (d / 22.5f);
    if (k > 0.08f) p.tinnitus_level = std::min(p.tinnitus_level + k, 1.3f);
  }
}

// Intensity is the product of how directly the player looks at the blast and how near it is. For
// example, at 12 units with a facing cosine of 0.3, facing is 0.5 and the distance factor 0.65,
// giving intensity 0.325 and duration 1.625.
void OrdnanceManager::detonate_flashbang(PlayerId thrower, glm::vec3 position) {
  ServerServices& s = m_.services;
  game::GameState& gs = s.game_state();
  const std::optional<Team> thrower_team = gs.get_player_team(thrower);
  struct Blind {
    PlayerId player;
    f32 intensity;
    bool enemy;
  };
  std::vector<Blind> blinded;
  for (const auto& [id, p] : gs.players) {
    ServerPlayerRef sp = s.server_player(id);
    if (!p.is_alive || !sp) continue;
    const ThrowContext view = throw_context(*sp.state);
    const glm::vec3 to_blast = position - view.eye;
    const f32 d = glm::length(to_blast);
    if (d > kFlashRange) continue;
    if (d >= 0.01f) {
      const std::optional<f32> hit = s.raycast(view.eye, to_blast / d, d);
      if (hit && *hit <= d - 0.1f) continue;
    }
    f32 facing = 1.0f;
    // Up to 3 units the view direction does not matter. Beyond that, a cosine of 0.6 or more
    // counts in full, smaller positive values scale down, and a blast to the side or behind has no
    // effect.
    if (d > 3.0f) {
      const f32 f = glm::dot(view.forward, to_blast / d);
      if (f >= 0.6f)
        facing = 1.0f;
      else if (f > 0.0f)
        facing = f / 0.6f;
      else
        continue;
    }
    // The pieces join without a jump: 1.0 at 5 units, 0.3 at 19 and 0.05 at 60. With the 0.1
    // cut-off below, even a direct look has no effect past roughly 52 units.
    f32 m;
    if (d <= 5.0f)
      m = 1.0f;
    else if (d <= 19.0f)
      m = 1.0f - 0.7f * (d - 5.0f) / 14.0f;
    else
      m = 0.3f - 0.25f * (d - 19.0f) / 41.0f;
    const f32 intensity = std::min(facing * m, 1.0f);
    if (intensity <= 0.1f) continue;
    // If the thrower's team is unknown, everyone else counts as an enemy. Throwers who blind
    // themselves are put on the team side and so lose score.
    const bool enemy = !thrower_team || *thrower_team != p.team;
    blinded.push_back({id, intensity, enemy && id != thrower});
  }
  u32 enemies = 0, team = 0;
  for (const Blind& b : blinded) {
    const f32 duration = 5.0f * b.intensity;
    // Replaces a flash state already stored for the player, even a stronger one, and credits the
    // new thrower.
    m_.combat.flash_states[b.player] = FlashState{thrower, b.intensity, duration};
    if (proto::NetworkPlayer* p = gs.get_player_mut(b.player))
      p->tinnitus_level = std::min(0.9f * b.intensity + 0.35f + p->tinnitus_level, 1.3f);
    s.broadcast_reliable(proto::ServerMessage::PlayerFlashed{b.player, thrower, b.intensity, duration});
    // Weaker flashes still blind but do not count towards the statistics.
    if (b.intensity >= 0.6f) (b.enemy ? enemies : team) += 1;
  }
  if (proto::NetworkPlayer* t = gs.get_player_mut(thrower)) {
    t->enemies_flashed += enemies;
    t->team_flashes += team;
    // Two enemies and one teammate flashed give 2 - 0.5 = 1.5 points.
    t->score += static_cast<f32>(enemies) - 0.5f * static_cast<f32>(team);
  }
}

// Lists live grenades and grenades lying on the ground in one form, so fire and blasts treat both
// alike. Entries without a body pose are left out, as they have no position to test.
std::vector<UtilityCandidate> OrdnanceManager::utility_candidates() const {
  std::vector<UtilityCandidate> out;
  for (const ServerGrenade& g : grenades)
    if (auto pose = m_.services.body_pose(g.body))
      out.push_back({{UtilityRef::Kind::Grenade, g.id}, pose->position, g.grenade_type});
  for (const ServerDroppedWeapon& w : m_.ground.dropped_weapons)
    if (game::is_grenade(w.weapon.type()))
      if (auto pose = m_.services.body_pose(w.body))
        out.push_back({{UtilityRef::Kind::Dropped, w.id}, pose->position, w.weapon.type()});
  return out;
}

// Picks grenades of any kind where an HE would deal more than 10 damage. Distance alone decides
// here, with no line of sight check.
std::vector<UtilityRef> OrdnanceManager::he_chain_targets(glm::vec3 position) const {
  std::vector<UtilityRef> out;
  for (const UtilityCandidate& c : utility_candidates())
    if (he_damage_at(glm::distance(c.position, position)) > 10.0f) out.push_back(c.ref);
  return out;
}

// Works through a list instead of recursing, so a long chain does not deepen the call stack.
// Entries are taken from the back, and the player credited with the first blast stays credited for
// what it sets off.
void OrdnanceManager::detonate_utilities(std::vector<std::pair<PlayerId, UtilityRef>> list) {
  ServerServices& s = m_.services;
  std::set<UtilityRef> handled;
  while (!list.empty()) {
    const auto [credited, ref] = list.back();
    list.pop_back();
    // The same grenade can be listed several times, by overlapping fires or blasts. The handled
    // set lets it go off once and guarantees that the chain ends.
    if (!handled.insert(ref).second) continue;
    glm::vec3 position;
    WeaponType kind;
    if (ref.kind == UtilityRef::Kind::Grenade) {
      auto it = std::find_if(grenades.begin(), grenades.end(), [&](const ServerGrenade& g) { return g.id == ref.id; });
      // An earlier detonation in this loop may have removed the grenade, so a missing entry is
      // simply passed over.
      if (it == grenades.end()) continue;
      const auto pose = s.body_pose(it->body);
      position = pose ? pose->position : glm::vec3(0.0f);
      kind = it->grenade_type;
      s.remove_body(it->body);
      grenades.erase(it);
    } else {
      const auto& list_ref = m_.ground.dropped_weapons;
      auto it = std::find_if(list_ref.begin(), list_ref.end(), [&](const ServerDroppedWeapon& w) { return w.id == ref.id; });
      if (it == list_ref.end()) continue;
      const auto pose = s.body_pose(it->body);
      position = pose ? pose->position : glm::vec3(0.0f);
      std::optional<ServerDroppedWeapon> w = m_.ground.take(ref.id);
      kind = w->weapon.type();
    }
    resolve_and_broadcast_grenade_detonation(credited, kind, ref.id, position);
    if (kind == WeaponType::HE) {
      // detonate_he pushes dropped weapons but not grenades in flight, so its callers do that
      // themselves. The fuse path does the same.
      apply_blast_to_grenades(position, kHeRadius, 12.0f);
      for (const UtilityRef& next : he_chain_targets(position))
        if (!handled.contains(next)) list.emplace_back(credited, next);
    }
  }
}

namespace {

// A loose body inside a blast is thrown away from its centre, a little upward, harder the
// closer and the lighter it is.
template <class Body>
void push_away_from_blast(ServerServices& s, Body body, f32 weight_kg, glm::vec3 centre, f32 radius, f32 strength) {
  const auto pose = s.body_pose(body);
  if (!pose) return;
  const glm::vec3 o = pose->position - centre;
  const f32 d = glm::length(o);
  if (d >= radius) return;
  // At the very centre the offset is zero, so the floor avoids a division by zero and the raised y
  // part sends the body straight up.
  const f32 t = std::max(d, 0.05f);
  const glm::vec3 dir = glm::normalize(glm::vec3(o.x / t, std::max(o.y / t, 0.4f), o.z / t));
  // Halfway out with strength 12, a 0.4 kg body gets 0.5 * 12 / 0.4 = 15. The 0.1 kg floor keeps
  // very light or weightless bodies from getting a huge or infinite push.
  const f32 magnitude = (1.0f - d / radius) * strength / std::max(weight_kg, 0.1f);
  s.push_body(body, dir * magnitude);
}

}  // namespace

void OrdnanceManager::apply_blast_to_grenades(glm::vec3 centre, f32 radius, f32 strength) {
  for (const ServerGrenade& g : grenades) {
    push_away_from_blast(m_.services, g.body, game::weapon_def(g.grenade_type).weight_kg, centre, radius, strength);
  }
}

void OrdnanceManager::apply_blast_to_dropped_weapons(glm::vec3 centre, f32 radius, f32 strength) {
  for (const ServerDroppedWeapon& w : m_.ground.dropped_weapons) {
    push_away_from_blast(m_.services, w.body, w.weapon.def().weight_kg, centre, radius, strength);
  }
}

void OrdnanceManager::shatter_glass_in_blast_radius(glm::vec3 centre, u32 tick, f32 radius, f32 strength) {
  ServerServices& s = m_.services;
  for (game::GlassPane& pane : s.glass().panes) {
    if (!pane.alive) continue;
    const glm::vec3 o = centre - pane.origin;
    // Measured to the pane's origin, not its nearest point, and compared squared to avoid a square
    // root.
    if (glm::dot(o, o) > radius * radius) continue;
    // Projects the blast onto the pane's two axes and clamps to its half extents, giving the
    // nearest point on the glass. With a half width of 1.0, an offset of 2.5 lands on the edge at
    // 1.0. This needs unit length axes, and the pair is also sent to clients as the break point.
    const f32 a = std::clamp(glm::dot(o, pane.basis_x), -pane.half_extents.x, pane.half_extents.x);
    const f32 b = std::clamp(glm::dot(o, pane.basis_y), -pane.half_extents.y, pane.half_extents.y);
    const glm::vec3 nearest = pane.origin + a * pane.basis_x + b * pane.basis_y;
    const glm::vec3 away = nearest - centre;
    // A blast right on the glass has no direction away from it, and normalizing a zero vector
    // would give invalid numbers, so the pane's normal is used.
    const glm::vec3 impulse =
        glm::dot(away, away) < 1e-6f ? pane.normal * strength : glm::normalize(away) * strength;
    const u32 seed = static_cast<u32>(pane.id) + tick * 2654435761u;
    pane.alive = false;
    s.remove_pane_collider(pane.id);
    s.broadcast_reliable(proto::ServerMessage::GlassBreak{pane.id, glm::vec2(a, b), impulse, seed});
  }
}

// Ages one zone by a tick and returns whether it keeps burning. Grenades touched by the fire are
// only collected in ignited, because detonating them here could add zones while the caller is
// still going through them.
bool OrdnanceManager::tick_fire_zones(ServerFireZone& zone, std::vector<std::pair<PlayerId, UtilityRef>>& ignited) {
  ServerServices& s = m_.services;
  zone.age += game::kTickSeconds;
  zone.tick_timer += game::kTickSeconds;
  const auto near_tile = [&](glm::vec3 pos) -> std::optional<glm::vec3> {
    for (const glm::vec3& tile : zone.tiles) {
      const f32 dx = pos.x - tile.x, dz = pos.z - tile.z;
      // A tile reaches 1.5 units sideways, 2.25 being the square, and less than 1.5 up or down.
      // The first tile that matches is returned, not the closest.
      if (dx * dx + dz * dz < 2.25f && std::fabs(pos.y - tile.y) < 1.5f) return tile;
    }
    return std::nullopt;
  };
  while (zone.age <= kFireZoneSecs && zone.tick_timer >= kFireTickSecs) {
    // Subtracting instead of resetting keeps the leftover time, so the burn rate holds even when
    // kFireTickSecs is not a multiple of the tick length.
    zone.tick_timer -= kFireTickSecs;
    struct Burn {
      PlayerId player;
      glm::vec3 direction;
    };
    std::vector<Burn> burns;
    for (const auto& [id, p] : s.game_state().players) {
      if (!p.is_alive) continue;
      // A player standing in several overlapping tiles burns once per burn step for this zone.
      // Separate zones still add up.
      if (auto tile = near_tile(p.position)) {
        const f32 dx = p.position.x - tile->x, dz = p.position.z - tile->z;
        const f32 h = std::max(std::hypot(dx, dz), 0.001f);
        burns.push_back({id, glm::vec3(dx / h, 0.4f, dz / h)});
      }
    }
    for (const Burn& b : burns)
      m_.combat.apply_player_damage_and_check_kill(zone.thrower, b.player, proto::Hitbox::Chest,
                                                   KillType{KillType::Grenade{game::weapon_index(WeaponType::Molotov)}},
                                                   b.direction, kFireDamage, 0.0f, false);
    for (const UtilityCandidate& c : utility_candidates())
      if (near_tile(c.position)) ignited.emplace_back(zone.thrower, c.ref);
  }
  return zone.age <= kFireZoneSecs;
}

void OrdnanceManager::advance_cooks() {
  for (auto& [id, cooks] : active_cooks)
    for (ActiveCook& c : cooks) c.elapsed += game::kTickSeconds;
}

void OrdnanceManager::tick() {
  std::vector<std::pair<PlayerId, UtilityRef>> ignited;
  // The list is moved out because damage dealt in the loop may lead to new zones, and growing the
  // vector being walked would leave z dangling.
  std::vector<ServerFireZone> zones = std::move(fire_zones);
  fire_zones.clear();
  std::vector<ServerFireZone> kept;
  for (ServerFireZone& z : zones)
    if (tick_fire_zones(z, ignited)) kept.push_back(std::move(z));
  // Zones made while burning (a molotov set off by the fire) join after the old ones.
  for (ServerFireZone& z : fire_zones) kept.push_back(std::move(z));
  fire_zones = std::move(kept);
  // Runs after the surviving zones are stored back, so a molotov set off here adds its zone to the
  // final list.
  if (!ignited.empty()) detonate_utilities(std::move(ignited));
}

// Erasing shifts later grenades down, and an HE chain can remove more of them, so indexes a caller
// holds from before this call are no longer reliable.
void OrdnanceManager::detonate_grenade_at_fuse(usize index) {
  if (index >= grenades.size()) return;
  ServerServices& s = m_.services;
  // A copy, since the entry is erased before its values are used for the detonation.
  const ServerGrenade g = grenades[index];
  const auto pose = s.body_pose(g.body);
  const glm::vec3 position = pose ? pose->position : glm::vec3(0.0f);
  s.remove_body(g.body);
  grenades.erase(grenades.begin() + static_cast<std::ptrdiff_t>(index));
  resolve_and_broadcast_grenade_detonation(g.thrower, g.grenade_type, g.id, position);
  if (g.grenade_type == WeaponType::HE) {
    apply_blast_to_grenades(position, kHeRadius, 12.0f);
    std::vector<std::pair<PlayerId, UtilityRef>> chain;
    for (const UtilityRef& r : he_chain_targets(position)) chain.emplace_back(g.thrower, r);
    detonate_utilities(std::move(chain));
  }
}

// The kind comes from the client, so it is checked for being a grenade, then for being carried,
// then for the player being alive, before a cook is recorded.
void OrdnanceManager::start_cook(PlayerId player, u8 kind_index) {
  const auto kind = game::weapon_type_from_index(kind_index);
  if (!kind || !game::is_grenade(*kind)) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::ordnance",
                     "Player {} sent invalid StartCookGrenade type {}", player.to_string(), kind_index);
    return;
  }
  ServerPlayerRef sp = m_.services.server_player(player);
  if (!sp) return;
  const u32 owned = sp.inventory->count_of_type(*kind);
  if (owned == 0) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::ordnance",
                     "Player {} started cook for {} without owning one; dropping", player.to_string(),
                     game::weapon_type_name(*kind));
    return;
  }
  if (!sp.state->is_alive) return;
  std::vector<ActiveCook>& cooks = active_cooks[player];
  const auto cooking = static_cast<u32>(
      std::count_if(cooks.begin(), cooks.end(), [&](const ActiveCook& c) { return c.grenade_type == *kind; }));
  // Several of one kind may cook at once, never more than are carried.
  if (cooking < owned) {
    cooks.push_back({0.0f, *kind});
    VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ordnance", "Player {} started cooking {}",
                     player.to_string(), game::weapon_type_name(*kind));
  } else {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::ordnance",
                     "Player {} started cook #{} of {} but owns {}; dropping", player.to_string(),
                     cooking + 1, game::weapon_type_name(*kind), owned);
  }
  if (cooks.empty()) active_cooks.erase(player);
}

void OrdnanceManager::drop_live_cook_grenade_if_any(PlayerId player) {
  auto it = active_cooks.find(player);
  if (it == active_cooks.end()) return;
  // The cooks leave the map before anything else happens, so a second call for the same player
  // finds nothing and cannot drop them twice. They are also gone if no position is found below.
  const std::vector<ActiveCook> cooks = std::move(it->second);
  active_cooks.erase(it);
  glm::vec3 position;
  if (ServerPlayerRef sp = m_.services.server_player(player)) {
    position = sp.state->position.vec();
  } else if (const proto::NetworkPlayer* p = m_.services.game_state().get_player(player)) {
    position = p->position;
  } else {
    VLOG_WARN("server::match::ordnance", "drop_live_cook_grenade_if_any: no state for player {}", player.to_string());
    return;
  }
  for (const ActiveCook& c : cooks) finalize_cook_grenade_drop(player, c.grenade_type, position, c.elapsed);
}

void OrdnanceManager::finalize_cook_grenade_drop(PlayerId player, WeaponType kind, glm::vec3 position, f32 elapsed) {
  ServerServices& s = m_.services;
  // At the limit of grenades in flight the dropped cook is lost with its thrower.
  if (!room_for_grenade()) return;
  // An HE cooked for 2 seconds lands with 1.5 left. A flashbang cooked as long has outlived its
  // 1.5 second fuse, so it gets zero and the last field of the entry below is true.
  const f32 fuse = std::max(grenade_fuse_secs(kind) - elapsed, 0.0f);
  const u32 id = allocate_grenade_id();
  s.broadcast_reliable(proto::ServerMessage::CookGrenadeDropped{player, game::weapon_index(kind), id, position, fuse});
  VLOG_INFO("server::match::ordnance", "Player {} dropped cooking {} (id {}) on death ({:.2f}s fuse remaining)", player.to_string(),
                        game::weapon_type_name(kind), id, fuse);
  grenades.push_back({s.spawn_grenade_body(kind, position, glm::vec3(0.0f)), id, player, kind, fuse, {}, {},
                      elapsed >= grenade_fuse_secs(kind)});
}

void OrdnanceManager::clear_round() {
  // Bodies are removed while the list still holds their handles. Clearing it first would leave
  // them behind in the world.
  for (const ServerGrenade& g : grenades) m_.services.remove_body(g.body);
  grenades.clear();
  fire_zones.clear();
  active_cooks.clear();
}

}  // namespace varlen::server::match
