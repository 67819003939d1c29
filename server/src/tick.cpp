// The server tick: its phases in their fixed order, connection housekeeping and the snapshots.
#include <algorithm>
#include <fmt/format.h>

#include "game/weapon/defs.hpp"
#include "game/log.hpp"
#include "server_core.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::server {


namespace tick_detail {
constexpr f32 kWarmupRespawnSeconds = 1.5f;
}  // namespace tick_detail

using tick_detail::kWarmupRespawnSeconds;

// Runs one tick. The time is read once, so resends, timeouts and rate tokens agree on it.
// Snapshots go last and so show the state that this tick's earlier phases left behind.
void ServerCore::execute_game_server_tick() {
  // Stops rather than wrap to 0, since snapshots, respawns and position frames are all stamped
  // with this counter.
  if (game_state.tick == ~u64(0)) torvu::panic("server tick counter overflow");
  ++game_state.tick;
  const auto now = clock();
  resend_handshakes(now);
  drop_timed_out_clients(now);
  tick_countdowns();
  if (match) {
    // Round flow, votes, warm-up respawns, the bomb, flashes, fire zones and ground weapons.
    match->tick();
  } else {
    warmup_respawns();
  }
  refill_rate_tokens(now);
  run_resends();
  execute_physics_simulation_for_all_players();
  if (match) match->recorder.stats_aim_tick();
  apply_player_collisions();
  defer_character_transforms();
  scene.graph.update(glm::vec2(1.0f), game::kTickSeconds, {});
  finish_character_poses();
  if (match) match->ordnance.advance_cooks();
  tick_grenades();
  send_snapshots();
}

// At most once a second, repeats the tick notice to the clients not yet Playing, and the map info
// as well to those in AwaitingReady, so that a lost copy is followed by another.
void ServerCore::resend_handshakes(MonoClock::time_point now) {
  if (now <= last_handshake_resend || now - last_handshake_resend < std::chrono::seconds(1)) return;
  last_handshake_resend = now;
  std::vector<std::pair<SocketAddress, bool>> joining;
  for (const auto& [id, c] : clients)
    if (c.stage != ClientStage::Playing) joining.emplace_back(c.addr, c.stage == ClientStage::AwaitingReady);
  if (joining.empty()) return;
  auto notice = proto::NetworkSocket::serialize_message(proto::ServerMessage::TickNotice{game::Tick(game_state.tick)});
  auto info = proto::NetworkSocket::serialize_message(map_info());
  for (const auto& [addr, awaiting] : joining) {
    if (notice) send_bytes(*notice, addr);
    if (awaiting && info) send_bytes(*info, addr);
  }
}

// Timed-out ids are gathered first and removed afterwards, so that the client map is not changed
// while it is being walked.
void ServerCore::drop_timed_out_clients(MonoClock::time_point now) {
  std::vector<PlayerId> gone;
  for (const auto& [id, c] : clients) {
    // A last_heard later than now counts as no silence at all instead of a negative time.
    const auto elapsed = now > c.last_heard ? now - c.last_heard : MonoClock::duration::zero();
    const auto limit = c.stage == ClientStage::Playing ? MonoClock::duration(kPlayingTimeout)
                                                        : MonoClock::duration(kJoiningTimeout);
    if (elapsed > limit) gone.push_back(id);
  }
  for (const PlayerId id : gone) {
    // The dropped client is told as a kicked one is: one that was only held up would otherwise
    // play on against a server that no longer knows it.
    send_direct(proto::ServerMessage::PlayerLeft{id, proto::LeaveReason::TimedOut}, clients.at(id).addr);
    // Comes after the notice, which still takes the client's address from the map.
    remove_client(id, proto::LeaveReason::TimedOut);
  }
}

void ServerCore::tick_countdowns() {
  for (auto it = team_change_cooldown.begin(); it != team_change_cooldown.end();) {
    it->second -= game::kTickSeconds;
    // An entry goes on the tick it reaches zero; erase returns the next iterator, so the loop must
    // not advance again.
    it = it->second > 0.0f ? std::next(it) : team_change_cooldown.erase(it);
  }
}

void ServerCore::warmup_respawns() {
  if (match_record().phase != RoundState::Warmup) {
    // Dropped so that a wait begun in one warm-up is not carried into another.
    warmup_respawn_timers.clear();
    return;
  }
  for (auto& [id, p] : players) {
    if (p.state.is_alive) continue;
    const auto* np = game_state.get_player(id);
    if (np == nullptr || np->team == Team::Spectator) continue;
    // Leaves a running timer alone; assigning here would restart it every tick and the player
    // would never come back.
    warmup_respawn_timers.try_emplace(id, kWarmupRespawnSeconds);
  }
  std::vector<PlayerId> due;
  for (auto it = warmup_respawn_timers.begin(); it != warmup_respawn_timers.end();) {
    it->second -= game::kTickSeconds;
    if (it->second > 0.0f) {
      ++it;
      continue;
    }
    due.push_back(it->first);
    it = warmup_respawn_timers.erase(it);
  }
  for (const PlayerId id : due) respawn_player(id);
}

