#include "client/net/message_check.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

#include <glm/geometric.hpp>

#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/reliable.hpp"

namespace varlen::client {

namespace {

using namespace message_bounds;
using SM = proto::ServerMessage;

constexpr std::string_view kCheckLogTarget = "client::network_client";

// The checks of single values. Each answers whether the value is sound and keeps the first bad
// field and value it met; a range test written as `lo <= v && v <= hi` also refuses NaN.
class ValueChecks {
 public:
  std::string_view field;
  f32 value = 0.0f;

  bool position(const glm::vec3& p, std::string_view name) { return components(p, kMaxCoordinate, name); }
  bool position(const glm::vec2& p, std::string_view name) { return components(p, kMaxCoordinate, name); }
  bool velocity(const glm::vec3& v, std::string_view name) {
    return components(v, kMaxSpeed, name) && within(glm::length(v), 0.0f, kMaxSpeed, name);
  }
  // An impulse or an amount of damage.
  bool amount(f32 v, std::string_view name) { return within(v, 0.0f, kMaxSpeed, name); }
  bool level(f32 v, std::string_view name) { return within(v, 0.0f, kMaxLevel, name); }
  bool angle(f32 v, std::string_view name) { return std::fabs(v) <= kMaxAngle || fail(name, v); }
  bool finite(f32 v, std::string_view name) { return std::isfinite(v) || fail(name, v); }
  // A countdown the server sends on after it ran out is below 0: it counts as 0.
  bool seconds(f32& v, std::string_view name) {
    if (!std::isfinite(v) || v > kMaxSeconds) return fail(name, v);
    if (v < 0.0f) v = 0.0f;
    return true;
  }
  // A lethal hit leaves the health below 0: it counts as 0.
  bool health(f32& v, std::string_view name) {
    if (!std::isfinite(v) || v > kMaxLevel) return fail(name, v);
    if (v < 0.0f) v = 0.0f;
    return true;
  }
  bool rotation(glm::quat& q, std::string_view name) {
    if (!components(q, kMaxUnitLength, name)) return false;
    const f32 length = glm::length(q);
    if (!within(length, kMinUnitLength, kMaxUnitLength, name)) return false;
    q = q / length;
    return true;
  }
  bool unit_direction(const glm::vec3& d, std::string_view name) {
    return components(d, kMaxUnitLength, name) &&
           within(glm::length(d), kMinUnitLength, kMaxUnitLength, name);
  }
  // A push direction, which may be zero.
  bool direction(const glm::vec3& d, std::string_view name) {
    return components(d, kMaxDirectionLength, name) &&
           within(glm::length(d), 0.0f, kMaxDirectionLength, name);
  }

 private:
  // Every component within ±bound (so finite), before a length is taken of them.
  template <class V>
  bool components(const V& v, f32 bound, std::string_view name) {
    for (typename V::length_type i = 0; i < v.length(); ++i)
      if (!(std::fabs(v[i]) <= bound)) return fail(name, v[i]);
    return true;
  }
  bool within(f32 v, f32 low, f32 high, std::string_view name) {
    return (low <= v && v <= high) || fail(name, v);
  }
  bool fail(std::string_view name, f32 v) {
    if (field.empty()) {
      field = name;
      value = v;
    }
    return false;
  }
};

// The checks of each message kind: false drops the whole message; bad list entries are removed
// and counted.
class MessageChecks {
 public:
  ValueChecks values;
  u32 dropped_entries = 0;

