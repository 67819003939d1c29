/*
 * Applies the server's bomb messages to BombTracking and leaves sounds as pending cues in
 * NetSoundCues. State updates and the plant, defuse and explosion events share
 * last_bomb_state_tick: an event takes effect whatever its tick and can raise the kept one, so
 * that a state from before the event cannot undo it. Throw, pickup and carrier messages are
 * applied in the order they come, with no tick check. Between messages run_planted_timer counts
 * the planted bomb down locally.
 */
#include "client/net/game/bomb_messages.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/net/game/snapshot_messages.hpp"
#include "client/net/message_check.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/queues/net_sound_cues.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"

namespace varlen::client::bomb_messages {

namespace game_net_bomb_detail {

constexpr std::string_view kBombTarget = "client::game_net_bomb";
// The timer's start when a plant is announced, as that handler takes no remaining time from the
// message; the next accepted state update overwrites the countdown with the server's value.
constexpr f32 kPlantedBombSeconds = 35.0f;

std::array<f32, 3> point(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// text runs only on a present value, so the callers' formatters need no case for an empty one.
template <class T>
std::string optional_debug(const std::optional<T>& value, auto&& text) {
  return value ? fmt::format("Some({})", text(*value)) : std::string("None");
}

// A tick out of reach of the snapshots says nothing of the bomb's order; a kept one out of reach
// (taken before the first snapshot) no longer holds.
bool bomb_tick_usable(const RemoteInterpState& interp, const join::ServerWarningGate& warn, game::Tick tick) {
  if (snapshot_messages::server_tick_in_reach(interp, tick.value, warn.clock)) return true;
  VARLEN_SERVER_WARN(warn, ServerWarning::EventTick, kBombTarget,
                     "Ignored the bomb's tick {} from the server: out of reach of the last snapshot's {}",
                     tick.value, interp.latest_server_tick);
  return false;
}
// Strictly older: with 500 kept, 499 is older but 500 is not, so a state of the same tick as an
// event still applies. A kept tick out of reach makes nothing older, which lets a lower but usable
// tick replace it.
bool bomb_tick_older(const BombTracking& bomb, const RemoteInterpState& interp,
                     const join::ServerWarningGate& warn, game::Tick tick) {
  return tick < bomb.last_bomb_state_tick &&
         snapshot_messages::server_tick_in_reach(interp, bomb.last_bomb_state_tick.value, warn.clock);
}

// Leaves the kept tick alone when the new one is unusable or older. The event handlers are not
// told which happened and apply their event either way.
void raise_bomb_tick(BombTracking& bomb, const RemoteInterpState& interp, const join::ServerWarningGate& warn,
                     game::Tick tick) {
  if (!bomb_tick_usable(interp, warn, tick)) return;
  if (!bomb_tick_older(bomb, interp, warn, tick)) bomb.last_bomb_state_tick = tick;
}

}  // namespace game_net_bomb_detail

using namespace game_net_bomb_detail;

void handle_bomb_state_update(BombTracking& bomb, NetSoundCues& sound_cues,
                              const match_events::PlayerLookup& players, const RemoteInterpState& interp,
                              const join::ServerWarningGate& warn, game::Tick tick,
                              const game::protocol::BombState& next) {
  // Both checks come before the first write, so a refused update changes neither the state nor the
  // cues.
  if (!bomb_tick_usable(interp, warn, tick) || bomb_tick_older(bomb, interp, warn, tick)) return;
  bomb.last_bomb_state_tick = tick;
  // The start cues fire on the change from no planter or defuser to one. They compare with the
  // previous state and so must run before it is overwritten below; repeated updates with the same
  // planter stay silent.
  if (!bomb.bomb_state.planter_id && next.planter_id) {
    const std::optional<glm::vec3> planter = match_events::player_position(players, *next.planter_id);
    // The sound comes from the planting player where the lookup knows a position, otherwise from
    // the bomb's own.
    sound_cues.pending_bomb_plant_start_sound = point(planter.value_or(next.position));
  }
  if (!bomb.bomb_state.defuser_id && next.defuser_id)
    sound_cues.pending_bomb_defuse_start_sound = point(next.position);
  // Replaces the whole state, the locally counted timer included.
  bomb.bomb_state = next;
}

void handle_bomb_planted(BombTracking& bomb, NetSoundCues& sound_cues,
                         ScenarioHarness& harness, const RemoteInterpState& interp,
                         const join::ServerWarningGate& warn, const server_msg::BombPlanted& m) {
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "Bomb planted by player {} ({}) at ({:.1f}, {:.1f}, {:.1f})", m.planted_by.value,
            game::team_name(m.team), m.position.x, m.position.y, m.position.z);
  raise_bomb_tick(bomb, interp, warn, m.tick);
  bomb.bomb_state.planted = true;
  bomb.bomb_state.position = m.position;
  bomb.bomb_state.planted_by_team = m.team;
  // A planted bomb no longer lies dropped, so the pose left by a throw must go.
  bomb.dropped_bomb_pose.reset();
  bomb.bomb_state.timer = kPlantedBombSeconds;
  // The scenario record tells the two cases apart by the position: a plant carries one, a defusal
  // carries nullopt.
  if (harness.test_player) ScenarioLink(harness).record(BombEvent{m.position});
  sound_cues.pending_bomb_plant_sound = true;
}

void handle_bomb_defused(BombTracking& bomb, NetSoundCues& sound_cues,
                         ScenarioHarness& harness, const RemoteInterpState& interp,
                         const join::ServerWarningGate& warn, const server_msg::BombDefused& m) {
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "Bomb defused by player {}", m.defused_by.value);
  raise_bomb_tick(bomb, interp, warn, m.tick);
  // BombDefused is not read for a position, so the planted one is copied out before the reset
  // wipes it; the defuse sound needs it.
  const glm::vec3 where = bomb.bomb_state.position;
  bomb.bomb_state = game::protocol::BombState{};
  if (harness.test_player) ScenarioLink(harness).record(BombEvent{std::nullopt});
  sound_cues.pending_bomb_defuse_sound = point(where);
}

