/*
 * Runs the bomb through a round: a carrier is chosen, the bomb is carried, thrown or dropped, then
 * planted, and either defused or exploded. Player requests only open, refresh or cancel a
 * BombAction; progress is made in tick(), which also counts down the fuse, grows the blast and
 * looks for pickups. The replicated part sits in state, while plant, defuse, thrown_bomb and
 * active_blast are server-side optionals whose presence marks that stage as running. A finished
 * defuse or blast hands the round result to m_.flow, and only while the round is still in its
 * Playing phase.
 */
#include "server/match/bomb.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/grenade.hpp"
#include "game/protocol/defuse_geometry.hpp"
#include "game/tuning.hpp"
#include "log_text.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

// Height is ignored, so crouching or a step in the floor does not count as drift or distance; only
// x and z matter.
f32 bomb_horizontal_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A standard normal deviate from the thrower's id, the same on every run.
f32 bomb_throw_deviate(u64& seed) {
  // Box-Muller transform. Shifting by 11 leaves 53 bits, which an f64 holds exactly, and the + 1.0
  // keeps u1 above zero so the logarithm stays finite. The seed is advanced in place, so a second
  // call with the same variable yields a different deviate.
  seed = game::splitmix64(seed);
  const f64 u1 = (static_cast<f64>(seed >> 11) + 1.0) / 9007199254740993.0;
  seed = game::splitmix64(seed);
  const f64 u2 = static_cast<f64>(seed >> 11) / 9007199254740992.0;
  return static_cast<f32>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
}

}  // namespace

// Without swapped sides Blue gets zone 0 (1 ^ 0 ^ 1) and Red gets zone 1 (0 ^ 0 ^ 1); swapping
// sides exchanges the two. Any team other than Blue is treated like Red, so callers check the team
// first.
u32 bomb_zone_index(Team team, bool sides_swapped) {
  return static_cast<u32>((team == Team::Blue) ^ sides_swapped ^ true);
}

// Used when an action is cancelled. Progress updates go out unreliably because the next tick
// replaces a lost one, but after a cancelled plant no further update follows, so this one has to
// arrive.
void Bomb::broadcast_bomb_state_reliable() {
  m_.services.broadcast_reliable(proto::ServerMessage::BombStateUpdate{game::Tick(m_.services.current_tick()), state});
}

void Bomb::broadcast_bomb_carrier_update() {
  m_.services.broadcast_reliable(proto::ServerMessage::BombCarrierUpdate{carrier, carrier_team});
}

// Leaves carrier, thrown_bomb and active_blast alone. explode() depends on that: it starts the
// blast first and then resets the planted state.
void Bomb::reset_state() {
  state = proto::BombState{};
  plant.reset();
  defuse.reset();
  state_broadcast_timer = 0.0f;
}

void Bomb::clear_round() {
  reset_state();
  // The physics body is owned through this handle, so it is removed before the handle is dropped;
  // otherwise the body would stay in the world.
  if (thrown_bomb) m_.services.remove_body(thrown_bomb->body);
  thrown_bomb.reset();
  active_blast.reset();
}