  bool operator()(SM::ConnectAccepted& m) {
    return values.position(m.spawn_position, "spawn_position") && values.angle(m.yaw, "yaw");
  }
  bool operator()(proto::BaselineSnapshot& m) {
    if (!match_state(m.match_state) || !bomb_state(m.bomb_state)) return false;
    keep_sound(m.players, [&](proto::NetworkPlayer& p) { return player(p); });
    keep_sound(m.grenades, [&](proto::NetworkGrenade& g) { return grenade(g); });
    keep_sound(m.fire_zones, [&](proto::FireZoneBaseline& z) {
      for (const glm::vec3& tile : z.tiles)
        if (!values.position(tile, "fire_zones.tiles")) return false;
      return values.seconds(z.age, "fire_zones.age");
    });
    keep_sound(m.dropped_weapons, [&](proto::NetworkDroppedWeapon& w) { return dropped_weapon(w); });
    keep_sound(m.cvars,
               [&](std::pair<std::string, f32>& cvar) { return values.finite(cvar.second, "cvars.value"); });
    return true;
  }
  // The tunable's own bounds clamp the value when it is applied.
  bool operator()(SM::CvarUpdate& m) { return values.finite(m.value, "value"); }
  bool operator()(SM::GameState& m) {
    keep_sound(m.players, [&](proto::NetworkPlayer& p) { return player(p); });
    for (proto::PosFrame& frame : m.pos_frames)
      keep_sound(frame.players, [&](proto::PosFrameEntry& e) {
        return values.position(e.position, "pos_frames.position") &&
               values.rotation(e.rotation, "pos_frames.rotation") &&
               values.velocity(e.velocity, "pos_frames.velocity");
      });
    keep_sound(m.grenades, [&](proto::NetworkGrenade& g) { return grenade(g); });
    keep_sound(m.dropped_weapons, [&](proto::NetworkDroppedWeapon& w) { return dropped_weapon(w); });
    return true;
  }
  bool operator()(SM::SpectatorEconomy& m) {
    keep_sound(m.entries, [&](proto::SpectatorEconomyEntry& e) {
      return values.level(e.weight_kg, "entries.weight_kg") &&
             values.level(e.speed_mult, "entries.speed_mult");
    });
    return true;
  }
  bool operator()(SM::PlayerDamaged& m) {
    return values.amount(m.damage, "damage") && values.health(m.health, "health");
  }
  bool operator()(SM::PlayerDied& m) {
    if (!values.direction(m.impulse_direction, "impulse_direction") || !values.amount(m.impulse, "impulse"))
      return false;
    keep_sound(m.assisters,
               [&](std::pair<game::PlayerId, f32>& a) { return values.level(a.second, "assisters.share"); });
    return true;
  }
  bool operator()(SM::PlayerRespawned& m) {
    return values.position(m.position, "position") && values.angle(m.yaw, "yaw");
  }
  bool operator()(SM::ShotFired& m) {
    return values.position(m.origin, "origin") && values.unit_direction(m.direction, "direction") &&
           values.angle(m.spread, "spread");
  }
  bool operator()(SM::WeaponDropped& m) {
    return values.position(m.position, "position") && values.velocity(m.velocity, "velocity");
  }
  bool operator()(SM::PlayerSound& m) { return values.position(m.position, "position"); }
  bool operator()(SM::MatchStateUpdate& m) { return match_state(m.match_state); }
  bool operator()(SM::RoundStart& m) {
    keep_sound(m.spawns, [&](std::tuple<game::PlayerId, glm::vec3, f32>& s) {
      return values.position(std::get<1>(s), "spawns.position") && values.angle(std::get<2>(s), "spawns.yaw");
    });
    return true;
  }
  bool operator()(SM::GrenadeThrown& m) {
    return values.position(m.position, "position") && values.velocity(m.velocity, "velocity") &&
           values.seconds(m.fuse, "fuse");
  }
  bool operator()(SM::CookGrenadeDropped& m) {
    return values.position(m.position, "position") && values.seconds(m.fuse, "fuse");
  }
  bool operator()(SM::GrenadeDetonated& m) { return values.position(m.position, "position"); }
  bool operator()(SM::PlayerFlashed& m) {
    return values.level(m.intensity, "intensity") && values.seconds(m.duration, "duration");
  }
  bool operator()(SM::BombStateUpdate& m) { return bomb_state(m.bomb_state); }
  bool operator()(SM::BombPlanted& m) { return values.position(m.position, "position"); }
  bool operator()(SM::BombExploded& m) { return values.position(m.position, "position"); }
  bool operator()(SM::BombThrown& m) {
    return values.position(m.position, "position") && values.velocity(m.velocity, "velocity");
  }
  bool operator()(SM::BombPickedUp& m) { return values.position(m.position, "position"); }
  bool operator()(SM::GlassBreak& m) {
    return values.position(m.impact_local_xy, "impact_local_xy") &&
           values.velocity(m.impact_velocity, "impact_velocity");
  }
  bool operator()(SM::VoiceFrame& m) {
    const auto* spatial = std::get_if<game::VoiceChannel::Spatial>(&m.channel.value);
    return !spatial || values.position(spatial->position, "channel.position");
  }
  // Everything else carries no float the game feeds to its simulation, scene or sound.
  template <class M>
  bool operator()(M&) {
    return true;
  }

