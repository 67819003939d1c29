/*
 * Manages weapons lying in the world and their moves between ground, main hand, offhand and
 * utility list. An entry in dropped_weapons joins a weapon to a physics body and an id, and entry
 * and body must be removed together. Entries come from spawn_dropped_weapon and leave by pickup,
 * by falling out of the world, by making room for newer ones or at the round's end. Drop, pickup
 * and death handlers change the inventory first or along the way, and broadcast it at the end.
 */
#include "server/match/ground_weapons.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "game/protocol/list_limits.hpp"
#include "game/weapon/defs.hpp"
#include "log_text.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
using game::Weapon;
using game::WeaponSlot;
using game::WeaponType;

// Builds a rotation whose local y axis points along the horizontal flight direction and whose
// local z axis points up. The first column is d cross up, which keeps the basis right-handed, as
// quat_cast needs. For v = (0, 5, 3), d is (0, 0, 1) and the first column is (-1, 0, 0).
glm::quat dropped_weapon_rotation(glm::vec3 v) {
  const f32 h = std::hypot(v.x, v.z);
  // A nearly vertical throw has no usable heading, and dividing by h would blow up, so +x is used.
  const glm::vec3 d = h <= 0.001f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(v.x / h, 0.0f, v.z / h);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  return glm::normalize(glm::quat_cast(glm::mat3(glm::cross(d, up), d, up)));
}

// Adds three parts: a turn about the vertical capped at 2, a roll along the flight and a tumble
// about the horizontal axis across it. For v = (3, 0, 4) the speed is 5, and the parts (0, 2, 0),
// (0.9, 0, 1.2) and (-2.2, 0, 1.65) add up to (-1.3, 2, 2.85). A weapon that barely moves gets no
// spin.
glm::vec3 dropped_weapon_spin(glm::vec3 v) {
  const f32 speed = glm::length(v);
  if (speed <= 0.1f) return glm::vec3(0.0f);
  const f32 h = std::hypot(v.x, v.z);
  const glm::vec3 across = h <= 0.001f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(-v.z / h, 0.0f, v.x / h);
  return glm::vec3(0.0f, std::min(0.4f * speed, 2.0f), 0.0f) + 0.3f * v + 0.55f * speed * across;
}

namespace {

const char* ground_kind_text(const std::optional<Weapon>& w) {
  return w ? game::weapon_type_name(w->type()).data() : "none";
}

// A client takes an inventory of so many utilities and no more: a grenade past them stays on
// the ground.
bool utilities_full(const game::WeaponInventory& inventory, usize claimed) {
  // claimed stands for grenades promised in the current pass but not yet in the list; without it,
  // several lying together could push a player past the limit.
  return inventory.utility.size() + claimed >= proto::list_limits::kMaxUtilityItems;
}

}  // namespace

// Returns the id of the new entry, or 0 when a knife or bomb is refused and nothing changes in the
// world. The caller must already have taken the weapon out of the inventory, or it would exist
// twice.
u32 GroundWeapons::spawn_dropped_weapon(Weapon weapon, glm::vec3 position, glm::vec3 velocity, PlayerId dropper) {
  ServerServices& s = m_.services;
  const WeaponType kind = weapon.type();
  if (kind == WeaponType::Knife || kind == WeaponType::Bomb) {
    VLOG_ERROR("server::match::ground_weapons", "only firearms and grenades become ground pickups, got {}", game::weapon_type_name(kind));
    return 0;
  }
  if (dropped_weapons.size() >= proto::list_limits::kMaxDroppedWeapons) {
    // Clients take so many and no more: the one lying longest leaves the world, as one lost
    // below it does.
    const ServerDroppedWeapon oldest = dropped_weapons.front();
    // New entries go to the back and erasing keeps the order, so the front is the oldest. It was
    // copied first because its body, id and type are still needed after this.
    dropped_weapons.erase(dropped_weapons.begin());
    s.remove_body(oldest.body);
    s.broadcast_reliable(
        proto::ServerMessage::WeaponPickedUp{oldest.id, game::kNoPlayer, game::weapon_index(oldest.weapon.type())});
  }
  const u32 id = next_id++;
  BodyId body;
  // Grenades get a body of their own kind, without the computed rotation and spin.
  if (game::is_grenade(kind)) {
    body = s.spawn_grenade_body(kind, position, velocity);
  } else {
    body = s.spawn_dropped_weapon_body(
        {kind, position, dropped_weapon_rotation(velocity), velocity, dropped_weapon_spin(velocity)});
  }
  dropped_weapons.push_back({weapon, body, id, 0.0f, velocity, 0.0f, dropper, 0});
  s.broadcast_reliable(proto::ServerMessage::WeaponDropped{id, game::weapon_index(kind), position, velocity, dropper});
  return id;
}

