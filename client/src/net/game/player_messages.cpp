/*
 * Applies the server's messages about hits, deaths, respawns, shots, sounds and dropped weapons.
 * The handlers update the local player and the tallies directly, but queue sounds, blood, ragdolls
 * and remote shots as pending entries for other code to play. Death and respawn share
 * last_life_event_ticks, which lets a late message be told from a new one, and
 * pending_spectator_mode, where a respawn overrides a death. Messages about the local player and
 * about others take different paths, decided by is_local.
 */
#include "client/net/game/player_messages.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "client/state/connection/bot_state.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/shown/screen_flashes.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/queues/net_sound_cues.hpp"
#include "client/state/queues/remote_events.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/log.hpp"
#include "game/player.hpp"
#include "game/protocol/kill_feed.hpp"
#include "game/protocol/server_message.hpp"
#include "game/time_units.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client::player_messages {

using game::PlayerId;
using game::u64;
using game::usize;
namespace proto = game::protocol;

// Puts the local player back to a fresh state at the spawn point: full health, no motion, level
// view, the given yaw. Weapons are kept; just the selection changes.
void spawn_reset_local_player(PlayerController& player, LocalInventory& local_inventory, glm::vec3 position, f32 yaw) {
  game::PlayerState& s = player.state;
  s.position = game::WorldPos(position);
  s.velocity = {};
  s.health = game::Hp(100.0f);
  s.pitch = 0.0f;
  s.crouch_progress = 0.0f;
  s.jump_press_consumed = false;
  s.ground_time = 0.0f;
  // These three start at one second and not at zero, so that a fresh spawn does not look as if the
  // player had jumped or left the ground this moment.
  s.air_jump_press_time = 1.0f;
  s.time_since_grounded = 1.0f;
  s.time_since_last_jump = 1.0f;
  s.air_feet_lift = 0.0f;
  s.is_grounded = false;
  s.is_crouching = false;
  s.is_alive = true;
  s.was_grounded = false;
  // Contacts belong to the place of death and would be wrong at the new position.
  s.wall_contact_normals.clear();
  s.yaw = yaw;

  game::WeaponInventory& weapons = player.weapons;
  // Takes the first slot that can be selected, in this order, whatever was in hand before.
  for (const game::WeaponSlot slot :
       {game::WeaponSlot::Primary, game::WeaponSlot::Pistol, game::WeaponSlot::Knife})
    if (weapons.can_select(slot)) {
      weapons.switch_to_slot(slot);
      break;
    }
  // With only the knife, the next inventory update draws the best weapon.
  local_inventory.respawn_redraw_pending = weapons.current_slot == game::WeaponSlot::Knife;
}

// Queues the body's fall with the player's last known place, heading and velocity. A player
// without a record is skipped, as there is nothing to place the body by. Marking the record dead
// is also what makes handle_player_died drop a second message about the same death.
void queue_remote_ragdoll(RemoteEvents& events, RemotePlayers& remote, PlayerId id, glm::vec3 direction, f32 strength) {
  auto record = remote.remote_players.find(id);
  if (record == remote.remote_players.end()) return;
  proto::NetworkPlayer& p = record->second;
  const f32 heading = heading_from_rotation(p.rotation);
  p.is_alive = false;
  events.pending_ragdolls.emplace_back(id, p.position, heading, direction, strength, p.velocity);
}