void Bomb::assign_round_bomb_carrier() {
  ServerServices& s = m_.services;
  MatchRecord& r = m_.record();
  // From round 2 on, the loser of the last round attacks. In earlier rounds, or with no recorded
  // loser, it is the side that does not defend first: if first_defender is Red, Blue attacks.
  const Team attackers = (r.round_number >= 2 && r.last_round_loser)
                             ? *r.last_round_loser
                             : (m_.settings.first_defender == Team::Red ? Team::Blue : Team::Red);
  r.round_attacker_team = attackers;
  carrier_team = attackers;
  std::vector<PlayerId> candidates;
  for (const auto& [id, p] : s.game_state().players)
    if (p.team == attackers) candidates.push_back(id);
  if (candidates.empty()) {
    VLOG_INFO("server::match::bomb", "Round {} bomb carrier: NONE — team {} has no players", r.round_number,
                          game::team_name(attackers));
    carrier.reset();
  } else {
    // Rotates the bomb through the team by round number. With three candidates, round 1 picks
    // index 0, round 3 index 2 and round 4 index 0 again. Round 0 is handled apart so that the
    // subtraction is not done on zero.
    const usize index = r.round_number == 0 ? 0 : (r.round_number - 1) % candidates.size();
    carrier = candidates[index];
    VLOG_INFO("server::match::bomb", "Round {} bomb carrier: player {} on {}", r.round_number, carrier->to_string(),
                          game::team_name(attackers));
  }
  // Ids are copied out first, so the inventory changes and broadcasts below do not run while the
  // player container is being iterated.
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : s.game_state().players) ids.push_back(id);
  for (PlayerId id : ids) {
    ServerPlayerRef sp = s.server_player(id);
    if (!sp) continue;
    const bool had = sp.inventory->count_of_type(game::WeaponType::Bomb) > 0;
    // An empty carrier equals no id, so when the attackers have no players everyone still holding
    // a bomb loses it. The chosen carrier has any old bomb removed before a new one is given, so
    // one left over from the last round is not added to.
    if (carrier == id) {
      sp.inventory->remove_bomb();
      sp.inventory->give_bomb();
      s.broadcast_inventory_update(id);
    } else if (had) {
      sp.inventory->remove_bomb();
      s.broadcast_inventory_update(id);
    }
  }
  broadcast_bomb_carrier_update();
}

// Meant to be called repeatedly while the player keeps planting. The first accepted call locks the
// start position, and later ones only refresh the keep-alive; the progress itself is added by
// tick_plant(). Each call repeats the checks for life, team, carrier, crouch and zone, and a call
// that fails them refreshes nothing, so the plant then times out.
void Bomb::initiate_bomb_planting(PlayerId player) {
  ServerServices& s = m_.services;
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  ServerPlayerRef sp = s.server_player(player);
  if (state.planted || p == nullptr || !sp || !p->is_alive) return;
  if ((p->team != Team::Red && p->team != Team::Blue) || carrier != player || !sp.state->is_crouching) return;
  if (!s.position_on_zone(p->position, bomb_zone_index(p->team, m_.record().sides_swapped))) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::bomb",
                     "Player {} tried to plant outside their bomb zone", player.to_string());
    return;
  }
  if (!plant) {
    plant = BombAction{player, p->position, kBombKeepAliveSecs};
    state.planter_id = player;
    return;
  }
  // Drift is measured from the locked start and not from the previous call, so many small steps
  // add up to a cancel.
  if (bomb_horizontal_distance(p->position, plant->start) > kBombDriftLimit) {
    VLOG_PLAYER_INFO(m_.services, player.value, "server::match::bomb",
                     "Player {} drifted past plant lock — cancelling plant", player.to_string());
    plant.reset();
    state.planter_id.reset();
    state.plant_progress = 0.0f;
    broadcast_bomb_state_reliable();
    return;
  }
  plant->keep_alive = kBombKeepAliveSecs;
}

// Does nothing unless this player is the one planting, which lets cancel_actions_of() call it for
// anyone.
void Bomb::cancel_bomb_planting(PlayerId player) {
  if (!plant || plant->player != player) return;
  plant.reset();
  state.planter_id.reset();
  state.plant_progress = 0.0f;
  broadcast_bomb_state_reliable();
}

