/*
 * Checks the content of decoded server messages before the game uses them. admit_server_message
 * opens the reliable envelope, passes the content to check_server_message, reports what was wrong
 * and returns what is left. The check visits the message with a fresh MessageChecks, whose
 * overloads pick the rules for each kind and lean on one ValueChecks for the single values. A bad
 * value outside a list drops the message, a bad list entry is normally removed alone, an overlong
 * text is cut, and some values are repaired in place. Only the first problem met is recorded by
 * name.
 */
#include "client/net/message_check.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

#include <glm/geometric.hpp>

#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/reliable.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace {

using namespace message_bounds;
using SM = proto::ServerMessage;

// The same target the network client logs under, so the warnings of both can be filtered together.
constexpr std::string_view kCheckLogTarget = "client::network_client";

// The checks of single values. Each answers whether the value is sound and keeps the first bad
// field and value it met; a range test written as `lo <= v && v <= hi` also refuses NaN.
class ValueChecks {
 public:
  // Empty means that nothing bad has been met yet, so a check must not be given an empty name. It
  // views the name it was given, which therefore has to outlive this object; the callers pass
  // literals.
  std::string_view field;
  f32 value = 0.0f;

  bool position(const glm::vec3& p, std::string_view name) { return components(p, kMaxCoordinate, name); }
  bool position(const glm::vec2& p, std::string_view name) { return components(p, kMaxCoordinate, name); }
  bool velocity(const glm::vec3& v, std::string_view name) {
    // The length is tested as well as the components: a velocity with kMaxSpeed on two axes passes
    // each axis but is about 1.41 times too fast.
    return components(v, kMaxSpeed, name) && within(glm::length(v), 0.0f, kMaxSpeed, name);
  }
  // An impulse or an amount of damage.
  bool amount(f32 v, std::string_view name) { return within(v, 0.0f, kMaxSpeed, name); }
  bool level(f32 v, std::string_view name) { return within(v, 0.0f, kMaxLevel, name); }
  bool angle(f32 v, std::string_view name) { return std::fabs(v) <= kMaxAngle || fail(name, v); }
  bool finite(f32 v, std::string_view name) { return std::isfinite(v) || fail(name, v); }
  // A countdown the server sends on after it ran out is below 0: it counts as 0.
  bool seconds(f32& v, std::string_view name) {
    // The finite test is needed beside the comparison: NaN is not greater than anything, and minus
    // infinity would otherwise be turned into 0 below.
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
  // Changes its argument: a quaternion whose length is within the bounds is scaled to unit length,
  // so that later code need not do it. The division comes after the range test on the length.
  bool rotation(glm::quat& q, std::string_view name) {
    if (!components(q, kMaxUnitLength, name)) return false;
    const f32 length = glm::length(q);
    if (!within(length, kMinUnitLength, kMaxUnitLength, name)) return false;
    q = q / length;
    return true;
  }
  // Unlike rotation(), this only tests: an accepted direction keeps the length it arrived with.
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
    // Indexing through length() lets one template serve vec2, vec3 and quat.
    for (typename V::length_type i = 0; i < v.length(); ++i)
      if (!(std::fabs(v[i]) <= bound)) return fail(name, v[i]);
    return true;
  }
  bool within(f32 v, f32 low, f32 high, std::string_view name) {
    return (low <= v && v <= high) || fail(name, v);
  }
  // Always returns false, so that a check can end in `|| fail(...)`. Later failures still refuse
  // their value but leave the first field and value in place.
  bool fail(std::string_view name, f32 v) {
    if (field.empty()) {
      field = name;
      value = v;
    }
    return false;
  }

 public:
  // Filled when the first problem is one of size, and left at 0 when it is a bad value; the
  // warning chooses its wording by `limit`. For a list both numbers count entries; for a text
  // `length` is in bytes and `limit` in characters.
  usize length = 0;
  usize limit = 0;
  u32 cut_texts = 0;

  // A list the game could not hold drops its message.
  template <class T>
  bool count(const std::vector<T>& list, usize most, std::string_view name) {
    if (list.size() <= most) return true;
    // Has to run before fail(), which fills `field` and would make this test false.
    if (field.empty()) length = list.size(), limit = most;
    return fail(name, 0.0f);
  }
  // A text above its limit is cut, and the message kept.
  void text(std::string& s, usize most, std::string_view name) {
    // Both sizes are in bytes although `most` counts characters. With a limit of 3, "añb!" is 5
    // bytes long and keeps 4, since ñ takes two; 5 and 3 are what gets recorded.
    const usize kept = cut_text(s, most).size();
    if (kept == s.size()) return;
    if (field.empty()) {
      field = name;
      length = s.size();
      limit = most;
    }
    s.resize(kept);
    ++cut_texts;
  }
};