namespace game_net_player_detail {

constexpr std::string_view kPlayerTarget = "client::game_net_player";
constexpr usize kCombatLogLength = 10;
constexpr usize kMaxDamageIndicators = 6;
constexpr f32 kIndicatorSeconds = 1.5f;
// In radians, about 15 degrees.
constexpr f32 kIndicatorMerge = 0.26f;
constexpr usize kKillFeedLength = 32;
constexpr f32 kKillFeedSeconds = 10.0f;
constexpr f32 kLocalDeathCamSeconds = 1.5f;
constexpr f32 kBombDeathFlash = 0.9f;
constexpr glm::vec3 kSoundRaise{0.0f, 1.8f, 0.0f};
constexpr std::string_view kPickupSound = "data/sounds/player/weapon_pickup.ogg";

f32 blood_height(proto::Hitbox zone) {
  switch (zone) {
    case proto::Hitbox::Head:
      return 1.692f;
    case proto::Hitbox::Chest:
      return 1.296f;
    case proto::Hitbox::Stomach:
      return 0.99f;
    case proto::Hitbox::LeftArm:
    case proto::Hitbox::RightArm:
      return 1.26f;
    case proto::Hitbox::LeftLeg:
    case proto::Hitbox::RightLeg:
    case proto::Hitbox::UpperLeg:
      return 0.756f;
    case proto::Hitbox::LowerLeg:
      return 0.324f;
  }
  // Reached by a value outside the named zones, which is treated like the stomach.
  return 0.99f;
}

torvu::Color team_color(game::Team team) {
  switch (team) {
    case game::Team::Red:
      return torvu::Color{220, 80, 80, 255};
    case game::Team::Blue:
      return torvu::Color{100, 150, 255, 255};
    case game::Team::Spectator:
      break;
  }
  // Spectator and values outside the enum share this light grey.
  return torvu::Color{220, 220, 220, 255};
}

// Adds an entry at the back with the game tick turned into seconds, and drops the oldest from the
// front beyond ten.
void push_combat_event(PlayerTallies& tallies, u64 game_tick, CombatEventType kind, std::string other,
                       std::string weapon, std::string zone, f32 damage) {
  tallies.combat_log.push_back(
      CombatEvent{static_cast<f32>(game_tick) / static_cast<f32>(game::kTicksPerSecond), kind,
                  std::move(other), std::move(weapon), damage, std::move(zone)});
  while (tallies.combat_log.size() > kCombatLogLength) tallies.combat_log.pop_front();
}

// Shows the direction a hit came from. A hit close to an existing direction renews that entry with
// the new angle and the full time, so steady fire from one place does not fill the list.
void add_damage_indicator(MatchNotices& notices, f32 angle) {
  auto& list = notices.damage_indicators;
  auto near = std::ranges::find_if(list, [&](const std::pair<f32, f32>& d) {
    // The remainder takes the shorter way round the circle. Angles 3.1 and -3.1 differ by 6.2, but
    // the remainder by 2 pi is about -0.08, so they count as near.
    return std::fabs(std::remainder(d.first - angle, 2.0f * std::numbers::pi_v<f32>)) < kIndicatorMerge;
  });
  if (near != list.end()) {
    *near = {angle, kIndicatorSeconds};
    return;
  }
  list.emplace_back(angle, kIndicatorSeconds);
  // The front entry is the one added first; a renewed entry keeps its place and can still be the
  // one to go.
  if (list.size() > kMaxDamageIndicators) list.erase(list.begin());
}

// Whether the player is not the one a follow camera watches (its sounds then are someone else's).
bool not_followed(const Spectating& spectating, const ConnectionState& connection, PlayerId id) {
  // Following someone, that player's sounds are the near ones; in free roam nobody's are. Without
  // a camera of either kind, or in the death camera, it is the local player's own.
  switch (spectating.spectator_mode) {
    case SpectatorMode::FollowPlayer:
      return spectating.spectated_player_id != id;
    case SpectatorMode::FreeRoam:
      return true;
    case SpectatorMode::None:
    case SpectatorMode::DeathCam:
      break;
  }
  return !match_events::is_local(connection, id);
}

// Builds one line of the kill feed. Names and teams are looked up as they are now, so a player who
// is unknown at this moment gets a fallback name and no team colour.
void push_kill_feed_line(MatchNotices& notices, const match_events::PlayerLookup& players,
                         const server_msg::PlayerDied& m) {
  proto::KillFeedDeath death;
  death.kill_type = m.kill_type;
  death.victim = match_events::shown_name(players, m.victim_id);
  const std::optional<game::Team> victim_team = match_events::player_team(players, m.victim_id);
  death.victim_team = victim_team.value_or(game::Team::Spectator);
  std::optional<game::Team> killer_team;
  // Assisters are listed with a killer; a death without one leaves them out of the line.
  if (m.killer_id) {
    death.killer = match_events::shown_name(players, *m.killer_id);
    killer_team = match_events::player_team(players, *m.killer_id);
    // A suicide or an unknown side never reads as a team kill.
    death.killer_team =
        (*m.killer_id != m.victim_id && victim_team && killer_team) ? *killer_team : game::Team::Spectator;
    // The message is const, so a copy is sorted, largest share first: shares 0.2 and 0.5 come out
    // as 0.5, 0.2. The stable sort keeps the server's order among equal shares.
    std::vector<std::pair<PlayerId, f32>> assists = m.assisters;
    std::ranges::stable_sort(assists, std::ranges::greater{}, &std::pair<PlayerId, f32>::second);
    for (const auto& [id, share] : assists) death.assisters.push_back(match_events::shown_name(players, id));
    if (m.flash_assister) death.flash_assister = match_events::shown_name(players, *m.flash_assister);
  }
  proto::KillFeedMessage line = proto::compose_kill_feed_line(death);
  KillFeedEntry entry;
  entry.text = std::move(line.text);
  // The colour follows the killer's real team, not death.killer_team, which is Spectator for a
  // suicide; the name still gets its side's colour there.
  if (killer_team)
    for (const proto::CharSpan& span : line.killer_spans)
      entry.spans.emplace_back(span, team_color(*killer_team));
  if (victim_team)
    for (const proto::CharSpan& span : line.victim_spans)
      entry.spans.emplace_back(span, team_color(*victim_team));
  entry.time_remaining = kKillFeedSeconds;
  // Newest first, so the cut below removes the oldest lines.
  notices.kill_feed_entries.insert(notices.kill_feed_entries.begin(), std::move(entry));
  if (notices.kill_feed_entries.size() > kKillFeedLength) notices.kill_feed_entries.resize(kKillFeedLength);
}

}  // namespace game_net_player_detail

