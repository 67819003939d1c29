#pragma once

// The bookkeeper of one match at a time: per player (keyed by client id, so it survives a
// reconnect) the running round and the match so far, with opening kills, trades, bait kills,
// clutches, multi-kills and KAST rounds. Nothing here talks to the database; the finished match
// leaves as one `MatchEnded` request.
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "game/protocol/enums.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/stats.hpp"
#include "game/weapon/weapon_type.hpp"
#include "server/match/aim_telemetry.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

struct RoundAccum {
  std::optional<u64> teammate_died_near;
  std::map<u8, u32> shots_by_weapon;
  std::map<u8, u32> hits_by_weapon;
  std::map<u8, u32> kills_by_weapon;
  std::map<u8, f32> damage_by_weapon;
  std::map<u8, u32> headshot_kills_by_weapon;
  f32 damage = 0.0f;
  f32 utility_damage = 0.0f;
  u32 headshot_kills = 0;
  u32 trade_kills = 0;
  f32 weighted_kills = 0.0f;
  u32 clutch_vs = 0;
  u32 bait_kills = 0;
  bool planted = false;
  bool defused = false;
  bool opening_kill = false;
  bool first_death = false;
  bool death_traded = false;
};

struct MatchAccum {
  RoundAccum round;
  std::string name;
  std::optional<std::chrono::steady_clock::time_point> left_at;
  game::PlayerMatchStats stats;
  u32 baseline_kills = 0;
  u32 baseline_deaths = 0;
  u32 baseline_assists = 0;
  u32 baseline_flash_assists = 0;
  AimAccum aim;
  f32 score = 0.0f;
  u32 team_flashes = 0;
  u32 enemies_flashed = 0;
  bool present = true;
  bool abandoned = false;
  bool is_bot = false;
  Team team = Team::Spectator;
};

struct RecentKill {
  PlayerId killer;
  PlayerId victim;
  Team victim_team = Team::Spectator;
  u64 tick = 0;
};

inline constexpr u64 kTradeWindowTicks = 960;
inline constexpr f32 kWitnessRange = 10.0f;
inline constexpr auto kAbandonAfter = std::chrono::seconds(120);
// The lines one match keeps: what its scoreboard can carry. Identities made up by the hundred
// joining and leaving cannot grow the record past it, nor make the scoreboard one that no
// client accepts.
inline constexpr usize kMaxMatchLines = game::protocol::list_limits::kMaxPlayers;

// The folder that holds the map file: "data/maps/dust/map_baked.glb" is "dust".
std::string map_display_name(std::string_view path);

class StatsRecorder {
 public:
  explicit StatsRecorder(Match& match) : m_(match) {}

  std::vector<RecentKill> recent_kills;
  std::chrono::steady_clock::time_point match_started_at{};
  std::map<std::string, MatchAccum> accums;
  bool match_open = false;
  bool match_void = false;
  bool first_blood = false;
  // The aim telemetry's working state, kept whether or not a record is open; emptied at every
  // round end (the input watchers are folded into the accumulators there).
  std::map<EngagePair, EngageState> engagements;
  std::map<PlayerId, std::deque<aim_telemetry::PoseSample>> aim_pose_history;
  std::map<PlayerId, SprayState> spray_runs;
  std::map<PlayerId, InputWatch> input_watch;

  void stats_maybe_open_match();
  // A player's line, made when he first plays in the open record; past kMaxMatchLines a
  // departed player's line is given up for it.
  void stats_seed_accum(PlayerId player);
  RoundAccum* stats_round_accum_of(PlayerId player);
  MatchAccum* stats_match_accum_of(PlayerId player);
  std::optional<std::string> stats_client_id_of(PlayerId player) const;
  void stats_refresh_extras(PlayerId player);
  // The leave path: extras refreshed, the player marked gone.
  void stats_note_disconnect(PlayerId player);
  void stats_note_death(PlayerId victim, bool has_killer, PlayerId killer, const game::protocol::KillType& cause);
  // The damage hook: weapon and grenade damage to enemies.
  void stats_note_damage(PlayerId attacker, PlayerId victim, const game::protocol::KillType& cause, f32 damage);
  void stats_note_shot(PlayerId shooter, u8 weapon_id);
  // An accepted throw of one of the four grenades.
  void stats_note_utility_thrown(PlayerId player, game::WeaponType kind);
  // A shot whose direction strays more than 1° from the view of its own input frame; the second
  // such shot of a recorded match bans. True when the shooter was banned.
  bool check_silent_aim(PlayerId shooter, glm::vec3 shot_direction, f32 yaw, f32 pitch);

  // ---- Aim telemetry (see aim_telemetry.hpp) ----
  // added: the core calls this every tick after the physics step; it samples views and
  // visibility on live-round ticks that are a multiple of 4.
  void stats_aim_tick();
  // added: the core calls this for every processed shot (knife swings and each shotgun blast
  // once), after `stats_note_shot` and before resolving it; `yaw` and `pitch` are those of the
  // input frame that fired. True when the shooter was banned for silent aim and kicked: its
  // records are gone, so the shot must not be resolved.
  bool stats_aim_on_shot(PlayerId shooter, u8 weapon_id, glm::vec3 direction, f32 yaw, f32 pitch);
  // added: the core calls this for every input frame applied to a living player, in order,
  // before the frame is simulated; `grounded` is the on-ground flag the previous step left.
  void stats_aim_on_input(PlayerId player, bool left, bool right, bool jump, f32 yaw, bool grounded);
  // A weapon's damage after it was applied, whatever the teams (the damage handling).
  void stats_aim_on_weapon_hit(PlayerId attacker, PlayerId victim, game::protocol::Hitbox hitbox);
  // An enemy killed by a weapon hit through scenery.
  void stats_aim_on_wallbang_kill(PlayerId killer);
  void stats_on_round_end(Team winner);
  // Builds the rows, sends `MatchStats` to everyone and `MatchEnded` to the store; closes the record.
  void stats_on_match_end(Team winner);
  // Map change mid-match: the record goes, nothing is sent.
  void abandon_for_map_change();
  // The server stops mid-match: the open record is sent as a void match (no result, no rank
  // change, nobody abandoned), so that what was played stays in the store.
  void stats_on_server_stop();

 private:
  void give_up_a_departed_line();
  void aim_register_exposure(PlayerId observer, PlayerId target, f32 angle_deg, u64 now);
  // Enemy kills: `weapon` is whether a weapon hit made it.
  void aim_on_enemy_kill(PlayerId killer, PlayerId victim, bool weapon);
  void aim_fold_round();
  bool aim_is_blind(PlayerId player) const;
  Match& m_;
};

}  // namespace varlen::server::match