 private:
  // Removes the entries `sound` refuses, keeping the order of the rest. `sound` may repair the
  // entry it is given.
  template <class T, class Sound>
  void keep_sound(std::vector<T>& list, Sound&& sound) {
    usize kept = 0;
    for (usize i = 0; i < list.size(); ++i) {
      if (!sound(list[i])) continue;
      if (kept != i) list[kept] = std::move(list[i]);
      ++kept;
    }
    dropped_entries += static_cast<u32>(list.size() - kept);
    list.resize(kept);
  }

  bool player(proto::NetworkPlayer& p) {
    return values.position(p.position, "players.position") &&
           values.rotation(p.rotation, "players.rotation") &&
           values.velocity(p.velocity, "players.velocity") && values.health(p.health, "players.health") &&
           values.level(p.flash_peak, "players.flash_peak") &&
           values.seconds(p.flash_duration_remaining, "players.flash_duration_remaining") &&
           values.level(p.tinnitus_level, "players.tinnitus_level");
  }
  bool grenade(proto::NetworkGrenade& g) {
    return values.position(g.position, "grenades.position") &&
           values.rotation(g.rotation, "grenades.rotation") &&
           values.velocity(g.velocity, "grenades.velocity");
  }
  bool dropped_weapon(proto::NetworkDroppedWeapon& w) {
    return values.position(w.position, "dropped_weapons.position") &&
           values.rotation(w.rotation, "dropped_weapons.rotation");
  }
  bool match_state(proto::MatchState& m) { return values.seconds(m.phase_timer, "match_state.phase_timer"); }
  bool bomb_state(proto::BombState& b) {
    return values.position(b.position, "bomb_state.position") &&
           values.seconds(b.timer, "bomb_state.timer") &&
           values.level(b.plant_progress, "bomb_state.plant_progress") &&
           values.level(b.defuse_progress, "bomb_state.defuse_progress");
  }
};

}  // namespace

CheckedMessage check_server_message(proto::ServerMessage message) {
  // An envelope's content is what the game would see: it is checked, and the envelope kept.
  if (auto* envelope = std::get_if<SM::Reliable>(&message.value)) {
    CheckedMessage inner = check_server_message(std::move(*envelope->message));
    if (inner.message)
      inner.message = proto::ServerMessage(SM::Reliable{envelope->seq, std::move(*inner.message)});
    return inner;
  }
  MessageChecks checks;
  const bool keep = std::visit(checks, message.value);
  CheckedMessage result;
  if (keep) result.message = std::move(message);
  result.dropped_entries = checks.dropped_entries;
  result.field = checks.values.field;
  result.value = checks.values.value;
  return result;
}

void MessageCheckWarnings::report(usize kind, std::string_view kind_name, const CheckedMessage& result,
                                  NetClock::time_point now) {
  if (result.sound()) return;
  auto held = gate_.pass(kind, now);
  if (!held) return;
  if (!result.message)
    VLOG_WARN(kCheckLogTarget, "Dropped {} from the server: {} is {}{}", kind_name, result.field,
              result.value, held_back_note(*held));
  else
    VLOG_WARN(kCheckLogTarget, "Dropped {} of the entries of {} from the server: {} is {}{}",
              result.dropped_entries, kind_name, result.field, result.value, held_back_note(*held));
}

std::optional<proto::ServerMessage> admit_server_message(proto::ServerMessage message,
                                                         proto::ReliableReceiver& seen_event_ids,
                                                         MessageCheckWarnings& warnings,
                                                         NetClock::time_point now) {
  auto opened = open_envelope(std::move(message), seen_event_ids);
  if (!opened) return std::nullopt;
  const usize kind = opened->value.index();
  const std::string_view kind_name = opened->name();
  CheckedMessage checked = check_server_message(std::move(*opened));
  warnings.report(kind, kind_name, checked, now);
  return std::move(checked.message);
}

}  // namespace varlen::client