// Works like planting, with repeated calls keeping the action alive, but needs a planted bomb, a
// player not on the planting team, and a position and yaw that fit the defuse geometry around the
// bomb.
void Bomb::initiate_bomb_defusal(PlayerId player) {
  ServerServices& s = m_.services;
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  ServerPlayerRef sp = s.server_player(player);
  if (!state.planted || p == nullptr || !sp || !p->is_alive) return;
  if (state.planted_by_team == p->team || !sp.state->is_crouching) return;
  if (!proto::is_within_defuse_geometry(p->position, state.position, sp.state->yaw)) return;
  if (!defuse) {
    defuse = BombAction{player, p->position, kBombKeepAliveSecs};
    state.defuser_id = player;
    return;
  }
  // One defuser at a time: a second player's request is ignored until the first one's action is
  // cancelled or times out.
  if (defuse->player != player) return;
  if (bomb_horizontal_distance(p->position, defuse->start) > kBombDriftLimit) {
    VLOG_PLAYER_INFO(m_.services, player.value, "server::match::bomb",
                     "Player {} drifted past defuse lock — cancelling defuse", player.to_string());
    defuse.reset();
    state.defuser_id.reset();
    state.defuse_progress = 0.0f;
    broadcast_bomb_state_reliable();
    return;
  }
  defuse->keep_alive = kBombKeepAliveSecs;
}

void Bomb::cancel_bomb_defusal(PlayerId player) {
  if (!defuse || defuse->player != player) return;
  defuse.reset();
  state.defuser_id.reset();
  state.defuse_progress = 0.0f;
  broadcast_bomb_state_reliable();
}

void Bomb::cancel_actions_of(PlayerId player) {
  cancel_bomb_planting(player);
  cancel_bomb_defusal(player);
}

// The order settles ties. A defuse that completes on the tick the fuse would run out wins, because
// reset_state() clears planted before tick_fuse() looks at it. A plant finished in this tick
// starts its fuse at once, and an explosion gets its first blast step in the same tick.
void Bomb::tick() {
  tick_plant();
  tick_defuse();
  tick_fuse();
  tick_blast();
  tick_dropped();
}

void Bomb::tick_plant() {
  if (!plant || state.planted) return;
  ServerServices& s = m_.services;
  // The keep-alive falls every tick and is only restored by a new request from the planter, so a
  // client that goes silent loses its plant without sending a cancel.
  plant->keep_alive -= game::kTickSeconds;
  if (plant->keep_alive <= 0.0f) {
    plant.reset();
    state.planter_id.reset();
    state.plant_progress = 0.0f;
    broadcast_bomb_state_reliable();
    return;
  }
  state.plant_progress += game::kTickSeconds;
  if (state.plant_progress < kPlantSecs) {
    s.broadcast_unreliable(proto::ServerMessage::BombStateUpdate{game::Tick(s.current_tick()), state});
    return;
  }
  // Planter and start position are read before plant.reset() destroys them. The bomb lands at the
  // locked start position, not where the planter has drifted to since.
  const PlayerId planter = plant->player;
  const auto team = s.game_state().get_player_team(planter);
  state.planted = true;
  state.position = plant->start;
  state.planted_by_team = team;
  state.timer = kFuseSecs;
  state.plant_progress = 0.0f;
  state.planter_id.reset();
  plant.reset();
  state_broadcast_timer = 0.0f;
  VLOG_INFO("server::match::bomb", "Bomb planted by {} team at {}", game::team_name(team.value_or(Team::Spectator)),
                        vec_text(state.position));
  m_.recorder.stats_maybe_open_match();
  if (RoundAccum* round = m_.recorder.stats_round_accum_of(planter)) round->planted = true;
  s.broadcast_reliable(proto::ServerMessage::BombPlanted{game::Tick(s.current_tick()), state.position, planter,
                                                         team.value_or(Team::Spectator)});
  // A planted bomb has no carrier. Clearing it here makes later throw, death-drop and plant
  // requests from the planter fail their carrier check.
  carrier.reset();
  broadcast_bomb_carrier_update();
  if (ServerPlayerRef sp = s.server_player(planter)) sp.inventory->remove_bomb();
  s.broadcast_inventory_update(planter);
  s.broadcast_unreliable(proto::ServerMessage::BombStateUpdate{game::Tick(s.current_tick()), state});
  m_.economy.add_money_to_player_and_broadcast(planter, kBombObjectiveReward, proto::MoneyReason::BombPlant);
}