using namespace game_net_player_detail;

// One message can matter in three ways, handled in turn: as an effect in the world that others
// cause and see, as a hit by the local player, and as damage to the local player. The early
// returns rely on this order.
void handle_player_hit(PlayerTallies& tallies, MatchNotices& notices, NetSoundCues& sound_cues,
                       EffectsState& effects, PlayerController& player, ScenarioHarness& harness,
                       const match_events::PlayerLookup& players, u64 game_tick,
                       const join::ServerWarningGate& warn, const server_msg::PlayerDamaged& m) {
  const ConnectionState& connection = players.connection;
  const RemotePlayers& remote = players.remote;
  const bool head = m.hitbox == proto::Hitbox::Head;
  // Collisions and self damage draw no blood and make no impact sound.
  if (!m.collision && m.attacker_id != m.victim_id) {
    if (!match_events::is_local(connection, m.victim_id))
      if (auto victim = remote.remote_players.find(m.victim_id); victim != remote.remote_players.end())
        sound_cues.pending_bystander_flesh_impact.emplace_back(victim->second.position + glm::vec3(0.0f, 0.9f, 0.0f),
                                                    m.hitbox);
    if (const std::optional<glm::vec3> victim = match_events::player_position(players, m.victim_id)) {
      // Points from the victim to the attacker. Straight up is the fallback for an attacker who is
      // unknown or stands at the same spot, where normalizing a zero vector would give NaN.
      glm::vec3 direction(0.0f, 1.0f, 0.0f);
      if (const std::optional<glm::vec3> attacker = match_events::player_position(players, m.attacker_id))
        if (glm::distance(*attacker, *victim) > 0.0001f) direction = glm::normalize(*attacker - *victim);
      effects.pending_blood_vfx.emplace_back(*victim + glm::vec3(0.0f, blood_height(m.hitbox), 0.0f), direction,
                                     head);
    }
  }
  // Without an id of its own the client can be neither attacker nor victim.
  if (!connection.my_player_id) return;
  const PlayerId me = *connection.my_player_id;

  // Damage to oneself does not count as a hit.
  if (m.attacker_id == me && m.victim_id != me) {
    if (head)
      sound_cues.pending_headshot_sound = true;
    else
      sound_cues.pending_hit_confirm_sound = true;
    tallies.my_damage += m.damage;
    ++tallies.session_shots_hit;
    if (head) ++tallies.session_headshots;
    push_combat_event(
        tallies, game_tick, CombatEventType::Hit, match_events::shown_name(players, m.victim_id),
        std::string(player.weapons.current_weapon().def().name), head ? "HEAD" : "body", m.damage);
  }
  if (m.victim_id != me) return;

  // The boundary check made the health finite and at least 0.
  player.state.health = game::Hp(m.health);
  // A collision changes the health and leaves it at that: no hit sound, no direction indicator, no
  // entry in the combat log.
  if (m.collision) {
    VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "Took {} player collision damage, health: {}", m.damage, m.health);
    if (harness.test_player) ScenarioLink(harness).record(DamageTaken{m.damage, true});
    return;
  }
  if (m.attacker_id == me) {
    VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "Took {} self damage, health: {}", m.damage, m.health);
    return;
  }
  VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "Took {} damage, health: {}", m.damage, m.health);
  sound_cues.pending_took_hit_sound = m.hitbox;
  if (head) sound_cues.pending_headshot_sound = true;
  // An attacker without a record gives no direction, but the hit is still logged below.
  const auto attacker = remote.remote_players.find(m.attacker_id);
  if (attacker != remote.remote_players.end()) {
    const glm::vec3 here = player.state.position.vec();
    const f32 dx = attacker->second.position.x - here.x;
    const f32 dz = attacker->second.position.z - here.z;
    // The angle is 0 towards +z and grows towards +x: an attacker 5 units along +x gives atan2(5,
    // 0), about 1.57. It is a world direction, with the player's own yaw not taken off. With both
    // distances near zero there is no direction to show.
    if (std::fabs(dx) > 0.0001f || std::fabs(dz) > 0.0001f) add_damage_indicator(notices, std::atan2(dx, dz));
  }
  push_combat_event(tallies, game_tick, CombatEventType::Received,
                    match_events::shown_name(players, m.attacker_id), std::string(), head ? "HEAD" : "body",
                    m.damage);
  if (harness.test_player) ScenarioLink(harness).record(DamageTaken{m.damage, false});
  if (match_events::is_bot_client(harness) && attacker != remote.remote_players.end())
    ScenarioLink(harness).bot_hit_from(attacker->second.position);
}

