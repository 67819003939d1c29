/*
 * Applies the server's snapshots to the client's state and turns them into smooth motion for
 * remote players. handle_game_state first tests the tick, then applies glass, grenades and
 * position samples, then each player, and last removes those no longer listed. Snapshots also make
 * up for lost events: a difference in life, health, kills or team is treated as the event that
 * never came. Samples gather in per-player tracks, from which advance_remote_interpolation later
 * writes poses back into remote_players. Late or reordered snapshots are expected, so each group
 * of state keeps its own last tick and ignores older data.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "client/app/game_struct.hpp"
#include "client/net/game/join_flow.hpp"
#include "client/net/message_check.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/game_tick.hpp"
#include "client/tick/server_rotation.hpp"
#include "game/character/character_instance.hpp"
#include "game/log.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

namespace game_net_gamestate_detail {

constexpr std::string_view kTarget = "client::game_net_gamestate";
constexpr std::string_view kInterpTarget = "client::game_net";
constexpr f32 kDeathCamSeconds = 1.5f;
// How far a stamped tick may lie from the last accepted snapshot's: a few seconds of ticks,
// ahead by as much more as the time since that snapshot.
constexpr u64 kTickReach = 5 * game::kTicksPerSecond;
// Snapshots refused for this long mean the last accepted tick is the wrong one (a server that
// restarted its clock, a first snapshot out of line): the next one is taken afresh.
constexpr f64 kTickReanchorSeconds = 3.0;
// Lines one snapshot writes about the players it no longer lists.
constexpr usize kDepartureLines = 8;

// Tests the raw byte before it is cast to WeaponType, and relies on the enumerators from Flashbang
// to HE being consecutive and all thrown grenades.
bool is_thrown_grenade(u8 type) {
  return type >= static_cast<u8>(WeaponType::Flashbang) && type <= static_cast<u8>(WeaponType::HE);
}

void apply_glass(Game& game, const std::vector<proto::GlassPaneBaseline>& glass_panes) {
  std::vector<game::GlassPane>& panes = game.map_scene.glass_registry.panes;
  for (const proto::GlassPaneBaseline& entry : glass_panes) {
    const u16 i = entry.pane_id;
    // The registry belongs to the map loaded here, so ids beyond its panes are skipped.
    if (i >= panes.size()) continue;
    game::GlassPane& pane = panes[i];
    if (pane.alive && !entry.alive) {
      pane.alive = false;
      // The break carries zero vectors, since a snapshot says that a pane is gone but not where or
      // how it was hit.
      game.effects.pending_glass_breaks.push_back(PendingGlassBreak{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, i, i});
      VLOG_DEBUG(
          kTarget,
          "Snapshot-driven glass shatter recovery: pane {} (queued synthetic event — reliable copy lost "
          "or racing)",
          i);
    } else if (!pane.alive && entry.alive) {
      // A restored pane needs only the flag; there is no effect to play.
      pane.alive = true;
    }
  }
}

void apply_grenades(Game& game, const std::vector<proto::NetworkGrenade>& grenades) {
  std::optional<std::pair<Point3, glm::quat>> bomb;
  // The known grenades by server id: a snapshot of many grenades costs one pass, not one search
  // each.
  thread_local std::unordered_map<u32, usize> by_id;
  // The table lives as long as the thread, so entries of the previous snapshot must go first;
  // their indices may no longer fit the list.
  by_id.clear();
  for (usize i = 0; i < game.grenade.grenades.size(); ++i)
    if (game.grenade.grenades[i].id) by_id.try_emplace(*game.grenade.grenades[i].id, i);
  for (const proto::NetworkGrenade& g : grenades) {
    const glm::quat rotation = unit_rotation_or_identity(g.rotation);
    const auto index = by_id.find(g.id);
    // An iterator is rebuilt from the stored index for each entry, because push_back below can
    // reallocate the list and would invalidate a kept iterator.
    const auto known = index != by_id.end()
                           ? game.grenade.grenades.begin() + static_cast<std::ptrdiff_t>(index->second)
                           : game.grenade.grenades.end();
    if (known != game.grenade.grenades.end()) {
      known->physics.position = g.position;
      known->physics.velocity = g.velocity;
      known->rotation = rotation;
      // Any change in the count queues one sound: going from 2 to 4 bounces between snapshots is
      // heard once, at the current position.
      if (known->last_seen_bounce_count != g.bounce_count) {
        game.sound_cues.pending_grenade_bounces.push_back(g.position);
        known->last_seen_bounce_count = g.bounce_count;
      }
    } else if (is_thrown_grenade(g.grenade_type)) {
      const auto type = static_cast<WeaponType>(g.grenade_type);
      // Our own throw, flown locally until the server names it.
      auto own = std::ranges::find_if(game.grenade.grenades,
                                      [&](const Grenade& c) { return !c.id && c.grenade_type == type; });
      if (own != game.grenade.grenades.end()) {
        by_id.try_emplace(g.id, static_cast<usize>(own - game.grenade.grenades.begin()));
        // From here on the local throw is matched by id, and no second grenade of the same type
        // can claim it. With two unnamed throws of one type, the first in the list is taken.
        own->id = g.id;
        own->physics.position = g.position;
        own->physics.velocity = g.velocity;
        own->rotation = rotation;
        own->last_seen_bounce_count = g.bounce_count;
      } else if (game.grenade.grenades.size() < message_bounds::kMaxGrenades) {
        by_id.try_emplace(g.id, game.grenade.grenades.size());
        Grenade fresh;
        fresh.id = g.id;
        fresh.physics = GrenadePhysics{g.position, g.velocity, 0.0f};
        fresh.rotation = rotation;
        fresh.grenade_type = type;
        fresh.last_seen_bounce_count = g.bounce_count;
        game.grenade.grenades.push_back(fresh);
      }
    } else if (g.grenade_type == static_cast<u8>(WeaponType::Bomb)) {
      bomb = std::pair{Point3{g.position.x, g.position.y, g.position.z}, g.rotation};
    }
  }
  // Assigned every time, so a snapshot without a dropped bomb clears the old pose.
  game.bomb.dropped_bomb_pose = bomb;
}

PlayerSnapshot sample_of(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
                         i8 intent_x, i8 intent_z, u64 tick) {
  return PlayerSnapshot{position, rotation, velocity, intent_x, intent_z, tick};
}

// Brings the local player in line with the snapshot. Scores, team and flash are taken over as they
// are, a change of life is replayed as a death or respawn, and the position is left for prediction
// to reconcile.
void apply_local_player(Game& game, const proto::NetworkPlayer& p, u64 tick) {
  if (tick <= game.tallies.my_last_snapshot_tick) return;
  game.tallies.my_last_snapshot_tick = tick;

  // The first snapshot only sets the baseline; otherwise joining with 5 kills on record would
  // sound like 5 fresh kills. Later, going from 5 to 7 records two KillScored events but raises
  // the sound flag once.
  if (game.tallies.my_kd_authority_initialized && p.kills > game.tallies.my_kills) {
    const u32 missed = p.kills - game.tallies.my_kills;
    VARLEN_SERVER_WARN(game, ServerWarning::SnapshotScore, kTarget,
                       "Recovered {} missed PlayerDied (killer side) via GameState.kills", missed);
    game.sound_cues.pending_kill_confirm_sound = true;
    if (game.harness.test_player)
      for (u32 i = 0; i < missed; ++i) game.harness.test_player->record_event(KillScored{});
  }
  game.tallies.my_kd_authority_initialized = true;
  game.tallies.my_kills = p.kills;
  game.tallies.my_deaths = p.deaths;
  game.tallies.my_assists = p.assists;
  game.tallies.my_flash_assists = p.flash_assists;
  game.tallies.my_team_flashes = p.team_flashes;
  game.tallies.my_enemies_flashed = p.enemies_flashed;
  game.tallies.my_score = p.score;

  if (p.team != game.roster.local_team) {
    VLOG_INFO(kTarget, "Local team snapped from snapshot: {} -> {}", game::team_name(game.roster.local_team),
              game::team_name(p.team));
    game.roster.local_team = p.team;
    if (game.harness.test_player) game.harness.test_player->record_event(LocalTeamChanged{p.team});
  }
  game.arms.local_flash_peak = p.flash_peak;
  game.arms.local_flash_duration_remaining = p.flash_duration_remaining;
  game.audio.local_tinnitus_level = p.tinnitus_level;

  game::PlayerState& state = game.player.state;
  // An observer has no life of their own to track. When a death or respawn event was already
  // applied, both flags agree and nothing is replayed.
  if (!game.spectating.observer && p.is_alive != state.is_alive) {
    game.roster.last_life_event_ticks[p.id] = game::Tick(tick);
    if (!p.is_alive) {
      state.is_alive = false;
      game.local_view.is_zoomed = false;
      game.local_view.sniper_unscope_timer.reset();
      game.sound_cues.pending_zoom_sound = false;
      // The view is frozen from the client's own predicted state, so the death camera starts where
      // the player was just looking.
      game.local_view.death_cam_position = state.eye_position();
      game.local_view.death_cam_yaw = state.yaw;
      game.local_view.death_cam_pitch = state.pitch;
      game.local_view.death_cam_timer = kDeathCamSeconds;
      game.spectating.spectator_mode = SpectatorMode::DeathCam;
      game.spectating.spectated_player_id.reset();
      if (game.harness.test_player) game.harness.test_player->record_event(Died{});
      VARLEN_SERVER_WARN(game, ServerWarning::LocalDeath, kTarget,
                         "Recovered missed PlayerDied via GameState ({})", "packet loss");
    } else {
      // Uses the snapshot's position because the respawn event that would have named one never
      // arrived; old predictions are dropped, as they describe the former life.
      game.spawn_reset_local_player(p.position, heading_from_rotation(p.rotation));
      reset_prediction(game.prediction);
      game.spectating.spectator_mode = SpectatorMode::None;
      game.spectating.spectated_player_id.reset();
      VARLEN_SERVER_WARN(game, ServerWarning::LocalRespawn, kTarget,
                         "Recovered missed PlayerRespawned via GameState ({})", "packet loss");
    }
  }

  // Only ever lowers: a snapshot may trail a heal the client already applied. The message check
  // keeps the health finite and at least 0; the test stays for direct callers.
  const f32 local = state.health.get();
  // The half point of slack hides small differences: 73.0 against 72.6 is left alone, 100.0
  // against 72.6 becomes 72.6.
  if (p.is_alive && state.is_alive && std::isfinite(p.health) && local > p.health + 0.5f) {
    VARLEN_SERVER_WARN(game, ServerWarning::LocalDamage, kTarget,
                       "Recovered missed PlayerDamaged via GameState.health ({:.1f} → {:.1f})", local,
                       p.health);
    state.health = game::Hp(std::max(p.health, 0.0f));
  }
  // Stored last, after a possible reset_prediction, so that this snapshot's acknowledged tick and
  // position are what prediction works from next.
  game.prediction.pending_reconcile = PendingReconcile{p.acked_client_tick, p.position, p.velocity};
}

void apply_remote_player(Game& game, proto::NetworkPlayer&& p, u64 tick) {
  const PlayerId id = p.id;
  // Pushed before the tick test, so a late snapshot can still fill a gap in the motion track even
  // though its other fields are ignored.
  game.push_remote_snapshot(id, sample_of(p.position, p.rotation, p.velocity, p.intent_x, p.intent_z, tick));
  auto last = game.interp.remote_player_last_tick.find(id);
  if (tick <= (last != game.interp.remote_player_last_tick.end() ? last->second : 0)) return;

  auto stored = game.remote.remote_players.find(id);
  // An unknown player counts as dead, so first sight of a living one takes the same path as a
  // respawn and never queues a ragdoll.
  const bool was_alive = stored != game.remote.remote_players.end() && stored->second.is_alive;
  const bool alive = p.is_alive;
  if (was_alive != alive) game.roster.last_life_event_ticks[id] = game::Tick(tick);
  game.interp.remote_player_last_tick[id] = tick;
  // Copied out before the record is moved into the map, since the ragdoll direction below still
  // needs both.
  const glm::vec3 position = p.position;
  const glm::vec3 velocity = p.velocity;
  game.remote.remote_players.insert_or_assign(id, std::move(p));

  if (was_alive && !alive) {
    glm::vec3 direction(0.0f);
    f32 strength = 0.0f;
    if (game.player.state.is_alive) {
      const glm::vec3 d = position - game.player.state.position.vec();
      // Pushes the body away from the local player: from an offset of (3, 0, 4) the length is 5
      // and the direction (0.6, 0, 0.8). Within 0.1 units the direction would be unreliable, so
      // the impulse stays zero.
      if (glm::dot(d, d) > 0.01f) direction = d / glm::length(d), strength = 15.0f;
    } else if (glm::dot(velocity, velocity) > 0.25f) {
      direction = velocity / glm::length(velocity), strength = 7.5f;
    }
    VARLEN_SERVER_WARN(
        game, ServerWarning::RemoteDeath, kTarget,
        "Recovered missed PlayerDied for remote {} via GameState (synthesized ragdoll, impulse={:.0f})",
        id.value, strength);
    game.queue_remote_ragdoll(id, direction, strength);
  } else if (!was_alive && alive) {
    // Interpolation starts afresh from the next snapshot.
    game.interp.interp_tracks.erase(id);
    game.interp.remote_anim_states.erase(id);
  }
}

void remove_departed(Game& game, const std::unordered_set<PlayerId>& present, u64 tick) {
  // Collected first and erased afterwards, because erasing inside the loop would invalidate its
  // iterator.
  std::vector<PlayerId> departed;
  for (const auto& [id, record] : game.remote.remote_players)
    if (!present.contains(id)) departed.push_back(id);
  // One snapshot's departures are told together, a few lines at most, and at most once a second.
  u32 held = 0;
  const bool tell = !departed.empty() && join::pass_server_warning(game, ServerWarning::SnapshotRoster, held);
  usize told = 0;
  for (const PlayerId id : departed) {
    std::string name = game.resolve_player_name(id);
    if (tell && told < kDepartureLines)
      VLOG_WARN(kTarget, "Reconciled stale remote player {} ({}) from snapshot tick {} (missed PlayerLeft){}",
                id.value, game::log::escape(name), tick,
                game::log::held_back_note(++told == std::min(departed.size(), kDepartureLines) ? held : 0));
    if (game.harness.test_player) game.harness.test_player->record_event(RemoteLeft{std::move(name), id});
    game.remote.remote_players.erase(id);
    // Kept rather than erased: a late snapshot from this tick or before that still lists the
    // player is then refused by apply_remote_player and cannot bring them back.
    game.interp.remote_player_last_tick[id] = tick;
    game.roster.peer_client_ids.erase(id);
    game.roster.peer_ready.erase(id);
    game.roster.peer_short_consent.erase(id);
    game.roster.peer_money.erase(id);
  }
}

}  // namespace game_net_gamestate_detail

using namespace game_net_gamestate_detail;

// Takes one snapshot in full. A tick out of reach is dropped, unless nothing has been accepted for
// kTickReanchorSeconds; then the old time line is given up and this tick starts a new one.
void Game::handle_game_state(std::vector<proto::NetworkPlayer> players, game::Tick server_tick,
                             std::vector<proto::PosFrame> pos_frames,
                             std::vector<proto::NetworkGrenade> grenades,
                             std::vector<proto::GlassPaneBaseline> glass_panes,
                             std::vector<proto::NetworkDroppedWeapon> dropped_weapons,
                             std::span<const PlayerId> held_players) {
  const u64 tick = server_tick.value;
  if (!server_tick_in_reach(tick)) {
    const Instant now = run_services.monotonic_clock();
    const bool stale =
        interp.last_snapshot_recv &&
        std::chrono::duration<f64>(now - interp.last_snapshot_recv->first).count() > kTickReanchorSeconds;
    if (!stale) {
      VARLEN_SERVER_WARN(
          *this, ServerWarning::SnapshotTick, kTarget,
          "Dropped GameState from the server: tick {} is out of reach of the last accepted tick {}", tick,
          interp.latest_server_tick);
      return;
    }
    VARLEN_SERVER_WARN(*this, ServerWarning::SnapshotTick, kTarget,
                       "No GameState accepted for {:.0f}s: taking tick {} afresh (was {})",
                       kTickReanchorSeconds, tick, interp.latest_server_tick);
    // Every mark tied to the old ticks goes together. If one stayed at a higher tick, its handler
    // would keep refusing the new, lower ticks, and old samples in the tracks would mix with the
    // new.
    interp.latest_server_tick = 0;
    tallies.my_last_snapshot_tick = 0;
    interp.remote_player_last_tick.clear();
    arms.last_inventory_ticks.clear();
    bomb.last_bomb_state_tick = {};
    interp.last_snapshot_recv.reset();
    interp.smoothed_render_clock.reset();
    interp.remote_interp_floor_tick = 0;
    interp.interp_tracks.clear();
  }
  apply_glass(*this, glass_panes);
  // An older snapshot must not undo newer dropped weapons or grenades; an equal tick still counts
  // as current.
  if (tick >= interp.latest_server_tick) {
    ground.latest_dropped_weapons = std::move(dropped_weapons);
    apply_grenades(*this, grenades);
  }
  for (const proto::PosFrame& frame : pos_frames)
    for (const proto::PosFrameEntry& e : frame.players)
      push_remote_snapshot(
          e.id, sample_of(e.position, e.rotation, e.velocity, e.intent_x, e.intent_z, frame.tick.value));
  interp.latest_server_tick = std::max(interp.latest_server_tick, tick);
  update_snapshot_jitter(tick, run_services.monotonic_clock());

  // latest_server_tick is already raised, so this holds only if a newer snapshot came before: with
  // 500 accepted, 498 is old, while 501 has just become the latest.
  const bool old = tick < interp.latest_server_tick;
  std::unordered_set<PlayerId> present;
  present.reserve(players.size());
  for (const proto::NetworkPlayer& p : players) present.insert(p.id);
  // Held players count as present even if `players` does not list them, so they are not taken for
  // departed.
  present.insert(held_players.begin(), held_players.end());
  for (proto::NetworkPlayer& p : players) {
    // Must precede the move below, after which the name may be gone from `p`.
    if (!p.name.empty()) roster.name_cache[p.id] = p.name;
    if (connection.my_player_id == p.id)
      apply_local_player(*this, p, tick);
    else
      apply_remote_player(*this, std::move(p), tick);
  }
  // An old snapshot may lack players who have joined since, so it removes nobody.
  if (!old) remove_departed(*this, present, tick);
}

bool Game::server_tick_in_reach(u64 tick) const {
  // Before the first accepted snapshot of a connection or map there is nothing to measure from.
  if (interp.latest_server_tick == 0) return true;
  // The larger tick is always the one subtracted from, since an unsigned difference would
  // otherwise wrap.
  if (tick < interp.latest_server_tick) return interp.latest_server_tick - tick <= kTickReach;
  u64 reach = kTickReach;
  if (interp.last_snapshot_recv) {
    const f64 since =
        std::chrono::duration<f64>(run_services.monotonic_clock() - interp.last_snapshot_recv->first).count();
    // The forward reach grows with the silence: 2 s after the last accepted snapshot, up to 7 s
    // worth of ticks ahead passes. The cap on `since` keeps the conversion to u64 in range.
    if (since > 0.0)
      reach += static_cast<u64>(std::min(since, 1e6) * static_cast<f64>(game::kTicksPerSecond));
  }
  return tick - interp.latest_server_tick <= reach;
}

void Game::push_remote_snapshot(PlayerId id, const PlayerSnapshot& sample) {
  // Samples below the floor are dropped, even if they would fit into the track.
  if (sample.server_tick < interp.remote_interp_floor_tick) return;
  auto track = interp.interp_tracks.find(id);
  if (track == interp.interp_tracks.end())
    track = interp.interp_tracks.emplace(id, InterpTrack::make()).first;
  insert_snapshot(track->second, sample);
}

PlayerSnapshot Game::interp_remote_pose(std::span<const PlayerSnapshot> buffer, f64 render_tick) {
  return interpolate_snapshot(buffer, render_tick);
}

// Compares the time between two arrivals with the time their ticks stand for, and keeps a smoothed
// value and a recent peak of the difference.
void Game::update_snapshot_jitter(u64 tick, Instant now) {
  if (!interp.last_snapshot_recv) {
    interp.last_snapshot_recv = std::pair{now, tick};
    return;
  }
  const auto [then, then_tick] = *interp.last_snapshot_recv;
  // Repeated or late snapshots say nothing about the current spacing, and taking them would move
  // the reference backwards.
  if (tick <= then_tick) return;
  const f64 deviation =
      std::abs(std::chrono::duration<f64>(now - then).count() - static_cast<f64>(tick - then_tick) / static_cast<f64>(game::kTicksPerSecond));
  const f64 diff = deviation - connection.snapshot_jitter_secs;
  // Rises fast, decays slowly.
  connection.snapshot_jitter_secs += diff > 0.0 ? diff * 0.5 : diff * 0.0078125;
  interp.last_snapshot_recv = std::pair{now, tick};
  // The peak holds for two seconds unless a larger deviation replaces it, which starts the two
  // seconds anew; after that the next deviation takes its place, even a smaller one.
  if (!connection.snapshot_jitter_peak_deadline || now >= *connection.snapshot_jitter_peak_deadline ||
      deviation > connection.snapshot_jitter_peak_secs) {
    connection.snapshot_jitter_peak_secs = deviation;
    connection.snapshot_jitter_peak_deadline = now + std::chrono::seconds(2);
  }
}

// Moves the render clock and writes each track's pose into the player's record, so readers of
// remote_players see interpolated motion instead of the last raw snapshot. Needs at least one
// accepted snapshot.
void Game::advance_remote_interpolation(Instant now, bool frame_update) {
  if (!interp.last_snapshot_recv) return;
  const f64 value = advance_render_clock(interp.smoothed_render_clock, *interp.last_snapshot_recv, now);
  interp.smoothed_render_clock = std::pair{now, value};
  if (frame_update) connection.last_interp_instant = now;

  for (auto& [id, track] : interp.interp_tracks) {
    if (track.buffer.empty()) continue;
    auto record = remote.remote_players.find(id);
    // Position frames can create a track before any full snapshot has listed the player; such a
    // track has no record to write to yet.
    if (record == remote.remote_players.end()) continue;
    const PlayerSnapshot pose = interpolate_snapshot(track.buffer, value);
    proto::NetworkPlayer& p = record->second;
    p.rotation = pose.rotation;
    p.position = pose.position;
    p.velocity = pose.velocity;
    p.intent_x = pose.intent_x;
    p.intent_z = pose.intent_z;
    if (config.net_sim_trace)
      VLOG_INFO(kInterpTarget, "[INTERP] pid={} render_tick={:.2f} pose_tick={} pos=({:.3f},{:.3f},{:.3f})",
                id.value, value, pose.server_tick, pose.position.x, pose.position.y, pose.position.z);
    if (!interp.remote_anim_states.contains(id))
      interp.remote_anim_states.emplace(id, RemoteAnimState::make(p.velocity, p.is_alive, p.is_grounded));
  }
  // Removing stray tracks and publishing the render tick belong to the frame update; other callers
  // only advance the poses.
  if (!frame_update) return;
  std::erase_if(interp.interp_tracks,
                [&](const auto& entry) { return !remote.remote_players.contains(entry.first); });
  interp.last_remote_render_tick = std::max(value, 0.0);
}

// Queues a ragdoll from the stored pose and marks the record dead. The record must still exist, so
// callers have to queue before they erase the player; an unknown id does nothing.
void Game::queue_remote_ragdoll(PlayerId id, glm::vec3 direction, f32 strength) {
  auto record = remote.remote_players.find(id);
  if (record == remote.remote_players.end()) return;
  proto::NetworkPlayer& p = record->second;
  const f32 heading = heading_from_rotation(p.rotation);
  p.is_alive = false;
  remote.pending_ragdolls.emplace_back(id, p.position, heading, direction, strength, p.velocity);
}

}  // namespace varlen::client