void Bomb::tick_defuse() {
  if (!defuse) return;
  ServerServices& s = m_.services;
  defuse->keep_alive -= game::kTickSeconds;
  if (defuse->keep_alive <= 0.0f) {
    defuse.reset();
    state.defuser_id.reset();
    state.defuse_progress = 0.0f;
    broadcast_bomb_state_reliable();
    return;
  }
  state.defuse_progress += game::kTickSeconds;
  if (state.defuse_progress < kDefuseSecs) {
    s.broadcast_unreliable(proto::ServerMessage::BombStateUpdate{game::Tick(s.current_tick()), state});
    return;
  }
  // Copied because reset_state() below empties defuse, while the reward and the team lookup still
  // need the id.
  const PlayerId defuser = defuse->player;
  VLOG_INFO("server::match::bomb", "Bomb defused by player {}", defuser.to_string());
  if (RoundAccum* round = m_.recorder.stats_round_accum_of(defuser)) round->defused = true;
  s.broadcast_reliable(proto::ServerMessage::BombDefused{game::Tick(s.current_tick()), defuser});
  reset_state();
  m_.economy.add_money_to_player_and_broadcast(defuser, kBombObjectiveReward, proto::MoneyReason::BombDefuse);
  const auto team = s.game_state().get_player_team(defuser);
  // The defuse and its reward count in any phase, but the round is only awarded if it has not
  // already been decided.
  if (m_.record().phase == RoundState::Playing && team && (*team == Team::Red || *team == Team::Blue))
    m_.flow.finalize_round_win_and_broadcast(*team, RoundEndReason::BombDefused);
}

void Bomb::tick_fuse() {
  if (!state.planted) return;
  ServerServices& s = m_.services;
  state.timer -= game::kTickSeconds;
  state_broadcast_timer += game::kTickSeconds;
  // While the bomb ticks, clients get the timer about twice a second; plant and defuse progress is
  // sent on each tick instead.
  if (state_broadcast_timer >= 0.5f) {
    state_broadcast_timer = 0.0f;
    s.broadcast_unreliable(proto::ServerMessage::BombStateUpdate{game::Tick(s.current_tick()), state});
  }
  if (state.timer <= 0.0f) explode();
}

// Glass, loose weapons and grenades are hit at once with the full radius, whereas players are
// reached by the growing front in tick_blast(). Position and planting team are copied into
// active_blast, since reset_state() wipes them from state.
void Bomb::explode() {
  ServerServices& s = m_.services;
  const glm::vec3 position = state.position;
  VLOG_INFO("server::match::bomb", "Bomb exploded!");
  active_blast = ActiveBlast{position, 0.0f, state.planted_by_team.value_or(Team::Red), {}};
  s.broadcast_reliable(proto::ServerMessage::BombExploded{game::Tick(s.current_tick()), position});
  m_.ordnance.shatter_glass_in_blast_radius(position, static_cast<u32>(s.current_tick()), kBombBlastRadius, 12.0f);
  m_.ordnance.apply_blast_to_dropped_weapons(position, kBombBlastRadius, 40.0f);
  m_.ordnance.apply_blast_to_grenades(position, kBombBlastRadius, 40.0f);
  reset_state();
}