// The checks of each message kind: false drops the whole message; bad list entries are removed
// and counted.
class MessageChecks {
 public:
  ValueChecks values;
  // Summed over all the lists of one message.
  u32 dropped_entries = 0;
  // Players whose state was taken out of a GameState, so that the caller can tell them from
  // players who are really absent.
  std::vector<game::PlayerId> held_players;

  bool operator()(SM::ConnectAccepted& m) {
    return values.position(m.spawn_position, "spawn_position") && values.angle(m.yaw, "yaw");
  }
  bool operator()(proto::BaselineSnapshot& m) {
    if (!match_state(m.match_state) || !bomb_state(m.bomb_state)) return false;
    // All sizes are tested before a list is walked, so an oversized message is refused without
    // work on its entries.
    if (!values.count(m.players, kMaxPlayers, "players") ||
        !values.count(m.grenades, kMaxGrenades, "grenades") ||
        !values.count(m.peer_money, kMaxPlayers, "peer_money") ||
        !values.count(m.glass_panes, kMaxGlassPanes, "glass_panes") ||
        !values.count(m.fire_zones, kMaxFireZones, "fire_zones") ||
        !values.count(m.dropped_weapons, kMaxDroppedWeapons, "dropped_weapons") ||
        !values.count(m.peer_client_ids, kMaxPlayers, "peer_client_ids") ||
        !values.count(m.cvars, kMaxCvars, "cvars") || !inventory(m.inventory))
      return false;
    // Counted here and not inside keep_sound, so one oversized tile list drops the whole snapshot
    // and not just its zone.
    for (const proto::FireZoneBaseline& z : m.fire_zones)
      if (!values.count(z.tiles, kMaxFireTiles, "fire_zones.tiles")) return false;
    for (auto& [id, client_id] : m.peer_client_ids) values.text(client_id, kMaxTextChars, "peer_client_ids");
    for (auto& [name, value] : m.cvars) values.text(name, kMaxTextChars, "cvars.name");
    keep_sound(m.players, [&](proto::NetworkPlayer& p) { return player(p); });
    keep_sound(m.grenades, [&](proto::NetworkGrenade& g) { return grenade(g); });
    keep_sound(m.fire_zones, [&](proto::FireZoneBaseline& z) {
      // One bad tile removes the whole zone, since a zone is kept or dropped as a unit.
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
    if (!values.count(m.players, kMaxPlayers, "players") ||
        !values.count(m.pos_frames, kMaxPosFrames, "pos_frames") ||
        !values.count(m.grenades, kMaxGrenades, "grenades") ||
        !values.count(m.glass_panes, kMaxGlassPanes, "glass_panes") ||
        !values.count(m.dropped_weapons, kMaxDroppedWeapons, "dropped_weapons"))
      return false;
    // As with the fire tiles, an oversized inner list refuses the whole message before any entry
    // is removed.
    for (const proto::PosFrame& frame : m.pos_frames)
      if (!values.count(frame.players, kMaxPlayers, "pos_frames.players")) return false;
    // A bad entry is that player's state left out of this snapshot, not the player leaving.
    keep_sound(m.players, [&](proto::NetworkPlayer& p) {
      if (player(p)) return true;
      held_players.push_back(p.id);
      return false;
    });
    // A refused entry leaves only its own frame and is not added to held_players. A frame that
    // loses all its entries stays in the list, empty.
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
    if (!values.count(m.entries, kMaxPlayers, "entries")) return false;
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
    if (!values.count(m.assisters, kMaxPlayers, "assisters")) return false;
    if (!values.direction(m.impulse_direction, "impulse_direction") || !values.amount(m.impulse, "impulse"))
      return false;
    // A bad share costs that assister the credit, but the death itself still gets through; only a
    // bad impulse or direction, or too long a list, drops it.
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
    if (!values.count(m.spawns, kMaxPlayers, "spawns")) return false;
    // A refused spawn takes out that player's entry alone, so the round still starts for the
    // others.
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
    // Any other channel gives a null pointer here and passes with nothing to test.
    const auto* spatial = std::get_if<game::VoiceChannel::Spatial>(&m.channel.value);
    return !spatial || values.position(spatial->position, "channel.position");
  }
  bool operator()(SM::WeaponCareerUpdate& m) { return values.count(m.weapons, kMaxWeaponCareers, "weapons"); }
  // A text can be cut but never refused, so this overload and the others that handle nothing but
  // texts always return true.
  bool operator()(SM::MapInfo& m) {
    values.text(m.map_name, kMaxTextChars, "map_name");
    return true;
  }
  bool operator()(SM::ConnectRejected& m) {
    values.text(m.reason, kMaxTextChars, "reason");
    return true;
  }
  bool operator()(SM::Pong& m) {
    values.text(m.map_name, kMaxTextChars, "map_name");
    return true;
  }
  bool operator()(SM::PlayerJoined& m) {
    values.text(m.name, kMaxNameChars, "name");
    values.text(m.client_id, kMaxTextChars, "client_id");
    return true;
  }
  // The server cuts chat to the same length; a server that does not costs the rest of the line.
  bool operator()(SM::Chat& m) {
    values.text(m.name, kMaxNameChars, "name");
    values.text(m.text, kMaxChatChars, "text");
    return true;
  }
  bool operator()(SM::MatchEnd& m) {
    // Only the name is cut; a match end without a void reason passes untouched.
    if (m.void_reason) values.text(m.void_reason->first, kMaxNameChars, "void_reason.name");
    return true;
  }
  bool operator()(SM::MatchStats& m) {
    if (!values.count(m.lines, kMaxPlayers, "lines")) return false;
    for (proto::MatchStatLine& line : m.lines) values.text(line.name, kMaxNameChars, "lines.name");
    return true;
  }
  bool operator()(SM::BanAnnounce& m) {
    values.text(m.name, kMaxNameChars, "name");
    return true;
  }
  bool operator()(SM::MapVoteStart& m) {
    // The count comes first, so names are cut only in a list of accepted size.
    if (!values.count(m.maps, kMaxMapVoteMaps, "maps")) return false;
    for (std::string& map : m.maps) values.text(map, kMaxTextChars, "maps");
    return true;
  }
  bool operator()(SM::MapVoteTally& m) { return values.count(m.tallies, kMaxMapVoteMaps, "tallies"); }
  bool operator()(SM::MapVoteResult& m) {
    values.text(m.map_name, kMaxTextChars, "map_name");
    return true;
  }
  bool operator()(SM::InventoryUpdate& m) {
    return inventory(m.inventory) &&
           values.count(m.refundable_slots, kMaxRefundableSlots, "refundable_slots");
  }
  // Everything else carries no float the game feeds to its simulation, scene or sound.
  template <class M>
  bool operator()(M&) {
    // Overload resolution prefers the plain overloads to this template, so it takes just the kinds
    // without one. A new kind that carries floats passes unchecked until it gets an overload of
    // its own.
    return true;
  }

 private:
  // Removes the entries `sound` refuses, keeping the order of the rest. `sound` may repair the
  // entry it is given.
  template <class T, class Sound>
  void keep_sound(std::vector<T>& list, Sound&& sound) {
    // `kept` is the next free slot and never runs ahead of `i`. For [a, bad, c], a stays at 0, c
    // moves from 2 to 1, one entry is counted as dropped and the list shrinks to 2.
    usize kept = 0;
    for (usize i = 0; i < list.size(); ++i) {
      if (!sound(list[i])) continue;
      // The test avoids moving an entry onto itself while nothing has been removed yet.
      if (kept != i) list[kept] = std::move(list[i]);
      ++kept;
    }
    // Must come before the resize, which loses the old size.
    dropped_entries += static_cast<u32>(list.size() - kept);
    list.resize(kept);
  }

  bool inventory(const game::WeaponInventory& w) {
    return values.count(w.utility, kMaxUtilityItems, "inventory.utility");
  }
  bool player(proto::NetworkPlayer& p) {
    // Done first and apart from the chain below, so an overlong name is cut and counted even if
    // the player is then refused. The chain stops at its first failure and may leave an entry half
    // repaired, which does no harm because its callers remove refused entries.
    values.text(p.name, kMaxNameChars, "players.name");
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
  // An expired phase timer is set to 0 in the message itself, which is why the state is taken by
  // non-const reference.
  bool match_state(proto::MatchState& m) { return values.seconds(m.phase_timer, "match_state.phase_timer"); }
  bool bomb_state(proto::BombState& b) {
    // The position and timers are tested whatever state the bomb is in, so a bad number in any of
    // them drops the message that carries it.
    return values.position(b.position, "bomb_state.position") &&
           values.seconds(b.timer, "bomb_state.timer") &&
           values.level(b.plant_progress, "bomb_state.plant_progress") &&
           values.level(b.defuse_progress, "bomb_state.defuse_progress");
  }
};

}  // namespace

// Returns a view into `text`, valid only as long as the caller's buffer. It has the same size as
// the input exactly when nothing was cut, which text() and shown_text() rely on.
std::string_view cut_text(std::string_view text, usize max_chars) {
  usize at = 0;
  for (usize chars = 0; at < text.size() && chars < max_chars; ++chars) {
    const usize n = torvu::utf8::sequence_length(text, at);
    // A sequence length of 0 counts as one character of one byte, so the loop always moves on and
    // malformed text is limited too.
    at += n == 0 ? 1 : n;
  }
  return text.substr(0, at);
}

std::string shown_text(std::string_view text, usize max_chars) {
  const std::string_view kept = cut_text(text, max_chars);
  // The cut comes before the escaping, so the limit applies to the characters received; the
  // escaped result may be longer than max_chars.
  std::string shown = game::log::escape(kept);
  if (kept.size() < text.size()) shown += "…";
  return shown;
}

CheckedMessage check_server_message(proto::ServerMessage message) {
  // An envelope's content is what the game would see: it is checked, and the envelope kept.
  if (auto* envelope = std::get_if<SM::Reliable>(&message.value)) {
    // The recursion also unwraps nested envelopes. If the content is refused, the envelope goes
    // with it; otherwise it is rebuilt with its sequence number around the checked content.
    // Messages from admit_server_message arrive here already opened and skip this branch.
    CheckedMessage inner = check_server_message(std::move(*envelope->message));
    if (inner.message)
      inner.message = proto::ServerMessage(SM::Reliable{envelope->seq, std::move(*inner.message)});
    return inner;
  }
  MessageChecks checks;
  // `checks` is passed as an lvalue, so the findings gather in this object and can be read below.
  // The visit also repairs `message` in place, so it must finish before the move.
  const bool keep = std::visit(checks, message.value);
  CheckedMessage result;
  if (keep) result.message = std::move(message);
  result.dropped_entries = checks.dropped_entries;
  result.field = checks.values.field;
  result.value = checks.values.value;
  result.length = checks.values.length;
  result.limit = checks.values.limit;
  result.cut_texts = checks.values.cut_texts;
  result.held_players = std::move(checks.held_players);
  return result;
}

void MessageCheckWarnings::report(usize kind, std::string_view kind_name, const CheckedMessage& result,
                                  NetClock::time_point now) {
  if (result.sound()) return;
  // The gate is keyed by message kind, so a stream of bad messages of one kind does not use up the
  // warnings of another.
  auto held = gate_.pass(kind, now);
  if (!held) return;
  // The four cases are: dropped for a size, dropped for a value, kept with texts cut, and kept
  // with entries removed. A kept message with both cut texts and removed entries is logged only
  // for its entries.
  if (!result.message && result.limit != 0)
    VLOG_WARN(kCheckLogTarget, "Dropped {} from the server: {} holds {} (at most {}){}", kind_name,
              result.field, result.length, result.limit, held_back_note(*held));
  else if (!result.message)
    VLOG_WARN(kCheckLogTarget, "Dropped {} from the server: {} is {}{}", kind_name, result.field,
              result.value, held_back_note(*held));
  else if (result.dropped_entries == 0)
    VLOG_WARN(kCheckLogTarget,
              "Cut {} texts of {} from the server: {} held {} bytes (at most {} characters){}",
              result.cut_texts, kind_name, result.field, result.length, result.limit, held_back_note(*held));
  else
    VLOG_WARN(kCheckLogTarget, "Dropped {} of the entries of {} from the server: {} is {}{}",
              result.dropped_entries, kind_name, result.field, result.value, held_back_note(*held));
}

std::optional<proto::ServerMessage> admit_server_message(proto::ServerMessage message,
                                                         proto::ReliableReceiver& seen_event_ids,
                                                         MessageCheckWarnings& warnings,
                                                         NetClock::time_point now,
                                                         std::vector<game::PlayerId>* held_players) {
  // Opening comes first, so the envelope's sequence number is handed to seen_event_ids even when
  // the check then drops the content. A repeat that is not accepted ends here, unchecked and
  // without a warning.
  auto opened = open_envelope(std::move(message), seen_event_ids);
  if (!opened) return std::nullopt;
  // The kind and name are read now because the message is moved away two lines below, and a
  // refused one does not come back.
  const usize kind = opened->value.index();
  const std::string_view kind_name = opened->name();
  CheckedMessage checked = check_server_message(std::move(*opened));
  warnings.report(kind, kind_name, checked, now);
  // Replaces the caller's list, so a message that holds nobody back empties it. It stays untouched
  // when the envelope was not accepted.
  if (held_players) *held_players = std::move(checked.held_players);
  return std::move(checked.message);
}

}  // namespace varlen::client
