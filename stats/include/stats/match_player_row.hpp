/*
 * Holds one player's match line as plain fields and hands them, each with its column name, to a
 * callable. A row inherits its telemetry counters from a base, and visit_columns pairs both sets
 * of fields with their names and fixes their order. That order is not the order of declaration:
 * the base's fields come after skill_rating and before weapon_stats. A new stored field therefore
 * needs a member, a call in visit_columns at its table position and a higher
 * kMatchPlayerColumnCount.
 */
#pragma once

// One player's line of a finished match, as the server's statistics recorder produces it: one
// field per column of the database's `match_players` table (besides the match and user ids),
// under the column's name and in the table's order.
#include <optional>
#include <string>
#include <string_view>

#include "stats/types.hpp"

namespace varlen::stats {

// The aim and movement telemetry columns: the server sums them during a match and stores them
// as they stand (the column visitor below lists them in table order).
struct AimColumns {
  // Sums are kept beside their sample counts instead of averages, so that matches can be combined:
  // 12 degrees over 3 samples and 8 over 1 give 20 / 4 = 5, while averaging the two averages would
  // give 6. A reader has to handle a count of 0 before dividing.
  f64 preaim_deg_sum = 0.0;
  u32 preaim_samples = 0;
  f64 crosshair_deg_sum = 0.0;
  u32 crosshair_samples = 0;
  u32 wallbang_kills = 0;
  f64 ttd_ms_sum = 0.0;
  // The sum of squares lets the spread be worked out without the single samples: 200 and 300 ms
  // give a sum of 500, squares of 130000 and a count of 2, so the mean is 250, the variance 65000
  // - 62500 = 2500 and the deviation 50 ms.
  f64 ttd_ms_sumsq = 0.0;
  u32 ttd_samples = 0;
  f64 ttd_offangle_ms_sum = 0.0;
  f64 ttd_offangle_ms_sumsq = 0.0;
  u32 ttd_offangle_samples = 0;
  f64 ttk_ms_sum = 0.0;
  u32 ttk_samples = 0;
  f64 flick_deg_sum = 0.0;
  f64 flick_deg_sumsq = 0.0;
  u32 flick_samples = 0;
  u32 big_flick_kills = 0;
  u32 shots_set = 0;
  u32 fast_stop_shots = 0;
  u32 shots_spray = 0;
  u32 hits_spray = 0;
  u32 occluded_ticks = 0;
  u32 wallaim_ticks = 0;
  u32 exposures = 0;
  u32 quick_repeeks = 0;
  u32 hits_head = 0;
  u32 hits_body = 0;
  u32 hits_limb = 0;
  u32 kills_while_blind = 0;
  u32 deaths_while_blind = 0;
  u32 silent_aim_shots = 0;
  u32 kills_through_smoke = 0;
  u32 strafe_flips = 0;
  u32 perfect_strafe_flips = 0;
  u32 bhop_jumps = 0;
  u32 perfect_bhop_jumps = 0;
  u32 yaw_move_frames = 0;
  u32 yaw_repeat_frames = 0;
  // The one f32 among the f64 and u32 fields of this struct.
  f32 peak_speed = 0.0f;
  u32 speedy_ticks = 0;
  u32 flashes_thrown = 0;
  u32 smokes_thrown = 0;
  u32 molotovs_thrown = 0;
  u32 hes_thrown = 0;
  friend bool operator==(const AimColumns&, const AimColumns&) = default;
};

// An aggregate with a base: positional braces would fill AimColumns first and client_id after it,
// so setting members by name is clearer.
struct MatchPlayerRow : AimColumns {
  // Who the line belongs to; not columns of the line itself.
  std::string client_id;
  bool is_bot = false;  // set by the server for players it spawned as bots