void Bomb::tick_blast() {
  if (!active_blast) return;
  ServerServices& s = m_.services;
  active_blast->elapsed += game::kTickSeconds;
  // The front grows fast and then slows: at 0.1 s it is at 0.2^0.2, about 72% of the full radius,
  // and at 0.5 s it reaches 100%, where the constant branch takes over without a jump.
  const f32 radius =
      active_blast->elapsed < 0.5f ? kBombBlastRadius * std::pow(2.0f * active_blast->elapsed, 0.2f) : kBombBlastRadius;
  std::vector<PlayerId> caught;
  for (const auto& [id, p] : s.game_state().players) {
    // The hit set limits each player to one dose of damage per blast. Someone who walks into the
    // radius later, while the blast is still active, is caught as well.
    if (!p.is_alive || active_blast->hit.contains(id)) continue;
    if (glm::distance(p.position, active_blast->position) <= radius) caught.push_back(id);
  }
  for (PlayerId id : caught) {
    active_blast->hit.insert(id);
    VLOG_INFO("server::match::bomb", "Player {} killed by bomb blast front (r={:.1f}m)", id.to_string(), radius);
    m_.combat.apply_environmental_damage_and_check_death(id, KillType{KillType::Bomb{}}, kBombBlastDamage);
  }
  if (active_blast && active_blast->elapsed >= kBombRoundAwardSecs) {
    // The team is read before the blast is cleared, and the blast is cleared before the win is
    // reported, so the award is made once.
    const Team planters = active_blast->planting_team;
    active_blast.reset();
    if (m_.record().phase == RoundState::Playing && (planters == Team::Red || planters == Team::Blue))
      m_.flow.finalize_round_win_and_broadcast(planters, RoundEndReason::BombExploded);
  }
}

// Gives a loose bomb to the first living player in iteration order who passes the tests, not to
// the nearest one.
void Bomb::tick_dropped() {
  if (!thrown_bomb) return;
  ServerServices& s = m_.services;
  thrown_bomb->since_dropped += game::kTickSeconds;
  const std::optional<BodyPose> pose = s.body_pose(thrown_bomb->body);
  if (!pose) return;
  thrown_bomb->at_rest = glm::length(pose->velocity) < 0.05f;
  std::optional<PlayerId> near_outside_window;
  for (const auto& [id, p] : s.game_state().players) {
    if (!p.is_alive) continue;
    // Without this delay the thrower would pick the bomb up again on the next tick, as it starts
    // within reach. Other players can take it immediately.
    if (id == thrown_bomb->previous_owner && thrown_bomb->since_dropped < 0.75f) continue;
    if (bomb_horizontal_distance(p.position, pose->position) > 1.2f) continue;
    const f32 dy = pose->position.y - p.position.y;
    // The bomb may lie from 0.5 below to 1.8 above the player's position. With the player at y =
    // 10, a bomb at 11.5 is taken and one at 11.9 is not; the latter case is remembered for the
    // log entry below.
    if (dy < -0.5f || dy > 1.8f) {
      if (!near_outside_window) near_outside_window = id;
      continue;
    }
    ServerPlayerRef sp = s.server_player(id);
    if (!sp) continue;
    // The pose is a local copy, so it still serves the log and the broadcast after the body is
    // gone. The function must return after this pickup, because thrown_bomb is now empty.
    s.remove_body(thrown_bomb->body);
    thrown_bomb.reset();
    sp.inventory->give_bomb();
    carrier = id;
    VLOG_PLAYER_INFO(m_.services, id.value, "server::match::bomb",
                     "Player {} (team {}) picked up the bomb at {}", id.to_string(), game::team_name(p.team),
                     vec_text(pose->position));
    s.broadcast_reliable(proto::ServerMessage::BombPickedUp{id, pose->position});
    broadcast_bomb_carrier_update();
    s.broadcast_inventory_update(id);
    return;
  }
  // Logged once per loose bomb: the condition can hold for many ticks.
  if (near_outside_window && !stuck_logged_) {
    stuck_logged_ = true;
    VLOG_WARN("server::match::bomb", "[BOMB_STUCK] at_rest={} pos={} vel={} t_since={:.2f} prev_owner={} closest_near={}",
                          thrown_bomb->at_rest, vec_text(pose->position), vec_text(pose->velocity),
                          thrown_bomb->since_dropped, thrown_bomb->previous_owner.to_string(), near_outside_window->to_string());
  }
}