// Advances the ground weapons by one tick; the times used here are in seconds.
void GroundWeapons::update_dropped_weapons() {
  ServerServices& s = m_.services;
  std::vector<std::pair<u32, WeaponType>> lost;
  std::erase_if(dropped_weapons, [&](ServerDroppedWeapon& w) {
    w.age += game::kTickSeconds;
    w.impact_cooldown = std::max(w.impact_cooldown - game::kTickSeconds, 0.0f);
    const std::optional<BodyPose> pose = s.body_pose(w.body);
    const glm::vec3 v = pose ? pose->velocity : w.last_velocity;
    // An impact is a fast fall that suddenly stops: from -4 to -0.3 counts, from -2 to 0 does not.
    // The cooldown keeps the small bounces of one landing from counting again. If the body has no
    // pose, v equals the last velocity, and no impact can be found.
    if (w.impact_cooldown <= 0.0f && w.last_velocity.y < -2.5f && v.y > -1.0f) {
      w.impact_count = static_cast<u8>(w.impact_count + 1);
      w.impact_cooldown = 0.15f;
    }
    w.last_velocity = v;
    // Anything this far down has fallen out of the world and would never be reached again.
    if (pose && pose->position.y < -100.0f) {
      s.remove_body(w.body);
      lost.emplace_back(w.id, w.weapon.type());
      return true;
    }
    return false;
  });
  // Announced after the list is settled, not from inside erase_if. kNoPlayer marks a weapon that
  // vanished without a taker.
  for (auto [id, kind] : lost)
    s.broadcast_reliable(proto::ServerMessage::WeaponPickedUp{id, game::kNoPlayer, game::weapon_index(kind)});
}

