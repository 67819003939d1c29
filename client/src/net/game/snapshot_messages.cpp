/*
 * Applies a server snapshot to the client's state and moves remote players smoothly between
 * snapshots. handle_game_state is the way in: it checks the tick with server_tick_in_reach,
 * applies glass, weapons and grenades, feeds poses to the movement tracks, updates the players and
 * then drops those no longer listed. Messages about deaths, respawns and damage can be lost, so
 * old state is compared with new and the missed change is made up. Between snapshots
 * advance_remote_interpolation writes poses from the tracks into the stored remote records.
 * RemoteInterpState holds the ticks that decide what counts as old.
 */
#include "client/net/game/snapshot_messages.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "client/net/game/player_lookup.hpp"
#include "client/net/game/player_messages.hpp"
#include "client/net/message_check.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/queues/net_sound_cues.hpp"
#include "client/state/queues/remote_events.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/received/local_senses.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/log.hpp"
#include "game/player.hpp"
#include "game/time_units.hpp"

namespace varlen::client::snapshot_messages {

using game::f32;
using game::f64;
using game::i8;
using game::PlayerId;
using game::u16;
using game::u32;
using game::u64;
using game::u8;
using game::usize;
using game::WeaponType;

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

bool is_thrown_grenade(u8 type) {
  return type >= static_cast<u8>(WeaponType::Flashbang) && type <= static_cast<u8>(WeaponType::HE);
}

// A pane whole here and broken on the server is broken with a queued event; the opposite case is
// put right without an effect. An id past the end of the loaded map's panes is skipped.
void apply_glass(MapScene& map_scene, EffectsState& effects,
                 const std::vector<proto::GlassPaneBaseline>& glass_panes) {
  std::vector<game::GlassPane>& panes = map_scene.glass_registry.panes;
  for (const proto::GlassPaneBaseline& entry : glass_panes) {
    const u16 i = entry.pane_id;
    if (i >= panes.size()) continue;
    game::GlassPane& pane = panes[i];
    if (pane.alive && !entry.alive) {
      // Marked at once, not when the effect is shown: the next snapshot with this pane finds it
      // broken and queues no second shatter.
      pane.alive = false;
      effects.pending_glass_breaks.push_back(PendingGlassBreak{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, i, i});
      VLOG_DEBUG(
          kTarget,
          "Snapshot-driven glass shatter recovery: pane {} (queued synthetic event — reliable copy lost "
          "or racing)",
          i);
    } else if (!pane.alive && entry.alive) {
      pane.alive = true;
    }
  }
}

// Each listed grenade is matched by server id, then as a local throw of its type that has no id
// yet, and failing both it is added while there is room. Positions are overwritten without a tick
// check, so the caller must not pass an older list. Grenades missing from the list are not removed
// here.
void apply_grenades(GrenadeState& grenade, BombTracking& bomb_tracking, NetSoundCues& sound_cues,
                    const std::vector<proto::NetworkGrenade>& grenades) {
  std::optional<std::pair<std::array<f32, 3>, glm::quat>> bomb;
  // A server keeps its list in order from snapshot to snapshot: the grenade after the one last
  // found is tried first. The known grenades by server id are made only when that misses, so a
  // slow frame's dozens of snapshots of many grenades cost one pass each, not a table each.
  thread_local std::unordered_map<u32, usize> by_id;
  // by_id outlives the call, so until it is rebuilt its positions belong to an earlier list. The
  // flag starts false on each call and makes the first miss clear it.
  bool indexed = false;
  usize expected_at = 0;
  const auto find_known = [&](u32 id) {
    // With 7, 8, 9 known and sent again, each is found at expected_at 0, 1, 2 and no table is
    // made. If 8 and 9 are sent, 8 fails at position 0, the table gives 1, and expected_at becomes
    // 2, where 9 is found at once.
    if (expected_at < grenade.grenades.size() && grenade.grenades[expected_at].id == id)
      return grenade.grenades.begin() + static_cast<std::ptrdiff_t>(expected_at);
    if (!indexed) {
      by_id.clear();
      for (usize i = 0; i < grenade.grenades.size(); ++i)
        if (grenade.grenades[i].id) by_id.try_emplace(*grenade.grenades[i].id, i);
      indexed = true;
    }
    const auto index = by_id.find(id);
    return index != by_id.end() ? grenade.grenades.begin() + static_cast<std::ptrdiff_t>(index->second)
                                : grenade.grenades.end();
  };
  for (const proto::NetworkGrenade& g : grenades) {
    const glm::quat rotation = unit_rotation_or_identity(g.rotation);
    const auto known = find_known(g.id);
    if (known != grenade.grenades.end()) {
      expected_at = static_cast<usize>(known - grenade.grenades.begin()) + 1;
      known->physics.position = g.position;
      known->physics.velocity = g.velocity;
      known->rotation = rotation;
      // One cue is queued however many bounces lie between two snapshots: a count going from 2 to
      // 5 gives one sound, at the newest position.
      if (known->last_seen_bounce_count != g.bounce_count) {
        sound_cues.pending_grenade_bounces.push_back(g.position);
        known->last_seen_bounce_count = g.bounce_count;
      }
    } else if (is_thrown_grenade(g.grenade_type)) {
      const auto type = static_cast<WeaponType>(g.grenade_type);
      // Our own throw, flown locally until the server names it.
      auto own = std::ranges::find_if(grenade.grenades,
                                      [&](const Grenade& c) { return !c.id && c.grenade_type == type; });
      if (own != grenade.grenades.end()) {
        // A grenade gets here by missing in find_known, which has built the table by then, so the
        // id can be added. Positions stay right because this function appends and does not erase.
        by_id.try_emplace(g.id, static_cast<usize>(own - grenade.grenades.begin()));
        own->id = g.id;
        own->physics.position = g.position;
        own->physics.velocity = g.velocity;
        own->rotation = rotation;
        own->last_seen_bounce_count = g.bounce_count;
      } else if (grenade.grenades.size() < message_bounds::kMaxGrenades) {
        by_id.try_emplace(g.id, grenade.grenades.size());
        expected_at = grenade.grenades.size() + 1;
        Grenade fresh;
        fresh.id = g.id;
        fresh.physics = GrenadePhysics{g.position, g.velocity, 0.0f};
        fresh.rotation = rotation;
        fresh.grenade_type = type;
        fresh.last_seen_bounce_count = g.bounce_count;
        grenade.grenades.push_back(fresh);
      }
    } else if (g.grenade_type == static_cast<u8>(WeaponType::Bomb)) {
      bomb = std::pair{std::array<f32, 3>{g.position.x, g.position.y, g.position.z}, g.rotation};
    }
  }
  // Stored even when empty: if the list holds no bomb, the pose from the last snapshot is cleared.
  bomb_tracking.dropped_bomb_pose = bomb;
}

PlayerSnapshot sample_of(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
                         i8 intent_x, i8 intent_z, u64 tick) {
  return PlayerSnapshot{position, rotation, velocity, intent_x, intent_z, tick};
}

// A death the snapshot shows (its message lost) gives the pose the death camera starts from.
std::optional<DeathCameraStart> apply_local_player(PlayerTallies& tallies, PeerRoster& roster, PlayerController& player,
                                                   LocalInventory& local_inventory, ServerCorrection& correction,
                                                   const Spectating& spectating, NetSoundCues& sound_cues,
                                                   LocalSenses& senses, ScenarioHarness& harness,
                                                   const join::ServerWarningGate& warn, const proto::NetworkPlayer& p,
                                                   u64 tick, bool baseline) {
  std::optional<DeathCameraStart> death;
  // Each tick is applied once. A late or repeated snapshot would set the scores back and could
  // undo a death or respawn already shown.
  if (tick <= tallies.my_last_snapshot_tick) return death;
  tallies.my_last_snapshot_tick = tick;

  // The first snapshot sets the counts without a cue, since they may not start at zero. Later, 3
  // kills here and 5 in the snapshot give missed = 2: one sound, but two KillScored records in a
  // scenario. Testing for more also keeps the unsigned subtraction from wrapping when the server's
  // count is lower.
  if (tallies.my_kd_authority_initialized && p.kills > tallies.my_kills) {
    const u32 missed = p.kills - tallies.my_kills;
    VARLEN_SERVER_WARN(warn, ServerWarning::SnapshotScore, kTarget,
                       "Recovered {} missed PlayerDied (killer side) via GameState.kills", missed);
    sound_cues.pending_kill_confirm_sound = true;
    if (harness.test_player)
      for (u32 i = 0; i < missed; ++i) ScenarioLink(harness).record(KillScored{});
  }
  tallies.my_kd_authority_initialized = true;
  tallies.my_kills = p.kills;
  tallies.my_deaths = p.deaths;
  tallies.my_assists = p.assists;
  tallies.my_flash_assists = p.flash_assists;
  tallies.my_team_flashes = p.team_flashes;
  tallies.my_enemies_flashed = p.enemies_flashed;
  tallies.my_score = p.score;

  if (p.team != roster.local_team) {
    VLOG_SERVER_INFO(warn, 0, kTarget, "Local team snapped from snapshot: {} -> {}",
                     game::team_name(roster.local_team), game::team_name(p.team));
    roster.local_team = p.team;
    if (harness.test_player) ScenarioLink(harness).record(LocalTeamChanged{p.team});
  }
  senses.local_flash_peak = p.flash_peak;
  senses.local_flash_duration_remaining = p.flash_duration_remaining;
  senses.local_tinnitus_level = p.tinnitus_level;

  game::PlayerState& state = player.state;
  if (!spectating.observer && p.is_alive != state.is_alive) {
    roster.last_life_event_ticks[p.id] = game::Tick(tick);
    if (!p.is_alive) {
      state.is_alive = false;
      death = DeathCameraStart{state.eye_position(), state.yaw, state.pitch, kDeathCamSeconds};
      correction.pending_spectator_mode = SpectatorMode::DeathCam;
      if (harness.test_player) ScenarioLink(harness).record(Died{});
      // A baseline is the server's whole record, so a difference from it is no sign of a lost
      // message and is not warned about.
      if (!baseline)
        VARLEN_SERVER_WARN(warn, ServerWarning::LocalDeath, kTarget,
                           "Recovered missed PlayerDied via GameState ({})", "packet loss");
    } else {
      player_messages::spawn_reset_local_player(player, local_inventory, p.position, heading_from_rotation(p.rotation));
      // Predictions made before the respawn belong to the old place and must not be carried over
      // to the new one.
      reset_prediction(correction);
      correction.pending_spectator_mode = SpectatorMode::None;
      if (!baseline)
        VARLEN_SERVER_WARN(warn, ServerWarning::LocalRespawn, kTarget,
                           "Recovered missed PlayerRespawned via GameState ({})", "packet loss");
    }
  }

  // A snapshot only ever lowers it: it may trail a heal the client already applied. A baseline is
  // the server's whole record and stands either way: after a change of map it is whole again. The
  // message check keeps the health finite and at least 0; the test stays for direct callers.
  const f32 local = state.health.get();
  // Outside a baseline, 100 here and 99.6 in the snapshot changes nothing, because the gap is
  // within 0.5, while 80 sets 80. With 50 here, 80 changes nothing either. A baseline takes the
  // server's value in all three cases, in this branch or the next.
  if (p.is_alive && state.is_alive && std::isfinite(p.health) && local > p.health + 0.5f) {
    if (!baseline)
      VARLEN_SERVER_WARN(warn, ServerWarning::LocalDamage, kTarget,
                         "Recovered missed PlayerDamaged via GameState.health ({:.1f} → {:.1f})", local,
                         p.health);
    state.health = game::Hp(std::max(p.health, 0.0f));
  } else if (baseline && p.is_alive && state.is_alive && std::isfinite(p.health)) {
    state.health = game::Hp(std::max(p.health, 0.0f));
  }
  correction.pending_reconcile = PendingReconcile{p.acked_client_tick, p.position, p.velocity};
  return death;
}

// Death and respawn are found by comparing the stored record with the new one before it is
// replaced. A player without a record counts as not alive, so a living newcomer takes the respawn
// path.
void apply_remote_player(RemoteInterpState& interp, RemotePlayers& remote, RemoteEvents& events,
                         RemoteAnimations& animations, PeerRoster& roster,
                         const game::PlayerState& local_state, const join::ServerWarningGate& warn,
                         proto::NetworkPlayer&& p, u64 tick) {
  const PlayerId id = p.id;
  // Comes before the tick test: a late snapshot is no use as the current record, but its pose can
  // still fill a gap in the track.
  push_remote_snapshot(interp, id,
                       sample_of(p.position, p.rotation, p.velocity, p.intent_x, p.intent_z, tick));
  auto last = interp.remote_player_last_tick.find(id);
  if (tick <= (last != interp.remote_player_last_tick.end() ? last->second : 0)) return;

  auto stored = remote.remote_players.find(id);
  const bool was_alive = stored != remote.remote_players.end() && stored->second.is_alive;
  const bool alive = p.is_alive;
  if (was_alive != alive) roster.last_life_event_ticks[id] = game::Tick(tick);
  interp.remote_player_last_tick[id] = tick;
  const glm::vec3 position = p.position;
  const glm::vec3 velocity = p.velocity;
  remote.remote_players.insert_or_assign(id, std::move(p));

  if (was_alive && !alive) {
    glm::vec3 direction(0.0f);
    f32 strength = 0.0f;
    // A living local player is taken as the source, so the body is pushed away from them: an
    // offset of (3, 0, 4) has length 5 and gives direction (0.6, 0, 0.8) at strength 15. Otherwise
    // the body carries on along its own velocity at 7.5. The squared limits stand for a distance
    // of 0.1 and a speed of 0.5, and keep a zero vector from being divided by its length.
    if (local_state.is_alive) {
      const glm::vec3 d = position - local_state.position.vec();
      if (glm::dot(d, d) > 0.01f) direction = d / glm::length(d), strength = 15.0f;
    } else if (glm::dot(velocity, velocity) > 0.25f) {
      direction = velocity / glm::length(velocity), strength = 7.5f;
    }
    VARLEN_SERVER_WARN(
        warn, ServerWarning::RemoteDeath, kTarget,
        "Recovered missed PlayerDied for remote {} via GameState (synthesized ragdoll, impulse={:.0f})",
        id.value, strength);
    player_messages::queue_remote_ragdoll(events, remote, id, direction, strength);
  } else if (!was_alive && alive) {
    // Interpolation starts afresh from the next snapshot.
    interp.interp_tracks.erase(id);
    animations.remote_anim_states.erase(id);
  }
}

// present must be sorted for the binary search and must include the held players, because whoever
// is not found in it is removed. The movement tracks stay behind until the next frame update of
// advance_remote_interpolation.
void remove_departed(RemotePlayers& remote, RemoteInterpState& interp, PeerRoster& roster,
                     ScenarioHarness& harness, const match_events::PlayerLookup& players,
                     const join::ServerWarningGate& warn, std::span<const PlayerId> present,
                     u64 tick) {
  std::vector<PlayerId> departed;
  for (const auto& [id, record] : remote.remote_players)
    if (!std::ranges::binary_search(present, id)) departed.push_back(id);
  // One snapshot's departures are told together, a few lines at most, and at most once a second.
  u32 held = 0;
  const bool tell = !departed.empty() && join::pass_server_warning(warn, ServerWarning::SnapshotRoster, held);
  usize told = 0;
  for (const PlayerId id : departed) {
    std::string name = match_events::resolve_player_name(players, id);
    // With 11 departures eight lines are written and the eighth carries the note of lines held
    // back; with three, the third does. Players beyond the limit are removed just the same.
    if (tell && told < kDepartureLines)
      VLOG_WARN(kTarget, "Reconciled stale remote player {} ({}) from snapshot tick {} (missed PlayerLeft){}",
                id.value, shown_text(name, message_bounds::kMaxNameChars), tick,
                game::log::held_back_note(++told == std::min(departed.size(), kDepartureLines) ? held : 0));
    if (harness.test_player) ScenarioLink(harness).record(RemoteLeft{std::move(name), id});
    remote.remote_players.erase(id);
    // Set, not erased, so that a snapshot from before the departure fails the tick test in
    // apply_remote_player and cannot bring the player back.
    interp.remote_player_last_tick[id] = tick;
    roster.peer_client_ids.erase(id);
    roster.peer_ready.erase(id);
    roster.peer_short_consent.erase(id);
    roster.peer_money.erase(id);
  }
}

// The network diagnostics are lines of the frame's tick.
constexpr std::string_view kNetdiagTarget = "client::game_tick";

// Names are found by number, so their order must follow AnimationState. A value past the end gives
// a question mark and does not read beyond the table.
std::string_view animation_state_name(game::AnimationState state) {
  static constexpr std::string_view kNames[] = {"Idle",     "Walking",   "Running",    "Jumping",
                                                "Falling",  "Landing",   "CrouchIdle", "CrouchWalking",
                                                "Shooting", "Reloading", "Throwing",   "KnifeAttacking",
                                                "Planting", "Defusing",  "Dead"};
  const auto i = static_cast<usize>(state);
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

}  // namespace game_net_gamestate_detail

using namespace game_net_gamestate_detail;

// Returns a camera start when the snapshot shows a local death not yet known here. It is taken by
// value because weapons and player records are moved out of it. One that is older but still in
// reach counts in part: its glass and poses are used, its weapons, grenades and list of who is
// present are not.
std::optional<DeathCameraStart> handle_game_state(
    RemoteInterpState& interp, RemotePlayers& remote, RemoteEvents& events, RemoteAnimations& animations,
    GroundWeapons& ground, GrenadeState& grenade,
    BombTracking& bomb, MapScene& map_scene, ConnectionState& connection, PeerRoster& roster,
    PlayerTallies& tallies, PlayerController& player, LocalInventory& local_inventory, ServerCorrection& correction,
    const Spectating& spectating, EffectsState& effects, NetSoundCues& sound_cues, LocalSenses& senses,
    ScenarioHarness& harness, const std::string& local_name, const join::ServerWarningGate& warn,
    Snapshot snapshot) {
  const std::function<Instant()>& clock = warn.clock;
  const u64 tick = snapshot.tick.value;
  if (!server_tick_in_reach(interp, tick, clock)) {
    const Instant now = clock();
    // Without a receive time the snapshot is dropped. That time belongs to the last snapshot that
    // moved the tick forward, since update_snapshot_jitter leaves it alone for late ones.
    const bool stale =
        interp.last_snapshot_recv &&
        std::chrono::duration<f64>(now - interp.last_snapshot_recv->first).count() > kTickReanchorSeconds;
    if (!stale) {
      VARLEN_SERVER_WARN(
          warn, ServerWarning::SnapshotTick, kTarget,
          "Dropped GameState from the server: tick {} is out of reach of the last accepted tick {}", tick,
          interp.latest_server_tick);
      return std::nullopt;
    }
    VARLEN_SERVER_WARN(warn, ServerWarning::SnapshotTick, kTarget,
                       "No GameState accepted for {:.0f}s: taking tick {} afresh (was {})",
                       kTickReanchorSeconds, tick, interp.latest_server_tick);
    // Ticks of the old clock must go together. If the new clock starts at 100 and a player's last
    // tick stayed at 90000, that player's record would not change again until tick 90001.
    interp.latest_server_tick = 0;
    tallies.my_last_snapshot_tick = 0;
    interp.remote_player_last_tick.clear();
    local_inventory.last_inventory_ticks.clear();
    bomb.last_bomb_state_tick = {};
    interp.last_snapshot_recv.reset();
    interp.smoothed_render_clock.reset();
    interp.remote_interp_floor_tick = 0;
    interp.interp_tracks.clear();
  }
  apply_glass(map_scene, effects, snapshot.glass_panes);
  if (tick >= interp.latest_server_tick) {
    ground.latest_dropped_weapons = std::move(snapshot.dropped_weapons);
    apply_grenades(grenade, bomb, sound_cues, snapshot.grenades);
  }
  // The frames list the local player too: a track for it would be made and dropped every frame.
  for (const proto::PosFrame& frame : snapshot.pos_frames)
    for (const proto::PosFrameEntry& e : frame.players)
      if (connection.my_player_id != e.id)
        push_remote_snapshot(
            interp, e.id, sample_of(e.position, e.rotation, e.velocity, e.intent_x, e.intent_z, frame.tick.value));
  interp.latest_server_tick = std::max(interp.latest_server_tick, tick);
  update_snapshot_jitter(interp, connection, tick, clock());

  // The maximum is already taken, so this is true for a snapshot that arrived behind a newer one:
  // with 500 accepted, 498 is old, while 500 and 503 are not.
  const bool old = tick < interp.latest_server_tick;
  // The players listed, in order of id: kept from snapshot to snapshot, so that a slow frame's
  // dozens of snapshots of a full roster make no set each.
  thread_local std::vector<PlayerId> present;
  present.clear();
  if (!old) {
    for (const proto::NetworkPlayer& p : snapshot.players) present.push_back(p.id);
    // Held players are still in the match though they have no record in snapshot.players. Left
    // out, they would be removed as departed.
    present.insert(present.end(), snapshot.held_players.begin(), snapshot.held_players.end());
    std::ranges::sort(present);
  }
  std::optional<DeathCameraStart> death;
  for (proto::NetworkPlayer& p : snapshot.players) {
    if (!p.name.empty()) roster.name_cache[p.id] = p.name;
    if (connection.my_player_id == p.id) {
      if (auto died = apply_local_player(tallies, roster, player, local_inventory, correction, spectating, sound_cues,
                                         senses, harness, warn, p, tick, snapshot.baseline))
        death = died;
    } else
      apply_remote_player(interp, remote, events, animations, roster, player.state, warn, std::move(p), tick);
  }
  if (!old)
    remove_departed(remote, interp, roster, harness, {connection, remote, roster, local_name, player.state},
                    warn, present, tick);
  return death;
}

// Stops a stray tick from becoming the latest and making the good ones after it look old. Behind,
// the limit is five seconds of ticks; ahead, it grows with the wait, so after two quiet seconds it
// is seven.
bool server_tick_in_reach(const RemoteInterpState& interp, u64 tick, const std::function<Instant()>& clock) {
  // Before the first accepted snapshot of a connection or map there is nothing to measure from.
  if (interp.latest_server_tick == 0) return true;
  if (tick < interp.latest_server_tick) return interp.latest_server_tick - tick <= kTickReach;
  u64 reach = kTickReach;
  if (interp.last_snapshot_recv) {
    const f64 since = std::chrono::duration<f64>(clock() - interp.last_snapshot_recv->first).count();
    // A clock that stands still or runs back adds nothing. The cap of a million seconds bounds the
    // product, since converting a double too large for u64 is undefined.
    if (since > 0.0)
      reach += static_cast<u64>(std::min(since, 1e6) * static_cast<f64>(game::kTicksPerSecond));
  }
  return tick - interp.latest_server_tick <= reach;
}

void push_remote_snapshot(RemoteInterpState& interp, PlayerId id, const PlayerSnapshot& sample) {
  if (sample.server_tick < interp.remote_interp_floor_tick) return;
  auto track = interp.interp_tracks.find(id);
  if (track == interp.interp_tracks.end())
    track = interp.interp_tracks.emplace(id, InterpTrack::make()).first;
  insert_snapshot(track->second, sample);
}

// Compares the time between two arrivals with the time between their ticks. Snapshots whose ticks
// are 50 ms apart but which arrive 70 ms apart deviate by 20 ms.
void update_snapshot_jitter(RemoteInterpState& interp, ConnectionState& connection, u64 tick, Instant now) {
  if (!interp.last_snapshot_recv) {
    interp.last_snapshot_recv = std::pair{now, tick};
    return;
  }
  const auto [then, then_tick] = *interp.last_snapshot_recv;
  // Late and repeated snapshots say nothing about spacing, and for a late one the unsigned
  // difference below would wrap.
  if (tick <= then_tick) return;
  const f64 deviation =
      std::abs(std::chrono::duration<f64>(now - then).count() - static_cast<f64>(tick - then_tick) / static_cast<f64>(game::kTicksPerSecond));
  // With 4 ms on record, a deviation of 20 ms gives a diff of 16, and half of it brings the record
  // to 12. If 4 ms follows, the diff is -8, and 1/128 of it takes off 0.0625 ms.
  const f64 diff = deviation - connection.snapshot_jitter_secs;
  // Rises fast, decays slowly.
  connection.snapshot_jitter_secs += diff > 0.0 ? diff * 0.5 : diff * 0.0078125;
  interp.last_snapshot_recv = std::pair{now, tick};
  // The peak is held for two seconds. A larger deviation replaces it at once and restarts the
  // time; a smaller one has to wait until the time is up.
  if (!connection.snapshot_jitter_peak_deadline || now >= *connection.snapshot_jitter_peak_deadline ||
      deviation > connection.snapshot_jitter_peak_secs) {
    connection.snapshot_jitter_peak_secs = deviation;
    connection.snapshot_jitter_peak_deadline = now + std::chrono::seconds(2);
  }
}

// The poses go straight into the stored remote records, so readers see the smoothed pose until a
// newer snapshot replaces the record. A track whose player has no record yet is passed over. With
// frame_update false the poses still move, but no track is removed and the last render tick stays.
void advance_remote_interpolation(RemoteInterpState& interp, RemotePlayers& remote, RemoteAnimations& animations,
                                  ConnectionState& connection,
                                  Instant now, bool frame_update, bool trace) {
  if (!interp.last_snapshot_recv) return;
  const f64 value = advance_render_clock(interp.smoothed_render_clock, *interp.last_snapshot_recv, now);
  interp.smoothed_render_clock = std::pair{now, value};
  if (frame_update) connection.last_interp_instant = now;

  for (auto& [id, track] : interp.interp_tracks) {
    if (track.buffer.empty()) continue;
    auto record = remote.remote_players.find(id);
    if (record == remote.remote_players.end()) continue;
    const PlayerSnapshot pose = interpolate_snapshot(track.buffer, value);
    proto::NetworkPlayer& p = record->second;
    p.rotation = pose.rotation;
    p.position = pose.position;
    p.velocity = pose.velocity;
    p.intent_x = pose.intent_x;
    p.intent_z = pose.intent_z;
    if (trace)
      VLOG_INFO(kInterpTarget, "[INTERP] pid={} render_tick={:.2f} pose_tick={} pos=({:.3f},{:.3f},{:.3f})",
                id.value, value, pose.server_tick, pose.position.x, pose.position.y, pose.position.z);
    if (!animations.remote_anim_states.contains(id))
      animations.remote_anim_states.emplace(id, RemoteAnimState::make(p.velocity, p.is_alive, p.is_grounded));
  }
  if (!frame_update) return;
  // Clears the tracks that remove_departed left and those of players known from position frames
  // alone. It follows the loop, which walks the same map.
  std::erase_if(interp.interp_tracks,
                [&](const auto& entry) { return !remote.remote_players.contains(entry.first); });
  interp.last_remote_render_tick = std::max(value, 0.0);
}

// The network diagnostics of one second: the client's line and one remote's, the one whose
// animation changed most in the window (the lowest id of a tie) with a count of the rest, whose
// window counts start again. A line for every remote would be a line a second for each player a
// server lists, 255 in a full match.
void log_netdiag_lines(const RemoteInterpState& interp, RemoteAnimations& animations, const RemotePlayers& remote,
                       const ConnectionState& connection, bool presents_characters) {
  using namespace game_net_gamestate_detail;
  // A host's bot receives over the loopback from its own host: its jitter is the host's to see.
  if (presents_characters)
    VLOG_INFO(kNetdiagTarget, "[NETDIAG] client remotes={} jitter={:.2f}ms latest_server_tick={}",
              remote.remote_players.size(), connection.snapshot_jitter_secs * 1000.0,
              interp.latest_server_tick);
  // Holds a copy of the state: the loop zeroes each window count right after looking at it, and
  // the line below still prints the busiest one's.
  std::optional<std::pair<PlayerId, RemoteAnimState>> busiest;
  u64 transitions = 0;
  for (auto& [id, anim] : animations.remote_anim_states) {
    transitions += anim.transitions_this_window;
    if (!busiest || anim.transitions_this_window > busiest->second.transitions_this_window ||
        (anim.transitions_this_window == busiest->second.transitions_this_window &&
         id.value < busiest->first.value))
      busiest = std::pair{id, anim};
    anim.transitions_this_window = 0;
  }
  // A host's bot animates no character: their states are nobody's to read, and ten bots telling
  // each other's would be most of a hosted match's log.
  // A second in which no remote's animation changed has nothing to tell of them.
  if (busiest && transitions > 0 && presents_characters) {
    const auto& [id, anim] = *busiest;
    const auto record = remote.remote_players.find(id);
    // A peer's name is theirs to choose: cut, and no control character reaches the log.
    const std::string name = record != remote.remote_players.end()
                                 ? shown_text(record->second.name, message_bounds::kMaxNameChars)
                                 : "?";
    // Take ids 2, 5 and 9 with 4, 7 and 7 changes: 5 is told, and the note speaks of 3 remotes and
    // 18 transitions, its own included.
    const usize others = animations.remote_anim_states.size() - 1;
    const std::string rest =
        others == 0 ? std::string()
                    : fmt::format(" (of {} remotes; {} transitions in all)", others + 1, transitions);
    const glm::vec3 v = anim.smoothed_velocity;
    VLOG_INFO(kNetdiagTarget,
              "[NETDIAG] pid={} name={} state={} transitions={} smoothed_v_h={:.2f} v_y={:.2f} grounded={}{}",
              id.value, name, animation_state_name(anim.last_state), anim.transitions_this_window,
              std::hypot(v.x, v.z), v.y, anim.smoothed_grounded, rest);
  }
}

}  // namespace varlen::client::snapshot_messages