void Bomb::handle_bomb_throw(PlayerId player) {
  ServerServices& s = m_.services;
  if (carrier != player) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::bomb",
                     "Player {} sent ThrowBomb but is not the carrier", player.to_string());
    return;
  }
  if (state.planted) return;
  ServerPlayerRef sp = s.server_player(player);
  if (!sp) return;
  sp.inventory->remove_bomb();
  carrier.reset();
  const game::PlayerState& st = *sp.state;
  const glm::vec3 origin = st.position.vec() + glm::vec3(-0.18f * std::cos(st.yaw), game::eye_height(st.crouch_progress),
                                                   0.18f * std::sin(st.yaw));
  const glm::vec3 forward = game::forward_vector(st.yaw, st.pitch);
  const glm::vec3 right = game::right_vector(st.yaw);
  const glm::vec3 up = glm::normalize(glm::cross(right, forward));
  u64 seed = player.value;
  // Sideways and upward jitter come from two successive deviates and are clamped at roughly 2.7
  // deviations: a deviate of 3 gives 0.0042, cut to 0.0038. As the seed is the player id alone, a
  // player gets the same jitter on each throw.
  const f32 jr = std::clamp(bomb_throw_deviate(seed) * 0.0014f, -0.0038f, 0.0038f);
  const f32 ju = std::clamp(bomb_throw_deviate(seed) * 0.0014f, -0.0038f, 0.0038f);
  glm::vec3 dir = forward + right * jr + up * ju +
                  glm::vec3(0.0f, game::tuned(game::TunableId::grenade_throw_upward_bias), 0.0f);
  // Normalised after jitter and upward bias are added, so these turn the throw without changing
  // its speed. The thrower's own motion is then added, with its vertical part halved.
  dir = glm::normalize(dir);
  const glm::vec3 velocity = dir * game::tuned(game::TunableId::grenade_throw_speed) +
                             glm::vec3(st.velocity.x, 0.5f * st.velocity.y, st.velocity.z);
  // Only one loose bomb is tracked, so an older body is removed before its handle is overwritten.
  if (thrown_bomb) s.remove_body(thrown_bomb->body);
  thrown_bomb = DroppedBomb{s.spawn_grenade_body(game::WeaponType::Bomb, origin, velocity), player, 0.0f, false, {}};
  stuck_logged_ = false;
  s.broadcast_reliable(proto::ServerMessage::BombThrown{player, origin, velocity});
  broadcast_bomb_carrier_update();
  s.broadcast_inventory_update(player);
  VLOG_PLAYER_INFO(m_.services, player.value, "server::match::bomb", "Player {} threw the bomb from {}",
                   player.to_string(), vec_text(origin));
}

// Does nothing unless the player is the carrier. The bomb is released with zero velocity slightly
// above the player's position, and the dead player is recorded as previous owner, so the short
// pickup delay applies to them too.
void Bomb::drop_bomb_on_death_if_carrying(PlayerId player) {
  ServerServices& s = m_.services;
  ServerPlayerRef sp = s.server_player(player);
  if (carrier != player || !sp) return;
  const glm::vec3 position = sp.state->position.vec() + glm::vec3(0.0f, 0.1f, 0.0f);
  sp.inventory->remove_bomb();
  carrier.reset();
  if (thrown_bomb) s.remove_body(thrown_bomb->body);
  thrown_bomb = DroppedBomb{s.spawn_grenade_body(game::WeaponType::Bomb, position, glm::vec3(0.0f)), player, 0.0f, false, {}};
  stuck_logged_ = false;
  broadcast_bomb_carrier_update();
  s.broadcast_inventory_update(player);
  VLOG_INFO("server::match::bomb", "Carrier {} died — bomb dropped at {}", player.to_string(), vec_text(position));
}

}  // namespace varlen::server::match