  std::string name;
  std::string team;
  // Empty is a third state beside true and false. The visitor passes the optional itself, so the
  // callable must decide what an empty one becomes.
  std::optional<bool> won;
  bool abandoned = false;
  u32 rounds_played = 0;
  u32 rounds_won = 0;
  u32 kills = 0;
  u32 deaths = 0;
  u32 assists = 0;
  u32 headshots = 0;
  f64 damage_dealt = 0.0;
  f64 utility_damage = 0.0;
  u32 shots_fired = 0;
  u32 shots_hit = 0;
  u32 flash_assists = 0;
  u32 enemies_flashed = 0;
  u32 team_flashes = 0;
  u32 plants = 0;
  u32 defuses = 0;
  u32 opening_kills = 0;
  u32 first_deaths = 0;
  u32 trade_kills = 0;
  u32 trade_deaths = 0;
  u32 bait_kills = 0;
  u32 awp_kills = 0;
  u32 deagle_kills = 0;
  u32 smg_kills = 0;
  u32 shotgun_kills = 0;
  f64 kill_isolation_sum = 0.0;
  u32 kill_isolation_kills = 0;
  f32 weighted_kills = 0.0f;
  u32 clutch_attempts = 0;
  u32 clutch_wins = 0;
  // Attempts for the five sizes come first, then the wins in the same sequence, so a win counter
  // stands five fields after its attempt counter.
  u32 clutch_1v1_att = 0;
  u32 clutch_1v2_att = 0;
  u32 clutch_1v3_att = 0;
  u32 clutch_1v4_att = 0;
  u32 clutch_1v5_att = 0;
  u32 clutch_1v1_won = 0;
  u32 clutch_1v2_won = 0;
  u32 clutch_1v3_won = 0;
  u32 clutch_1v4_won = 0;
  u32 clutch_1v5_won = 0;
  u32 kast_rounds = 0;
  u32 multi_2k = 0;
  u32 multi_3k = 0;
  u32 multi_4k = 0;
  u32 multi_5k = 0;
  f32 score = 0.0f;
  f32 duration_secs = 0.0f;
  f32 skill_rating = 0.0f;
  // A row whose weapon text was never filled hands over the two characters {} and not an empty
  // string.
  std::string weapon_stats = "{}";
};

// Counted by hand: 52 stored fields of the row, 44 of AimColumns and the two ids, which
// visit_columns does not pass.
inline constexpr usize kMatchPlayerColumnCount = 98;  // with match_id and user_id

// Calls f(column_name, field) for every stored field, in table order. Works on const rows too.
template <class Row, class F>
void visit_columns(Row& row, F&& f) {
  // The callable is used as an lvalue for each call, so it can keep state such as a parameter
  // index: counted from 0, name is 0, preaim_deg_sum 51 and weapon_stats 95. It must accept
  // strings, bool, optional bool, u32, f32 and f64. For a const row, Row deduces as const and the
  // fields arrive read-only.
  f("name", row.name);
  f("team", row.team);
  f("won", row.won);
  f("abandoned", row.abandoned);
  f("rounds_played", row.rounds_played);
  f("rounds_won", row.rounds_won);
  f("kills", row.kills);
  f("deaths", row.deaths);
  f("assists", row.assists);
  f("headshots", row.headshots);
  f("damage_dealt", row.damage_dealt);
  f("utility_damage", row.utility_damage);
  f("shots_fired", row.shots_fired);
  f("shots_hit", row.shots_hit);
  f("flash_assists", row.flash_assists);
  f("enemies_flashed", row.enemies_flashed);
  f("team_flashes", row.team_flashes);
  f("plants", row.plants);
  f("defuses", row.defuses);
  f("opening_kills", row.opening_kills);
  f("first_deaths", row.first_deaths);
  f("trade_kills", row.trade_kills);
  f("trade_deaths", row.trade_deaths);
  f("bait_kills", row.bait_kills);
  f("awp_kills", row.awp_kills);
  f("deagle_kills", row.deagle_kills);
  f("smg_kills", row.smg_kills);
  f("shotgun_kills", row.shotgun_kills);
  f("kill_isolation_sum", row.kill_isolation_sum);
  f("kill_isolation_kills", row.kill_isolation_kills);
  f("weighted_kills", row.weighted_kills);
  f("clutch_attempts", row.clutch_attempts);
  f("clutch_wins", row.clutch_wins);
  f("clutch_1v1_att", row.clutch_1v1_att);
  f("clutch_1v2_att", row.clutch_1v2_att);
  f("clutch_1v3_att", row.clutch_1v3_att);
  f("clutch_1v4_att", row.clutch_1v4_att);
  f("clutch_1v5_att", row.clutch_1v5_att);
  f("clutch_1v1_won", row.clutch_1v1_won);
  f("clutch_1v2_won", row.clutch_1v2_won);
  f("clutch_1v3_won", row.clutch_1v3_won);
  f("clutch_1v4_won", row.clutch_1v4_won);
  f("clutch_1v5_won", row.clutch_1v5_won);
  f("kast_rounds", row.kast_rounds);
  f("multi_2k", row.multi_2k);
  f("multi_3k", row.multi_3k);
  f("multi_4k", row.multi_4k);
  f("multi_5k", row.multi_5k);
  f("score", row.score);
  f("duration_secs", row.duration_secs);
  f("skill_rating", row.skill_rating);
  // The inherited telemetry fields start here, in the order AimColumns declares them.
  f("preaim_deg_sum", row.preaim_deg_sum);
  f("preaim_samples", row.preaim_samples);
  f("crosshair_deg_sum", row.crosshair_deg_sum);
  f("crosshair_samples", row.crosshair_samples);
  f("wallbang_kills", row.wallbang_kills);
  f("ttd_ms_sum", row.ttd_ms_sum);
  f("ttd_ms_sumsq", row.ttd_ms_sumsq);
  f("ttd_samples", row.ttd_samples);
  f("ttd_offangle_ms_sum", row.ttd_offangle_ms_sum);
  f("ttd_offangle_ms_sumsq", row.ttd_offangle_ms_sumsq);
  f("ttd_offangle_samples", row.ttd_offangle_samples);
  f("ttk_ms_sum", row.ttk_ms_sum);
  f("ttk_samples", row.ttk_samples);
  f("flick_deg_sum", row.flick_deg_sum);
  f("flick_deg_sumsq", row.flick_deg_sumsq);
  f("flick_samples", row.flick_samples);
  f("big_flick_kills", row.big_flick_kills);
  f("shots_set", row.shots_set);
  f("fast_stop_shots", row.fast_stop_shots);
  f("shots_spray", row.shots_spray);
  f("hits_spray", row.hits_spray);
  f("occluded_ticks", row.occluded_ticks);
  f("wallaim_ticks", row.wallaim_ticks);
  f("exposures", row.exposures);
  f("quick_repeeks", row.quick_repeeks);
  f("hits_head", row.hits_head);
  f("hits_body", row.hits_body);
  f("hits_limb", row.hits_limb);
  f("kills_while_blind", row.kills_while_blind);
  f("deaths_while_blind", row.deaths_while_blind);
  f("silent_aim_shots", row.silent_aim_shots);
  f("kills_through_smoke", row.kills_through_smoke);
  f("strafe_flips", row.strafe_flips);
  f("perfect_strafe_flips", row.perfect_strafe_flips);
  f("bhop_jumps", row.bhop_jumps);
  f("perfect_bhop_jumps", row.perfect_bhop_jumps);
  f("yaw_move_frames", row.yaw_move_frames);
  f("yaw_repeat_frames", row.yaw_repeat_frames);
  f("peak_speed", row.peak_speed);
  f("speedy_ticks", row.speedy_ticks);
  f("flashes_thrown", row.flashes_thrown);
  f("smokes_thrown", row.smokes_thrown);
  f("molotovs_thrown", row.molotovs_thrown);
  f("hes_thrown", row.hes_thrown);
  // Declared in the row itself but visited after the inherited fields, as the last column.
  f("weapon_stats", row.weapon_stats);
}

}  // namespace varlen::stats