// Applies a death once and returns where the death camera starts if the victim is the local
// player, otherwise nullopt. Late and repeated messages are sorted out first, before anything is
// counted or shown.
std::optional<DeathCameraStart> handle_player_died(
    PeerRoster& roster, RemotePlayers& remote, RemoteEvents& events, MatchNotices& notices, PlayerTallies& tallies,
    PlayerController& player, ScreenFlashes& flashes, ServerCorrection& correction, NetSoundCues& sound_cues,
    ScenarioHarness& harness, const ConnectionState& connection, const std::string& local_name, u64 game_tick,
    const join::ServerWarningGate& warn, const server_msg::PlayerDied& m) {
  const match_events::PlayerLookup players{connection, remote, roster, local_name, player.state};
  const PlayerId victim = m.victim_id;
  std::optional<DeathCameraStart> death;
  // A death older than the last known life event is dropped: if a respawn was stored at tick 900,
  // a death of tick 880 arriving after it must not kill the player again. An equal tick passes on
  // to the next check.
  if (auto last = roster.last_life_event_ticks.find(victim);
      last != roster.last_life_event_ticks.end() && last->second > m.tick)
    return death;
  const auto record = remote.remote_players.find(victim);
  // Catches the repeated message, as the first one has already marked the victim dead. A remote
  // victim without a record cannot be checked this way and still gets its line in the feed.
  if (match_events::is_local(connection, victim)
          ? !player.state.is_alive
          : record != remote.remote_players.end() && !record->second.is_alive)
    return death;
  // Stored only for a death that is accepted, so a dropped message does not move the mark.
  roster.last_life_event_ticks[victim] = m.tick;
  push_kill_feed_line(notices, players, m);

  const std::string killer_name = m.killer_id ? match_events::shown_name(players, *m.killer_id) : std::string();
  const std::string weapon = proto::get_kill_type_weapon_name(m.kill_type);
  const bool by_bomb = std::holds_alternative<proto::KillType::Bomb>(m.kill_type.value);
  // Read before a ragdoll marks the record dead; the thump needs the position.
  const std::optional<glm::vec3> victim_position = match_events::player_position(players, victim);
  if (match_events::is_local(connection, victim)) {
    game::PlayerState& s = player.state;
    s.is_alive = false;
    ++tallies.my_deaths;
    push_combat_event(tallies, game_tick, CombatEventType::Death,
                      m.killer_id ? killer_name : std::string("world"), weapon, std::string(), 0.0f);
    if (by_bomb) flashes.bomb_death_flash_timer = kBombDeathFlash;
    if (m.killer_id)
      VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "You were killed by {}", shown_text(killer_name, message_bounds::kMaxNameChars));
    else
      VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "You died");
    if (harness.test_player) {
      ScenarioLink(harness).record(Died{});
      // No killer, or the victim as its own killer, counts as a death by the environment, recorded
      // in addition to Died.
      if (!m.killer_id || *m.killer_id == victim) ScenarioLink(harness).record(EnvironmentalDeath{});
    }
    // The camera starts from the eyes and view direction at the moment of death, read here before
    // a respawn overwrites them.
    death = DeathCameraStart{s.eye_position(), s.yaw, s.pitch, kLocalDeathCamSeconds};
    correction.pending_spectator_mode = SpectatorMode::DeathCam;
  } else {
    queue_remote_ragdoll(events, remote, victim, m.impulse_direction, m.impulse);
  }
  // A victim the client does not know has no place to thump at.
  if (std::holds_alternative<proto::KillType::PlayerCollision>(m.kill_type.value) && victim_position)
    events.pending_collision_thumps.push_back(*victim_position + glm::vec3(0.0f, 0.9f, 0.0f));

  const std::string victim_name = match_events::shown_name(players, victim);
  if (m.killer_id && match_events::is_local(connection, *m.killer_id)) {
    ++tallies.my_kills;
    sound_cues.pending_kill_confirm_sound = true;
    VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "Kill! (money update will arrive from server)");
    push_combat_event(tallies, game_tick, CombatEventType::Kill, victim_name, weapon, std::string(), 0.0f);
    if (harness.test_player) ScenarioLink(harness).record(KillScored{});
  }
  // This check also protects the flash test below: with no id of our own and no flash assister,
  // two empty optionals would compare equal and claim an assist.
  if (!connection.my_player_id) return death;
  const auto assist =
      std::ranges::find(m.assisters, *connection.my_player_id, &std::pair<PlayerId, f32>::first);
  if (assist != m.assisters.end()) {
    if (harness.test_player) ScenarioLink(harness).record(AssistScored{victim, assist->second});
    VLOG_SERVER_INFO(warn, victim.value, kPlayerTarget, "Damage assist on {} (share {:.2f})", shown_text(victim_name, message_bounds::kMaxNameChars),
              assist->second);
  }
  if (m.flash_assister == connection.my_player_id) {
    // The missing share tells a flash assist from a damage assist in the record.
    if (harness.test_player) ScenarioLink(harness).record(AssistScored{victim, std::nullopt});
    VLOG_SERVER_INFO(warn, victim.value, kPlayerTarget, "Flash assist on {}", shown_text(victim_name, message_bounds::kMaxNameChars));
  }
  return death;
}