// Works in two passes: the first picks a winner per weapon, and the second hands the weapons over.
// They cannot be merged, because take erases from the list that the first pass walks.
void GroundWeapons::auto_pickup_walkover() {
  ServerServices& s = m_.services;
  if (m_.record().phase == RoundState::BuyPhase) return;
  struct Pickup {
    PlayerId player;
    u32 id;
  };
  std::vector<Pickup> pickups;
  // Slots promised in this pass. A player with no primary who stands on two rifles gets the first,
  // and the second is skipped because the inventory itself still looks empty.
  std::vector<std::pair<PlayerId, WeaponSlot>> claimed;
  std::map<PlayerId, usize> grenades_claimed;
  for (const ServerDroppedWeapon& w : dropped_weapons) {
    const WeaponType kind = w.weapon.type();
    if (!game::is_firearm(kind) && !game::is_grenade(kind)) continue;  // never spawned on the ground
    const std::optional<BodyPose> pose = s.body_pose(w.body);
    if (!pose) continue;
    const glm::vec3 v = pose->velocity;
    // A weapon must have nearly come to rest; the limit applies to the axes separately, not to the
    // overall speed.
    if (std::fabs(v.x) > kWalkoverMaxSpeed || std::fabs(v.y) > kWalkoverMaxSpeed || std::fabs(v.z) > kWalkoverMaxSpeed)
      continue;
    const std::optional<WeaponSlot> slot =
        game::is_grenade(kind) ? std::nullopt
                               : std::optional(game::is_pistol_class(kind) ? WeaponSlot::Pistol : WeaponSlot::Primary);
    std::optional<PlayerId> winner;
    f32 best = 0.0f;
    for (const auto& [id, player] : s.game_state().players) {
      ServerPlayerRef sp = s.server_player(id);
      if (!sp || !sp.state->is_alive || sp.state->team == Team::Spectator) continue;
      // Without this delay a player would collect their own drop again at once.
      if (id == w.dropper && w.age < kSelfPickupGrace) continue;
      if (slot) {
        const std::optional<Weapon>& held = *slot == WeaponSlot::Pistol ? sp.inventory->pistol : sp.inventory->primary;
        if (held || std::ranges::find(claimed, std::pair{id, *slot}) != claimed.end()) continue;
      } else if (utilities_full(*sp.inventory, grenades_claimed[id])) {
        continue;
      }
      const glm::vec3 feet = sp.state->position.vec();
      // Height is measured from the feet and the reach only horizontally, so weapons on another
      // floor stay out of range.
      const f32 dy = pose->position.y - feet.y;
      const f32 h = std::hypot(pose->position.x - feet.x, pose->position.z - feet.z);
      if (dy < kWalkoverBelow || dy > kWalkoverAbove || h > kWalkoverReach) continue;
      // The nearest player wins; at equal distance the one visited first keeps it.
      if (!winner || h < best) {
        winner = id;
        best = h;
      }
    }
    if (!winner) continue;
    pickups.push_back({*winner, w.id});
    if (slot)
      claimed.emplace_back(*winner, *slot);
    else
      ++grenades_claimed[*winner];
  }
  for (const Pickup& p : pickups) {
    std::optional<ServerDroppedWeapon> w = take(p.id);
    ServerPlayerRef sp = s.server_player(p.player);
    if (!w || !sp) continue;
    const WeaponType kind = w->weapon.type();
    game::WeaponInventory& inv = *sp.inventory;
    // Pushing or overwriting needs no further check, since the first pass accepted only players
    // with room.
    if (game::is_grenade(kind))
      inv.utility.push_back(w->weapon);
    else if (game::is_pistol_class(kind))
      inv.pistol = w->weapon;
    else
      inv.primary = w->weapon;
    VLOG_PLAYER_INFO(m_.services, p.player.value, "server::dropped_weapons",
                     "Auto-pickup: player {} grabbed {} (id {})", p.player.to_string(),
                     game::weapon_type_name(kind), p.id);
    s.broadcast_reliable(proto::ServerMessage::WeaponPickedUp{p.id, p.player, game::weapon_index(kind)});
    s.broadcast_inventory_update(p.player);
  }
}

// Snapshot for the network. A weapon whose body has no pose is still listed, with position and
// rotation left as constructed.
std::vector<proto::NetworkDroppedWeapon> GroundWeapons::collect_dropped_weapons() const {
  std::vector<proto::NetworkDroppedWeapon> out;
  for (const ServerDroppedWeapon& w : dropped_weapons) {
    const std::optional<BodyPose> pose = m_.services.body_pose(w.body);
    proto::NetworkDroppedWeapon n;
    n.id = w.id;
    n.weapon_type = game::weapon_index(w.weapon.type());
    if (pose) {
      n.position = pose->position;
      n.rotation = pose->rotation;
    }
    // The network fields hold 16 bits, so larger counts are sent as 65535 instead of wrapping to a
    // small number.
    n.ammo = static_cast<u16>(std::min<u32>(w.weapon.ammo, 0xFFFF));
    n.reserve = static_cast<u16>(std::min<u32>(w.weapon.reserve, 0xFFFF));
    n.impact_count = w.impact_count;
    out.push_back(n);
  }
  return out;
}