void handle_bomb_exploded(BombTracking& bomb, NetSoundCues& sound_cues, const RemoteInterpState& interp,
                          const join::ServerWarningGate& warn, const server_msg::BombExploded& m) {
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "Bomb exploded at ({:.1f}, {:.1f}, {:.1f})", m.position.x, m.position.y,
            m.position.z);
  raise_bomb_tick(bomb, interp, warn, m.tick);
  bomb.bomb_state = game::protocol::BombState{};
  // The explosion message brings its own position, so nothing has to be saved from the state
  // before the reset.
  sound_cues.pending_bomb_explode_sound = point(m.position);
}

// The connect-time form of handle_bomb_carrier_update: it stores the same two fields but has no
// weapon to weigh, so it gives no handoff answer.
void take_signon_carrier(BombTracking& bomb, const ConnectionState& connection, game::Team local_team,
                         const join::ServerWarningGate& warn, const server_msg::BombCarrierUpdate& m) {
  auto id_text = [](game::PlayerId id) { return id.debug(); };
  auto team_text = [](game::Team team) { return std::string(game::team_name(team)); };
  VLOG_SERVER_INFO(warn, 0, "client::game_net",
                   "BombCarrierUpdate during connect: carrier={} carrier_team={}, my_team={} my_id={}",
                   optional_debug(m.carrier_id, id_text), optional_debug(m.bomb_carrier_team, team_text),
                   team_text(local_team), optional_debug(connection.my_player_id, id_text));
  bomb.bomb_carrier = m.carrier_id;
  bomb.bomb_carrier_team = m.bomb_carrier_team;
}

// Returns true when the bomb has left the local player's hands while still selected; the caller
// must then hold back shooting until fire is released. The carrier fields are stored before any
// early return, so they are current whatever the answer.
bool handle_bomb_carrier_update(BombTracking& bomb, const ConnectionState& connection, game::Team local_team,
                                const game::WeaponInventory& w, const join::ServerWarningGate& warn,
                                const server_msg::BombCarrierUpdate& m) {
  auto id_text = [](game::PlayerId id) { return id.debug(); };
  auto team_text = [](game::Team team) { return std::string(game::team_name(team)); };
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "BombCarrierUpdate: carrier={} carrier_team={}, my_team={} my_id={}",
            optional_debug(m.carrier_id, id_text), optional_debug(m.bomb_carrier_team, team_text),
            team_text(local_team), optional_debug(connection.my_player_id, id_text));
  bomb.bomb_carrier = m.carrier_id;
  bomb.bomb_carrier_team = m.bomb_carrier_team;
  // An empty carrier differs from a known own id, so a bomb that nobody carries also counts as
  // gone from us. Without an own id there is nothing to compare, and the answer is false.
  if (!connection.my_player_id || m.carrier_id == connection.my_player_id) return false;
  const bool holds_bomb =
      std::ranges::any_of(w.utility, [](const game::Weapon& u) { return u.type() == game::WeaponType::Bomb; });
  // Both are needed: the bomb slot must be the selected one and the inventory must still list a
  // bomb.
  if (w.current_slot != game::WeaponSlot::Bomb || !holds_bomb) return false;
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "Bomb handoff away from us, fire release required before shooting");
  return true;
}

// Stops at zero: 0.01 left and a dt of 0.016 give 0, not -0.006. Reaching zero triggers nothing
// here; the state is ended by a defuse or explosion message or by a state update.
void run_planted_timer(BombTracking& bomb, game::f32 dt) {
  if (bomb.bomb_state.planted) bomb.bomb_state.timer = std::max(bomb.bomb_state.timer - dt, 0.0f);
}

void handle_bomb_thrown(BombTracking& bomb, const join::ServerWarningGate& warn, const server_msg::BombThrown& m) {
  VLOG_SERVER_INFO(warn, 0, 
      kBombTarget, "Bomb thrown by player {} from ({:.1f}, {:.1f}, {:.1f}) vel ({:.1f}, {:.1f}, {:.1f})",
      m.thrower_id.value, m.position.x, m.position.y, m.position.z, m.velocity.x, m.velocity.y, m.velocity.z);
  // The pose starts at the throw position with the identity rotation (glm takes w first). The
  // velocity is only logged.
  bomb.dropped_bomb_pose = std::pair{point(m.position), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
}

void handle_bomb_picked_up(BombTracking& bomb, const join::ServerWarningGate& warn,
                           const server_msg::BombPickedUp& m) {
  VLOG_SERVER_INFO(warn, 0, kBombTarget, "Bomb picked up by player {} at ({:.1f}, {:.1f}, {:.1f})", m.carrier_id.value,
            m.position.x, m.position.y, m.position.z);
  // Only the pose on the ground ends here; who carries the bomb is set by the carrier messages.
  bomb.dropped_bomb_pose.reset();
}

}  // namespace varlen::client::bomb_messages