// Brings a player back in both records: the one in game_state, which the snapshots copy, and the
// simulation's own state. Position, health and life must change in both together. If either record
// is missing, nothing is changed or sent.
void ServerCore::respawn_player(PlayerId id) {
  auto* np = game_state.get_player_mut(id);
  auto sp = players.find(id);
  if (np == nullptr || sp == players.end()) return;
  const game::SpawnPoint spawn = pick_spawn(np->team);
  np->position = spawn.position;
  np->health = 100.0f;
  np->is_alive = true;
  np->last_killer_id.reset();
  np->last_kill_type = proto::KillType{};
  game::PlayerState& s = sp->second.state;
  s.position = game::WorldPos(spawn.position);
  s.yaw = spawn.yaw;
  s.health = game::Hp(100.0f);
  s.is_alive = true;
  s.was_grounded = false;
  s.velocity = {};
  // Inputs queued before the respawn would otherwise be played from the new position.
  sp->second.pending_inputs.clear();
  broadcast_message_with_reliability(
      proto::ServerMessage::PlayerRespawned{id, game::Tick(game_state.tick), spawn.position, spawn.yaw});
}

void ServerCore::send_snapshots() {
  // One snapshot for every peer, built into the record and buffers of the last tick: every field
  // is written again, and the lists keep their room.
  auto& snapshot = std::get<proto::ServerMessage::GameState>(snapshot_message.value);
  // Sized to the exact count first, since the loop below writes through a bare iterator.
  snapshot.players.resize(game_state.players.size());
  auto player = snapshot.players.begin();
  for (const auto& [id, np] : game_state.players) *player++ = np;
  snapshot.tick = game::Tick(game_state.tick);
  // The last tick's frames go out with this snapshot; their list then takes this tick's frames.
  std::vector<proto::PosFrameEntry> frames;
  if (prev_pos_frames) {
    snapshot.pos_frames.resize(1);
    snapshot.pos_frames[0].tick = game::Tick(prev_pos_frames->second);
    // The two lists trade buffers: the snapshot gets last tick's frames, and the list it sent
    // before comes back to be refilled. At tick 100 the snapshot thus holds the players of tick
    // 100 and the position frames of tick 99.
    std::swap(snapshot.pos_frames[0].players, prev_pos_frames->first);
    frames = std::move(prev_pos_frames->first);
  } else {
    // Nothing to send yet on the first snapshot, nor on the first after replace_world, which
    // resets the stored frames.
    snapshot.pos_frames.clear();
  }
  snapshot.grenades = collect_in_flight_grenades();
  snapshot.glass_panes.clear();
  for (const game::GlassPane& pane : glass.panes) snapshot.glass_panes.push_back({pane.id, pane.alive});
  if (match)
    snapshot.dropped_weapons = match->ground.collect_dropped_weapons();
  else
    snapshot.dropped_weapons.clear();
  frames.clear();
  for (const auto& np : snapshot.players) frames.push_back(proto::PosFrameEntry::of(np));
  if (proto::NetworkSocket::serialize_message_into(snapshot_message, snapshot_encoded, snapshot_datagram))
    send_to_target(snapshot_datagram, {ResendTarget::Kind::All, {}, {}});
  // Stored after the send, so these frames go out with the next snapshot, even if this one failed
  // to serialize.
  prev_pos_frames.emplace(std::move(frames), game_state.tick);

  std::vector<SocketAddress> spectators;
  for (const auto& [id, c] : clients) {
    if (c.stage != ClientStage::Playing) continue;
    const auto* np = game_state.get_player(id);
    // A Playing client with no player record is treated as a spectator too.
    if (np == nullptr || np->team == Team::Spectator) spectators.push_back(c.addr);
  }
  if (!spectators.empty()) {
    proto::ServerMessage::SpectatorEconomy economy;
    for (const auto& [id, p] : players) {
      proto::SpectatorEconomyEntry e;
      e.id = id;
      const auto* np = game_state.get_player(id);
      e.money = np != nullptr ? np->money : 0;
      e.weight_kg = p.inventory.carried_weight_kg();
      e.speed_mult = p.inventory.weight_speed_multiplier();
      e.flash = static_cast<u8>(p.inventory.count_of_type(game::WeaponType::Flashbang));
      e.smoke = static_cast<u8>(p.inventory.count_of_type(game::WeaponType::Smoke));
      e.molotov = static_cast<u8>(p.inventory.count_of_type(game::WeaponType::Molotov));
      e.he = static_cast<u8>(p.inventory.count_of_type(game::WeaponType::HE));
      economy.entries.push_back(e);
    }
    // Sent straight through the socket with the result dropped; the next tick builds and sends a
    // fresh list.
    if (auto bytes = proto::NetworkSocket::serialize_message(proto::ServerMessage(std::move(economy))))
      (void)socket.send_bytes_to_many(*bytes, spectators);
  }

  match_state_timer += game::kTickSeconds;
  if (match_state_timer >= 1.0f) {
    // Reset to zero, not lowered by 1.0: any overshoot is dropped rather than shortening the next
    // wait.
    match_state_timer = 0.0f;
    broadcast_message_to_all_clients(proto::ServerMessage::MatchStateUpdate{match ? match->flow.match_state() : match_state()});
  }
}

}  // namespace varlen::server