// Removes the entry and its body and returns a copy, or nothing for an unknown id. It sends no
// message, so callers announce the pickup themselves. Iterators and references into
// dropped_weapons are invalid afterwards.
std::optional<ServerDroppedWeapon> GroundWeapons::take(u32 id) {
  auto it = std::find_if(dropped_weapons.begin(), dropped_weapons.end(),
                         [&](const ServerDroppedWeapon& w) { return w.id == id; });
  if (it == dropped_weapons.end()) return std::nullopt;
  ServerDroppedWeapon w = *it;
  dropped_weapons.erase(it);
  m_.services.remove_body(w.body);
  return w;
}

// next_id is left alone, so ids from the last round are not handed out again.
void GroundWeapons::clear_round() {
  for (const ServerDroppedWeapon& w : dropped_weapons) m_.services.remove_body(w.body);
  dropped_weapons.clear();
}

// Tosses the weapon gently straight up from just above the feet, so it lands beside the player.
// They count as its dropper, so the walkover delay applies to them.
void GroundWeapons::throw_out_at(PlayerId player, Weapon weapon) {
  ServerPlayerRef sp = m_.services.server_player(player);
  if (!sp) return;
  spawn_dropped_weapon(weapon, sp.state->position.vec() + glm::vec3(0.0f, 0.6f, 0.0f), glm::vec3(0.0f, 1.2f, 0.0f), player);
}

// Finds a place for a weapon that left the offhand. A returned weapon did not fit, and the caller
// must drop it or it is lost. Knives vanish on purpose, since the offhand knife is a fresh copy
// that never came out of a slot.
std::optional<Weapon> GroundWeapons::stow_displaced_offhand(game::WeaponInventory& inv, Weapon weapon) {
  const WeaponType t = weapon.type();
  if (t == WeaponType::Knife) return std::nullopt;
  if (game::is_grenade(t)) {
    inv.utility.push_back(weapon);
    return std::nullopt;
  }
  if (t == WeaponType::Bomb) {
    VLOG_ERROR("server::match::ground_weapons", "offhand held non-holdable weapon {}", game::weapon_type_name(t));
    return std::nullopt;
  }
  std::optional<Weapon>& slot = game::is_pistol_class(t) ? inv.pistol : inv.primary;
  if (slot) return weapon;
  slot = weapon;
  return std::nullopt;
}

