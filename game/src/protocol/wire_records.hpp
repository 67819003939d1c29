#pragma once

#include <cmath>

// The walkers of every type that travels on the wire: one per type, feeding the size pass, the
// encoder and the decoder alike.
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/protocol/records.hpp"
#include "game/time_units.hpp"
#include "game/voice.hpp"
#include "game/weapon/inventory.hpp"
#include "game/weapon/runtime.hpp"
#include "protocol/career_fields.hpp"
#include "protocol/wire.hpp"
#include "protocol/wire_quant.hpp"

namespace varlen::game {

// A weapon travels as its type's 32-bit index, its two counts and the chamber flag; its timers
// and reload flags are not sent and read back as zero.
VARLEN_WIRE_RECORD(Weapon) {
  if constexpr (Io::kPass == protocol::wire::Pass::Read) {
    u32 index = 0;
    io(index);
    if (!io.ok()) return;
    const auto type = weapon_type_from_index(index);
    if (!type)
      return io.fail(protocol::WireError::Kind::InvalidValue,
                     fmt::format("invalid value: integer `{}`, expected a weapon type index 0 to 11", index));
    s = Weapon::with_ammo(*type, 0, 0, false);
    io(s.ammo, s.reserve, s.chamber_loaded);
  } else {
    const u32 index = weapon_index(s.type());
    io(index, s.ammo, s.reserve, s.chamber_loaded);
  }
}

// The selection and the raised flag are not sent: a decoded inventory has the Pistol slot
// selected, no previous slot and the off hand lowered.
VARLEN_WIRE_RECORD(WeaponInventory) {
  io(s.knife, s.pistol, s.primary, protocol::wire::capped(s.utility, protocol::list_limits::kMaxUtilityItems),
     s.money, s.offhand);
  if constexpr (Io::kPass == protocol::wire::Pass::Read) {
    s.current_slot = WeaponSlot::Pistol;
    s.previous_slot.reset();
    s.offhand_held = false;
  }
}

// ---- Units and identifiers: exactly the wrapped value -------------------------------------------

VARLEN_WIRE_RECORD(PlayerId) { io(s.value); }
VARLEN_WIRE_RECORD(Tick) { io(s.value); }
VARLEN_WIRE_RECORD(VoiceChannel) { io(s.value); }
VARLEN_WIRE_RECORD(VoiceChannel::Team) {}
VARLEN_WIRE_RECORD(VoiceChannel::Spatial) { io(s.position); }

// A duration must be finite: a peer's NaN or infinity is refused here rather than held in a type
// whose every value is finite.
VARLEN_WIRE_RECORD(SecondsF64) {
  if constexpr (Io::kPass == protocol::wire::Pass::Read) {
    f64 seconds = 0.0;
    io(seconds);
    if (!io.ok()) return;
    if (!std::isfinite(seconds))
      return io.fail(protocol::WireError::Kind::InvalidValue,
                     fmt::format("invalid value: floating point `{}`, expected a finite duration", seconds));
    s = SecondsF64(seconds);
  } else {
    const f64 seconds = s.get();
    io(seconds);
  }
}

}  // namespace varlen::game

namespace varlen::game::protocol {

// ---- Enumerations with payloads ---------------------------------------------------------------------

VARLEN_WIRE_RECORD(KillType) { io(s.value); }
VARLEN_WIRE_RECORD(KillType::Unknown) {}
VARLEN_WIRE_RECORD(KillType::Weapon) { io(s.weapon_id, s.headshot); }
VARLEN_WIRE_RECORD(KillType::PlayerCollision) {}
VARLEN_WIRE_RECORD(KillType::Bomb) {}
VARLEN_WIRE_RECORD(KillType::Grenade) { io(s.grenade_type); }
VARLEN_WIRE_RECORD(KillType::FallDamage) {}
VARLEN_WIRE_RECORD(KillType::WallCollision) {}
VARLEN_WIRE_RECORD(KillType::KillZone) {}
VARLEN_WIRE_RECORD(KillType::TeamSwitch) {}
VARLEN_WIRE_RECORD(KillType::Disconnect) {}

// ---- Replicated records -------------------------------------------------------------------------------

// `money` and `died_this_round` are not sent.
VARLEN_WIRE_RECORD(NetworkPlayer) {
  io(s.id, s.name, s.team, wire::Pose{s.position, s.rotation, s.velocity, s.intent_x, s.intent_z}, s.health, s.is_alive, s.is_crouching, s.is_grounded, s.current_weapon, s.ammo, s.reserve,
     s.offhand_weapon, s.offhand_drawn, s.offhand_ammo, s.offhand_reserve, s.kills, s.deaths, s.assists,
     s.flash_assists, s.team_flashes, s.enemies_flashed, wire::Score{s.score}, s.acked_client_tick, s.ping_ms,
     s.ranks, s.last_killer_id, s.last_kill_type, s.reload_end_tick, s.throw_end_tick,
     s.knife_attack_end_tick, s.hit_react_end_tick, s.flash_peak, s.flash_duration_remaining,
     s.tinnitus_level);
}

VARLEN_WIRE_RECORD(PosFrameEntry) {
  io(s.id, wire::Pose{s.position, s.rotation, s.velocity, s.intent_x, s.intent_z});
}
VARLEN_WIRE_RECORD(PosFrame) { io(s.tick, wire::capped(s.players, list_limits::kMaxPlayers)); }
VARLEN_WIRE_RECORD(NetworkGrenade) {
  io(s.id, s.grenade_type, wire::Pos{s.position}, wire::Rot{s.rotation}, wire::Vel{s.velocity},
     s.bounce_count);
}
VARLEN_WIRE_RECORD(NetworkDroppedWeapon) {
  io(s.id, s.weapon_type, wire::Pos{s.position}, wire::Rot{s.rotation}, s.ammo, s.reserve, s.impact_count);
}
VARLEN_WIRE_RECORD(GlassPaneBaseline) { io(s.pane_id, s.alive); }
VARLEN_WIRE_RECORD(FireZoneBaseline) {
  io(s.owner_id, wire::capped(s.tiles, list_limits::kMaxFireTiles), s.age);
}
VARLEN_WIRE_RECORD(SpectatorEconomyEntry) {
  io(s.id, s.money, s.weight_kg, s.speed_mult, s.flash, s.smoke, s.molotov, s.he);
}
VARLEN_WIRE_RECORD(MatchState) {
  io(s.round_state, s.round_number, s.red_score, s.blue_score, s.phase_timer, s.ready_players,
     s.total_players, s.team_size, s.sides_swapped, s.round_attacker_team, s.is_overtime, s.ot_red_wins,
     s.ot_blue_wins, s.mode, s.short_consent_players, s.unranked_match, s.mr_rounds);
}
VARLEN_WIRE_RECORD(BombState) {
  io(s.planted, s.position, s.planted_by_team, s.timer, s.plant_progress, s.defuse_progress, s.planter_id,
     s.defuser_id);
}

}  // namespace varlen::game::protocol