// Ends a death. For a remote player it clears what was built up before it; for the local player it
// resets state, prediction and camera, and stores the tick that handle_player_died compares with.
void handle_player_respawned(PeerRoster& roster, RemoteInterpState& interp, RemoteAnimations& animations, PlayerController& player,
                             LocalInventory& local_inventory, ServerCorrection& correction,
                             const ConnectionState& connection, const join::ServerWarningGate& warn,
                             const server_msg::PlayerRespawned& m) {
  const PlayerId id = m.player_id;
  if (auto last = roster.last_life_event_ticks.find(id);
      last != roster.last_life_event_ticks.end() && last->second > m.tick)
    return;
  if (!match_events::is_local(connection, id)) {
    // Without this the player could be drawn sliding from the place of death to the spawn point.
    // The animation state likewise starts anew.
    interp.interp_tracks.erase(id);
    animations.remote_anim_states.erase(id);
    return;
  }
  // A respawn for a player already alive is a repeat; applying it would throw the player back to
  // the spawn point.
  if (player.state.is_alive) return;
  roster.last_life_event_ticks[id] = m.tick;
  // The boundary check refused a non-finite position or yaw.
  spawn_reset_local_player(player, local_inventory, m.position, m.yaw);
  reset_prediction(correction);
  // Replaces a DeathCam request from handle_player_died that may still be waiting.
  correction.pending_spectator_mode = SpectatorMode::None;
  VLOG_SERVER_INFO(warn, 0, kPlayerTarget, "Respawned!");
}