void GroundWeapons::handle_drop_weapon(PlayerId player, u8 hand) {
  ServerServices& s = m_.services;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp) {
    VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                     "DropWeapon no-op: player {} has no server state", player.to_string());
    return;
  }
  if (!sp.state->is_alive) {
    VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                     "DropWeapon no-op: player {} is dead", player.to_string());
    return;
  }
  game::WeaponInventory& inv = *sp.inventory;
  std::optional<Weapon> thrown;
  // Only 1 means the offhand; any other value drops from the main hand.
  bool from_main = hand != 1;
  if (from_main) {
    const WeaponSlot slot = inv.current_slot;
    if (slot == WeaponSlot::Knife || slot == WeaponSlot::Bomb) {
      VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                       "DropWeapon no-op: player {} holds non-droppable slot {}", player.to_string(),
                       game::weapon_slot_name(slot));
      return;
    }
    if (slot == WeaponSlot::Primary) {
      thrown = std::exchange(inv.primary, std::nullopt);
    } else if (slot == WeaponSlot::Pistol) {
      thrown = std::exchange(inv.pistol, std::nullopt);
    } else if (const auto kind = game::utility_type_of_slot(slot)) {
      auto g = std::find_if(inv.utility.begin(), inv.utility.end(), [&](const Weapon& w) { return w.type() == *kind; });
      if (g != inv.utility.end()) {
        thrown = *g;
        inv.utility.erase(g);
      }
    }
    if (!thrown) {
      VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                       "DropWeapon no-op: player {} has nothing in slot {}", player.to_string(),
                       game::weapon_slot_name(slot));
      return;
    }
    // The slot just emptied may still be selected, so the selection is repaired before the offhand
    // gets its chance to move up.
    inv.revalidate_selection();
    inv.promote_offhand_after_main_drop();
  } else {
    if (!inv.offhand) {
      VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                       "DropWeapon no-op: player {} has no offhand to drop", player.to_string());
      return;
    }
    Weapon w = *inv.offhand;
    inv.offhand.reset();
    inv.offhand_held = false;
    if (w.type() == WeaponType::Knife) {
      // gone
    } else if (game::is_grenade(w.type())) {
      // An offhand grenade is put away, not thrown. thrown stays empty, but the inventory has
      // changed and is still broadcast at the end.
      inv.utility.push_back(w);
    } else {
      thrown = w;
    }
  }
  VLOG_PLAYER_INFO(m_.services, player.value, "server::match::ground_weapons",
                   "DropWeapon: player {} hand {} dropping {}", player.to_string(), hand,
                   ground_kind_text(thrown));
  if (thrown) {
    const game::PlayerState& st = *sp.state;
    const f32 eye = st.position.y + game::eye_height(st.crouch_progress);
    const f32 sy = std::sin(st.yaw), cy = std::cos(st.yaw);
    // A grenade from the main hand is set down low and slow, well below eye level. Its offset
    // follows the full view direction, so the steeper the player looks, the closer to the feet it
    // lands.
    if (game::is_grenade(thrown->type()) && from_main) {
      const glm::vec3 f = game::forward_vector(st.yaw, st.pitch);
      spawn_dropped_weapon(*thrown, glm::vec3(st.position.x + 0.5f * f.x, eye - 1.1f, st.position.z + 0.5f * f.z),
                           glm::vec3(0.6f * f.x, 0.0f, 0.6f * f.z), player);
    } else {
      // Guns fly forward from near the eye and inherit half of the player's velocity. With yaw 0
      // and a run of 4 along z, the z speed is 3 + 0.5 * 4 = 5.
      spawn_dropped_weapon(*thrown, glm::vec3(st.position.x + 0.4f * sy, eye - 0.15f, st.position.z + 0.4f * cy),
                           glm::vec3(3.0f * sy + 0.5f * st.velocity.x, 1.0f + 0.5f * st.velocity.y,
                                     3.0f * cy + 0.5f * st.velocity.z),
                           player);
    }
  }
  s.broadcast_inventory_update(player);
}

// Mode 0 or 2 puts a gun in its main slot, and 1 puts it in the left hand. Grenades ignore the
// mode and go to the utility list.
void GroundWeapons::handle_pickup_weapon(PlayerId player, u32 id, u8 mode) {
  ServerServices& s = m_.services;
  if (m_.record().phase == RoundState::BuyPhase) return;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp || !sp.state->is_alive) return;
  auto it = std::find_if(dropped_weapons.begin(), dropped_weapons.end(),
                         [&](const ServerDroppedWeapon& w) { return w.id == id; });
  if (it == dropped_weapons.end()) return;
  const std::optional<BodyPose> pose = s.body_pose(it->body);
  if (!pose || glm::distance(pose->position, sp.state->position.vec()) > kPickupReach) return;
  // Has to be tested before take, which would already remove the grenade from the world.
  if (game::is_grenade(it->weapon.type()) && utilities_full(*sp.inventory, 0)) return;
  // The entry was found above, so take cannot come back empty. It erases that entry, so it must
  // not be used from here on.
  Weapon weapon = take(id)->weapon;
  game::WeaponInventory& inv = *sp.inventory;
  const WeaponType kind = weapon.type();
  if (game::is_grenade(kind)) {
    inv.utility.push_back(weapon);
  } else if (mode == 0 || mode == 2) {
    std::optional<Weapon>& slot = game::is_pistol_class(kind) ? inv.pistol : inv.primary;
    // The old weapon is thrown out before the slot is overwritten, or it would disappear.
    if (slot) throw_out_at(player, *slot);
    slot = weapon;
    const WeaponSlot wanted = game::is_pistol_class(kind) ? WeaponSlot::Pistol : WeaponSlot::Primary;
    inv.switch_to_slot(wanted);
    // The weapon starts with its full switch time, as if it were being drawn.
    slot->switch_cooldown = slot->def().switch_time;
  } else if (mode == 1) {
    // Unlike stow_displaced_offhand, a displaced gun is thrown out here even if its main slot is
    // free.
    if (std::optional<Weapon> displaced = inv.acquire_left_hand(weapon)) {
      if (game::is_grenade(displaced->type()))
        inv.utility.push_back(*displaced);
      else if (displaced->type() == WeaponType::Bomb)
        VLOG_ERROR("server::match::ground_weapons", "offhand held non-holdable weapon {}", game::weapon_type_name(displaced->type()));
      else if (displaced->type() != WeaponType::Knife)
        throw_out_at(player, *displaced);
    }
  } else {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::ground_weapons",
                     "Player {} sent PickupWeapon with unknown mode {}; dropping", player.to_string(), mode);
    // The weapon has already left the ground, so it goes back under a new id. The message below
    // still retires the old id.
    throw_out_at(player, weapon);
  }
  s.broadcast_reliable(proto::ServerMessage::WeaponPickedUp{id, player, game::weapon_index(kind)});
  s.broadcast_inventory_update(player);
}

// Acts as a toggle: asking for the kind already in the offhand puts it away, and another kind is
// moved there from its place in the inventory.
void GroundWeapons::handle_load_offhand(PlayerId player, u8 kind_index) {
  ServerServices& s = m_.services;
  const auto kind = game::weapon_type_from_index(kind_index);
  if (!kind || *kind == WeaponType::Bomb) return;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp || !sp.state->is_alive) return;
  game::WeaponInventory& inv = *sp.inventory;
  if (inv.offhand && inv.offhand->type() == *kind) {
    const Weapon w = *inv.offhand;
    inv.offhand.reset();
    inv.offhand_held = false;
    if (std::optional<Weapon> left = stow_displaced_offhand(inv, w)) throw_out_at(player, *left);
    s.broadcast_inventory_update(player);
    return;
  }
  std::optional<Weapon> taken;
  if (*kind == WeaponType::Knife) {
    // The knife is not kept as an item: a new one is made, unless the main hand is already holding
    // it.
    if (inv.current_slot != WeaponSlot::Knife) taken = Weapon::full(WeaponType::Knife);
  } else if (game::is_pistol_class(*kind)) {
    if (inv.pistol && inv.pistol->type() == *kind) taken = std::exchange(inv.pistol, std::nullopt);
  } else if (game::is_firearm(*kind)) {
    if (inv.primary && inv.primary->type() == *kind) taken = std::exchange(inv.primary, std::nullopt);
  } else {
    auto g = std::find_if(inv.utility.begin(), inv.utility.end(), [&](const Weapon& w) { return w.type() == *kind; });
    if (g != inv.utility.end()) {
      taken = *g;
      inv.utility.erase(g);
    }
  }
  // The player does not have that kind. Nothing has been changed, so there is nothing to
  // broadcast.
  if (!taken) return;
  inv.revalidate_selection();
  // The new weapon has already left its slot, so the previous one may fit there. With an SMG in
  // the offhand and a rifle as primary, loading the rifle swaps the two and nothing falls to the
  // ground.
  std::optional<Weapon> previous = std::exchange(inv.offhand, taken);
  if (previous)
    if (std::optional<Weapon> left = stow_displaced_offhand(inv, *previous)) throw_out_at(player, *left);
  s.broadcast_inventory_update(player);
}