// Passes on shots of other players; the local player's own are skipped. Without a scene no shot is
// queued, but a bot client still hears it.
void handle_shot_fired(RemoteEvents& events, BotState& bots, const ConnectionState& connection,
                       const ScenarioHarness& harness, u64 game_tick, bool has_scene,
                       const server_msg::ShotFired& m) {
  if (match_events::is_local(connection, m.player_id)) return;
  VLOG_DEBUG(kPlayerTarget, "Remote player {} fired weapon {}", m.player_id.value, m.weapon_id);
  if (has_scene)
    events.pending_remote_shots.emplace_back(m.player_id, m.weapon_id, m.shot_seed, m.spread, m.origin, m.direction,
                                      m.hand);
  if (match_events::is_bot_client(harness))
    bots.bot_recent_sounds.emplace_back(m.player_id, bot::SoundEventKind::Gunshot, m.origin,
                                        game_tick);
}

// Queues a sound made by another player, with the weapon that player holds, or 0 if there is no
// record. The sound is placed 1.8 above the sent position, while the bots get the position as
// sent.
void handle_player_sound(NetSoundCues& sound_cues, BotState& bots, const RemotePlayers& remote,
                         const Spectating& spectating, const ConnectionState& connection,
                         const ScenarioHarness& harness, u64 game_tick, const server_msg::PlayerSound& m) {
  if (match_events::is_local(connection, m.player_id)) return;
  const auto record = remote.remote_players.find(m.player_id);
  const u8 weapon = record != remote.remote_players.end() ? record->second.current_weapon : u8{0};
  sound_cues.pending_remote_player_sounds.emplace_back(m.position + kSoundRaise, m.sound, weapon,
                                                       not_followed(spectating, connection, m.player_id));
  // Bots take just footsteps from here; gunshots reach them through handle_shot_fired.
  if (m.sound == proto::PlayerSoundType::Footstep && match_events::is_bot_client(harness))
    bots.bot_recent_sounds.emplace_back(m.player_id, bot::SoundEventKind::FootstepRun, m.position,
                                        game_tick);
}

void handle_weapon_dropped(ScenarioHarness& harness, const server_msg::WeaponDropped& m) {
  // An index that names no weapon gives no type and records nothing.
  if (const auto type = game::weapon_type_from_index(m.weapon_type); type && harness.test_player)
    ScenarioLink(harness).record(GroundGunAppeared{std::string(game::weapon_type_name(*type))});
}

// Removes the weapon from the ground list by its id, plays the sound, and for the local player's
// own pickup of a gun tries to draw it.
void handle_weapon_picked_up(GroundWeapons& ground, game::WeaponInventory& weapons, NetSoundCues& sound_cues,
                             const Spectating& spectating, const match_events::PlayerLookup& players,
                             const server_msg::WeaponPickedUp& m) {
  std::erase_if(ground.latest_dropped_weapons,
                [&](const proto::NetworkDroppedWeapon& w) { return w.id == m.dropped_weapon_id; });
  emit_pickup_sound(sound_cues, spectating, players, m.player_id, std::nullopt);
  // The range is checked before the cast below, so that only the indices 1 to 6 become a
  // WeaponType. Other pickups do not change the selection.
  if (!match_events::is_local(players.connection, m.player_id) || m.weapon_type < 1 || m.weapon_type > 6)
    return;
  const auto type = static_cast<game::WeaponType>(m.weapon_type);
  const game::WeaponSlot slot =
      game::is_pistol_class(type) ? game::WeaponSlot::Pistol : game::WeaponSlot::Primary;
  // Works at once if the slot is already filled. Otherwise the slot stays unselected and the wish
  // waits in pending_pickup_select, which handle_inventory_update fulfils when the weapon arrives.
  weapons.switch_to_slot(slot);
  // The inventory update that brings the weapon selects it.
  if (weapons.current_slot != slot) ground.pending_pickup_select = slot;
}

// The local player's pickup plays flat and without delay. Another player's plays in the world, at
// the given position or else where that player is known to be; with neither there is no sound.
void emit_pickup_sound(NetSoundCues& sound_cues, const Spectating& spectating,
                       const match_events::PlayerLookup& players, PlayerId id,
                       std::optional<glm::vec3> position) {
  if (match_events::is_local(players.connection, id)) {
    sound_cues.delayed_2d.emplace_back(0.0f, kPickupSound, SoundClass::Reload);
    return;
  }
  if (!position) position = match_events::player_position(players, id);
  if (!position) return;
  sound_cues.pending_remote_player_sounds.emplace_back(*position + kSoundRaise,
                                                       proto::PlayerSoundType::WeaponPickup, u8{0},
                                                       not_followed(spectating, players.connection, id));
}

}  // namespace varlen::client::player_messages