// Frees one hand before a reload by choosing which hand to keep: 0 for the main hand, 1 for the
// offhand. It matters only while an offhand weapon is held up.
void GroundWeapons::resolve_dual_before_reload(PlayerId player, u8 keep_hand) {
  ServerServices& s = m_.services;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp || !sp.state->is_alive || !sp.inventory->offhand || !sp.inventory->offhand_held) {
    VLOG_PLAYER_INFO(
        m_.services, player.value, "server::match::ground_weapons",
        "StartReload toss no-op for player {}: alive={} current_slot={} offhand_held={} offhand={}",
        player.to_string(), sp && sp.state->is_alive,
        sp ? game::weapon_slot_name(sp.inventory->current_slot) : "none", sp && sp.inventory->offhand_held,
        sp ? ground_kind_text(sp.inventory->offhand) : "none");
    return;
  }
  game::WeaponInventory& inv = *sp.inventory;
  const bool main_firearm = game::is_firearm(inv.current_weapon().type());
  // The client's choice counts only when both hands hold firearms. If just one does, that hand is
  // kept.
  u8 hand = 1;
  if (!game::is_firearm(inv.offhand->type()))
    hand = 0;
  else if (main_firearm)
    hand = keep_hand;
  if (hand == 0) {
    handle_drop_weapon(player, 1);
  } else if (hand == 1) {
    if (main_firearm) {
      // Dropping the main weapon also promotes the offhand, so this case needs no further step.
      handle_drop_weapon(player, 0);
    } else {
      // The main hand holds a knife or similar, which stays in the inventory while the offhand gun
      // moves over.
      inv.promote_offhand_after_main_drop();
      s.broadcast_inventory_update(player);
    }
  } else {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::ground_weapons",
                     "Player {} sent StartReload with unknown keep_hand {}; ignoring toss",
                     player.to_string(), keep_hand);
  }
}

// Leaves at most two guns behind: a firearm from the offhand and one main weapon.
void GroundWeapons::drop_guns_on_death(PlayerId player) {
  ServerServices& s = m_.services;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp) {
    VLOG_WARN("server::match::ground_weapons", 
        "drop_guns_on_death: player {} has no attached server state — caller should use drop_guns_on_death_detached",
        player.to_string());
    return;
  }
  game::WeaponInventory& inv = *sp.inventory;
  std::optional<Weapon> off;
  if (inv.offhand) {
    // Only a firearm is dropped from the offhand; anything else there is discarded.
    if (game::is_firearm(inv.offhand->type())) off = inv.offhand;
    inv.offhand.reset();
    inv.offhand_held = false;
  }
  std::optional<Weapon> main;
  // The primary goes first. A pistol drops only if there was no primary, and otherwise stays in
  // the inventory.
  if (inv.primary)
    main = std::exchange(inv.primary, std::nullopt);
  else if (inv.pistol)
    main = std::exchange(inv.pistol, std::nullopt);
  const WeaponSlot slot = inv.current_slot;
  // Computed after the removals above, so it names the pistol only if the player still has it.
  const WeaponSlot fallback = inv.pistol ? WeaponSlot::Pistol : WeaponSlot::Knife;
  if (slot == WeaponSlot::Primary && !inv.primary) inv.current_slot = fallback;
  if (slot == WeaponSlot::Pistol && !inv.pistol) inv.current_slot = WeaponSlot::Knife;
  // A utility slot stays selected only while a grenade of that type is left.
  if (const auto kind = game::utility_type_of_slot(slot); kind && inv.count_of_type(*kind) == 0)
    inv.current_slot = fallback;
  if (!main && !off) return;
  // The player's right-hand side, level with the ground: at yaw 0 they face +z and this is (-1, 0,
  // 0). The main gun flies that way and the offhand gun the opposite way, so the two do not start
  // inside each other.
  const glm::vec3 right(-std::cos(sp.state->yaw), 0.0f, std::sin(sp.state->yaw));
  const glm::vec3 base = sp.state->position.vec() + glm::vec3(0.0f, 0.7f, 0.0f);
  if (main) spawn_dropped_weapon(*main, base + 0.25f * right, right + glm::vec3(0.0f, 1.0f, 0.0f), player);
  if (off) spawn_dropped_weapon(*off, base - 0.25f * right, -right + glm::vec3(0.0f, 1.0f, 0.0f), player);
  s.broadcast_inventory_update(player);
}

}  // namespace varlen::server::match
