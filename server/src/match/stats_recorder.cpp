/*
 * Gathers each player's combat numbers during a match and turns them into database rows and a
 * scoreboard at its end. Shots, damage and deaths go into a per-round accumulator; the round's end
 * folds that into the match totals and empties it, and the match's end sends the totals out. Lines
 * are keyed by client id rather than player id, so someone who reconnects under the same client id
 * finds his old line. The record opens lazily from a shot, a death or a round's end, and combat
 * notes that arrive without an open record are dropped.
 */
#include "server/match/stats_recorder.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <tuple>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/player.hpp"
#include "game/weapon/defs.hpp"
#include "server/match/match.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

// "maps/arena/level.bin" gives "arena"; a bare "level.bin" falls back to "level".
std::string map_display_name(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const std::string name = p.parent_path().filename().string();
  if (name.empty()) {
    // A map without a folder has no identity of its own; the file stem keeps the store usable.
    VLOG_ERROR("server::match::stats_recorder", "map path '{}' has no parent folder — map identity is the folder name", path);
    return p.stem().string();
  }
  return name;
}

namespace {

std::string recorder_team_text(Team team) {
  switch (team) {
    case Team::Red:
      return "red";
    case Team::Blue:
      return "blue";
    default:
      return "spectator";
  }
}

// The price of the weapon in the player's hand, at least 200; 200 without a server record.
f32 recorder_hand_price(ServerServices& s, PlayerId player) {
  ServerPlayerRef sp = s.server_player(player);
  if (!sp || !sp.inventory->can_select(sp.inventory->current_slot)) return 200.0f;
  // The floor also keeps the price ratio in stats_note_death from dividing by zero.
  return static_cast<f32>(std::max<u32>(sp.inventory->current_weapon().def().price, 200));
}

glm::vec3 recorder_eye(const game::PlayerState& st) {
  return st.eye_position();
}

// Empties the source after adding, so folding the same round again adds nothing.
template <class Map>
void recorder_add_map(Map& into, Map& from) {
  for (auto& [k, v] : from) into[k] += v;
  from.clear();
}

// Builds a JSON object keyed by weapon id, in rising order. The ids are collected from all five
// maps, so a weapon that was fired but never hit still appears, with zeros for the rest.
std::string recorder_weapon_stats_text(const game::PlayerMatchStats& st) {
  std::set<u8> ids;
  for (const auto& [k, v] : st.weapon_shots) ids.insert(k);
  for (const auto& [k, v] : st.weapon_hits) ids.insert(k);
  for (const auto& [k, v] : st.weapon_kills) ids.insert(k);
  for (const auto& [k, v] : st.weapon_damage) ids.insert(k);
  for (const auto& [k, v] : st.weapon_headshots) ids.insert(k);
  const auto get = [](const auto& m, u8 id) {
    auto it = m.find(id);
    return it == m.end() ? decltype(it->second){} : it->second;
  };
  std::string out = "{";
  bool first = true;
  for (u8 id : ids) {
    const f64 d = std::round(static_cast<f64>(get(st.weapon_damage, id)));
    // Clamped to the 32-bit range before the cast: 86.6 was rounded to 87, a negative sum becomes
    // 0.
    const u64 damage = d <= 0.0 ? 0 : d >= 4294967295.0 ? 4294967295ull : static_cast<u64>(d);
    out += fmt::format("{}\"{}\":{{\"f\":{},\"h\":{},\"k\":{},\"d\":{},\"hs\":{}}}", first ? "" : ",", id,
                       get(st.weapon_shots, id), get(st.weapon_hits, id), get(st.weapon_kills, id), damage,
                       get(st.weapon_headshots, id));
    first = false;
  }
  return out + "}";
}

// Adds in 64 bits and stops at the 32-bit maximum instead of wrapping.
u32 recorder_sum(const std::map<u8, u32>& m) {
  u64 s = 0;
  for (const auto& [k, v] : m) s += v;
  return static_cast<u32>(std::min<u64>(s, std::numeric_limits<u32>::max()));
}

}  // namespace

std::optional<std::string> StatsRecorder::stats_client_id_of(PlayerId player) const {
  auto c = m_.services.client(player);
  if (!c) return std::nullopt;
  return c->client_id;
}

// Null when no record is open, the client is gone or has no line; callers take that as nothing to
// record. The pointer leads into accums, so do not keep it past a call that may erase a line or
// clear the map.
MatchAccum* StatsRecorder::stats_match_accum_of(PlayerId player) {
  if (!match_open) return nullptr;
  auto id = stats_client_id_of(player);
  if (!id) return nullptr;
  auto it = accums.find(*id);
  return it == accums.end() ? nullptr : &it->second;
}

RoundAccum* StatsRecorder::stats_round_accum_of(PlayerId player) {
  MatchAccum* a = stats_match_accum_of(player);
  return a ? &a->round : nullptr;
}

// The shot, death and round-end hooks call this before they look up a line; once a record is open
// it returns at once.
void StatsRecorder::stats_maybe_open_match() {
  // After the match's end (the players still shoot while the vote is prepared) there is no match
  // to record until the next one's buy phase.
  const RoundState phase = m_.record().phase;
  if (match_open || phase == RoundState::Warmup || phase == RoundState::MatchEnd || m_.settings.practice_lobby) return;
  ServerServices& s = m_.services;
  match_open = true;
  match_void = false;
  if (m_.settings.mode == game::GameMode::Casual) {
    m_.record().unranked_match = false;
  } else {
    auto [red, blue] = m_.start_rules.count_total_players_per_team();
    // A side short of the team size makes the match unranked: with a size of 5, 4 against 4 is
    // recorded, but its rows carry no win or loss.
    m_.record().unranked_match = red < m_.settings.team_size || blue < m_.settings.team_size;
  }
  match_started_at = s.now();
  first_blood = false;
  accums.clear();
  recent_kills.clear();
  // Movement played before the record (warm-up) never counts.
  input_watch.clear();
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : s.game_state().players) ids.push_back(id);
  for (PlayerId id : ids) stats_seed_accum(id);
  VLOG_INFO("server::match::stats_recorder", "stats: match record opened ({} players)", accums.size());
}

// Creates the line of a player on red or blue, or takes up the old one when the client comes back.
// Totals gathered before he left are kept.
void StatsRecorder::stats_seed_accum(PlayerId player) {
  ServerServices& s = m_.services;
  const auto client = s.client(player);
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  if (!client || p == nullptr || (p->team != Team::Red && p->team != Team::Blue)) return;
  // Room is made only for a client that has no line yet; a returning one reuses his own.
  if (accums.size() >= kMaxMatchLines && !accums.contains(client->client_id)) give_up_a_departed_line();
  auto [it, inserted] = accums.try_emplace(client->client_id);
  MatchAccum& a = it->second;
  a.name = p->name;
  a.team = p->team;
  a.is_bot = client->is_bot;
  a.present = true;
  if (!inserted) {
    // Returning too late still marks the line as abandoned, and coming back does not lift the
    // mark.
    if (a.left_at && s.now() - *a.left_at >= kAbandonAfter) a.abandoned = true;
    a.left_at.reset();
  }
  // The game's counters do not start at zero with the record, so rounds are measured against
  // these: joining with 7 kills and ending the round on 9 counts 2.
  a.baseline_kills = p->kills;
  a.baseline_deaths = p->deaths;
  a.baseline_assists = p->assists;
  a.baseline_flash_assists = p->flash_assists;
}

void StatsRecorder::give_up_a_departed_line() {
  // The one who played least goes (a made-up identity plays no round), of those the one who
  // left first; a player still here is never given up, and the roster holds fewer than the cap.
  const auto weight = [](const MatchAccum& a) {
    // Tuples compare rounds first, then leaving time; a line without a leaving time ranks as the
    // latest.
    return std::tuple(a.stats.rounds_played, a.left_at.value_or(std::chrono::steady_clock::time_point::max()));
  };
  auto gone = accums.end();
  // If everybody is present, nothing is erased.
  for (auto it = accums.begin(); it != accums.end(); ++it)
    if (!it->second.present && (gone == accums.end() || weight(it->second) < weight(gone->second))) gone = it;
  if (gone != accums.end()) accums.erase(gone);
}

// Copies values that live only in the player's game state, so it has to run while he is still in
// it. The match's end repeats it for those who stayed.
void StatsRecorder::stats_refresh_extras(PlayerId player) {
  const auto client = m_.services.client(player);
  const proto::NetworkPlayer* p = m_.services.game_state().get_player(player);
  if (!client || p == nullptr) return;
  auto it = accums.find(client->client_id);
  if (it == accums.end()) return;
  MatchAccum& a = it->second;
  a.score = p->score;
  a.team_flashes = p->team_flashes;
  a.enemies_flashed = p->enemies_flashed;
  a.team = p->team;
  a.name = p->name;
}

// The extras are saved first, while the player can still be looked up. The line itself stays for
// the match's end, marked as not present.
void StatsRecorder::stats_note_disconnect(PlayerId player) {
  stats_refresh_extras(player);
  // Folded only for players still here: his would wait for good in a warm-up without end.
  input_watch.erase(player);
  const auto client = m_.services.client(player);
  if (!client) return;
  auto it = accums.find(client->client_id);
  if (it == accums.end()) return;
  it->second.present = false;
  if (match_open) it->second.left_at = m_.services.now();
}

// Counts damage to enemies only; harm to oneself or to teammates is left out. A weapon adds a hit
// and damage under its id, a grenade adds to total and utility damage, and other causes add
// nothing.
void StatsRecorder::stats_note_damage(PlayerId attacker, PlayerId victim, const KillType& cause, f32 damage) {
  const game::GameState& gs = m_.services.game_state();
  const proto::NetworkPlayer* a = gs.get_player(attacker);
  const proto::NetworkPlayer* v = gs.get_player(victim);
  if (attacker == victim || a == nullptr || v == nullptr || a->team == v->team) return;
  RoundAccum* r = stats_round_accum_of(attacker);
  if (r == nullptr) return;
  if (const auto* w = std::get_if<KillType::Weapon>(&cause.value)) {
    r->hits_by_weapon[w->weapon_id] += 1;
    r->damage_by_weapon[w->weapon_id] += damage;
    r->damage += damage;
  } else if (std::holds_alternative<KillType::Grenade>(cause.value)) {
    r->damage += damage;
    r->utility_damage += damage;
  }
}

void StatsRecorder::stats_note_shot(PlayerId shooter, u8 weapon_id) {
  stats_maybe_open_match();
  if (RoundAccum* r = stats_round_accum_of(shooter)) r->shots_by_weapon[weapon_id] += 1;
}

// Throws go straight into the match line, not into the round, so they need no folding and stay
// even if the round is never finished.
void StatsRecorder::stats_note_utility_thrown(PlayerId player, game::WeaponType kind) {
  MatchAccum* a = stats_match_accum_of(player);
  if (a == nullptr) return;
  switch (kind) {
    case game::WeaponType::Flashbang:
      a->aim.flashes_thrown += 1;
      break;
    case game::WeaponType::Smoke:
      a->aim.smokes_thrown += 1;
      break;
    case game::WeaponType::Molotov:
      a->aim.molotovs_thrown += 1;
      break;
    case game::WeaponType::HE:
      a->aim.hes_thrown += 1;
      break;
    default:
      VLOG_ERROR("server::match::stats_recorder", "stats_note_utility_thrown with non-utility {}", game::weapon_type_name(kind));
      break;
  }
}

// Compares the shot's direction with the view angles of the same frame. The result is true only
// when this shot led to a ban and the shooter has been kicked, so a caller must not go on treating
// him as connected.
bool StatsRecorder::check_silent_aim(PlayerId shooter, glm::vec3 shot_direction, f32 yaw, f32 pitch) {
  ServerServices& s = m_.services;
  // Written as a negated comparison so that a NaN direction is refused too, along with one too
  // short to normalize.
  if (!(glm::dot(shot_direction, shot_direction) >= 0.5f)) return false;
  // A frame's angles come from the client: a non-finite one is no view to compare with.
  const auto view = aim_telemetry::view_direction(yaw, pitch);
  if (!view) return false;
  const f32 dot = glm::dot(glm::normalize(shot_direction), *view);
  // About the cosine of one degree: smaller deviations pass as a match.
  if (dot >= 0.9998477f) return false;
  const auto client = s.client(shooter);
  if (!client) return false;
  const proto::NetworkPlayer* p = s.game_state().get_player(shooter);
  const std::string name = p ? p->name : std::string();
  // Rounding can push the dot product slightly past -1, where acos gives NaN; hence the clamp.
  const f32 deviation = std::acos(std::clamp(dot, -1.0f, 1.0f)) * 57.29578f;
  VLOG_WARN("server::match::stats_recorder", "[ANTICHEAT] silent-aim shot from {} ({}): direction deviates {:.2f} deg from same-frame view",
                        name, short_hash(client->client_id), deviation);
  // Without an open match there is no counter, so the mismatch is logged and has no further
  // effect.
  MatchAccum* a = stats_match_accum_of(shooter);
  if (a == nullptr) return false;
  // The old value is tested: the first mismatch sees 0 and passes, the second sees 1 and goes on
  // to the ban, with the counter at 2 for the reason text.
  if (a->aim.silent_aim_shots++ < 1) return false;
  const std::string reason =
      fmt::format("anticheat: silent aim ({} shots with direction/view mismatch)", a->aim.silent_aim_shots);
  s.stats().send(stats::Request::BanPlayer{client->client_id, client->mac, name, reason});
  s.send_server_chat_to_all(fmt::format("[ANTICHEAT] banned {}", name));
  s.announce_ban(name, proto::BanAnnounceReason::CheatAimbot, true);
  m_.kick_player_now(shooter);
  return true;
}

// Books one death for the killer, for the teammates he avenged, for the victim's nearby teammates
// and for a last player standing. Plain kill and death totals are not counted here; the round's
// end derives them from the game's own counters.
void StatsRecorder::stats_note_death(PlayerId victim, bool has_killer, PlayerId killer, const KillType& cause) {
  stats_maybe_open_match();
  if (!match_open) return;
  ServerServices& s = m_.services;
  const game::GameState& gs = s.game_state();
  const proto::NetworkPlayer* v = gs.get_player(victim);
  const proto::NetworkPlayer* k = gs.get_player(killer);
  // Suicides, team kills and players missing from the state are no enemy kills and earn no credit
  // below.
  const bool enemy_kill = has_killer && killer != victim && v != nullptr && k != nullptr && v->team != k->team;
  const u64 now = s.current_tick();
  const bool playing = m_.record().phase == RoundState::Playing;
  // The round's first death uses this up whatever its cause: if it is a suicide or a team kill,
  // nobody gets the opening kill of that round.
  if (playing && !first_blood) {
    first_blood = true;
    if (RoundAccum* r = stats_round_accum_of(victim)) r->first_death = true;
    if (enemy_kill)
      if (RoundAccum* r = stats_round_accum_of(killer)) r->opening_kill = true;
  }
  if (enemy_kill) {
    RoundAccum* kr = stats_round_accum_of(killer);
    if (kr != nullptr) {
      if (const auto* w = std::get_if<KillType::Weapon>(&cause.value)) {
        kr->kills_by_weapon[w->weapon_id] += 1;
        if (w->headshot) {
          kr->headshot_kills += 1;
          kr->headshot_kills_by_weapon[w->weapon_id] += 1;
        }
      }
      // Killing a better-armed enemy weighs more. A 1000 weapon against a 4000 one gives 4.0,
      // capped to 1.5; the reverse gives 0.25, raised to 0.5.
      kr->weighted_kills += std::clamp(recorder_hand_price(s, victim) / recorder_hand_price(s, killer), 0.5f, 1.5f);
      bool traded = false;
      // A trade means the victim had himself killed one of the killer's team within the window.
      // The loop runs on after a match, so every teammate avenged is marked, while the killer gets
      // a single trade kill.
      for (const RecentKill& rk : recent_kills) {
        if (rk.killer == victim && rk.victim_team == k->team && now - rk.tick <= kTradeWindowTicks) {
          traded = true;
          if (RoundAccum* tr = stats_round_accum_of(rk.victim)) tr->death_traded = true;
        }
      }
      // A kill counts as a trade or as a bait, not both: bait is a kill soon after a teammate died
      // nearby, when it avenged nobody.
      if (traded)
        kr->trade_kills += 1;
      else if (kr->teammate_died_near && now - *kr->teammate_died_near <= kTradeWindowTicks)
        kr->bait_kills += 1;
    }
    // Living teammates within range of the victim get this tick stamped on their round; a later
    // kill of theirs reads it for the bait test above.
    if (ServerPlayerRef vsp = s.server_player(victim)) {
      const glm::vec3 victim_eye = recorder_eye(*vsp.state);
      for (const auto& [id, p] : gs.players) {
        if (id == victim || !p.is_alive || p.team != v->team) continue;
        ServerPlayerRef sp = s.server_player(id);
        if (!sp) continue;
        if (glm::distance(recorder_eye(*sp.state), victim_eye) <= kWitnessRange)
          if (RoundAccum* r = stats_round_accum_of(id)) r->teammate_died_near = now;
      }
    }
    // The victim's team is stored as it is now, so a later team change does not disturb the trade
    // test.
    recent_kills.push_back({killer, victim, v->team, now});
    aim_on_enemy_kill(killer, victim, std::holds_alternative<KillType::Weapon>(cause.value));
  }
  // Counts who is left by is_alive at this moment, so the victim has to be marked dead before this
  // call or he is still counted.
  if (playing) {
    u32 red = 0, blue = 0;
    PlayerId last_red, last_blue;
    for (const auto& [id, p] : gs.players) {
      if (!p.is_alive) continue;
      if (p.team == Team::Red) {
        ++red;
        last_red = id;
      } else if (p.team == Team::Blue) {
        ++blue;
        last_blue = id;
      }
    }
    // The number is fixed when a player first stands alone: 1 against 3 that shrinks to 1 against
    // 1 stays 3 for him, while the last opponent then gets 1.
    if (red == 1 && blue >= 1)
      if (RoundAccum* r = stats_round_accum_of(last_red); r && r->clutch_vs == 0) r->clutch_vs = blue;
    if (blue == 1 && red >= 1)
      if (RoundAccum* r = stats_round_accum_of(last_blue); r && r->clutch_vs == 0) r->clutch_vs = red;
  }
}

// Folds the round into the match totals for clients now on red or blue; whoever has left or is
// spectating gets no round counted. The record may open right here, when nobody fired or died
// before.
void StatsRecorder::stats_on_round_end(Team winner) {
  stats_maybe_open_match();
  aim_fold_round();
  if (!match_open) return;
  ServerServices& s = m_.services;
  for (const auto& [id, p] : s.game_state().players) {
    if (p.team != Team::Red && p.team != Team::Blue) continue;
    const auto client = s.client(id);
    if (!client) continue;
    auto it = accums.find(client->client_id);
    if (it == accums.end()) continue;
    MatchAccum& a = it->second;
    RoundAccum& r = a.round;
    game::PlayerMatchStats& st = a.stats;
    // A counter below its baseline gives 0 instead of wrapping around.
    const auto delta = [](u32 now_v, u32 base) { return now_v > base ? now_v - base : 0u; };
    const u32 k = delta(p.kills, a.baseline_kills);
    const u32 d = delta(p.deaths, a.baseline_deaths);
    const u32 as = delta(p.assists, a.baseline_assists);
    const u32 f = delta(p.flash_assists, a.baseline_flash_assists);
    const bool won = p.team == winner;
    const bool clutch_won = r.clutch_vs > 0 && won;
    st.rounds_played += 1;
    st.rounds_won += won ? 1 : 0;
    st.kills += k;
    st.deaths += d;
    st.assists += as;
    st.headshots += r.headshot_kills;
    st.damage_dealt += r.damage;
    st.trade_kills += r.trade_kills;
    st.trade_deaths += r.death_traded ? 1 : 0;
    st.bait_kills += r.bait_kills;
    st.weighted_kills += r.weighted_kills;
    recorder_add_map(st.weapon_shots, r.shots_by_weapon);
    recorder_add_map(st.weapon_hits, r.hits_by_weapon);
    recorder_add_map(st.weapon_kills, r.kills_by_weapon);
    recorder_add_map(st.weapon_damage, r.damage_by_weapon);
    recorder_add_map(st.weapon_headshots, r.headshot_kills_by_weapon);
    st.first_deaths += r.first_death ? 1 : 0;
    if (r.clutch_vs > 0) {
      // Facing 1 enemy goes to slot 0, facing 5 or more to slot 4.
      const u32 slot = std::min<u32>(r.clutch_vs, 5) - 1;
      st.clutch_attempts += 1;
      st.clutch_att[slot] += 1;
      if (clutch_won) {
        st.clutch_wins += 1;
        st.clutch_won[slot] += 1;
      }
    }
    st.plants += r.planted ? 1 : 0;
    st.defuses += r.defused ? 1 : 0;
    st.utility_damage += r.utility_damage;
    st.flash_assists += f;
    // At most one per round, earned by a kill, an assist, a traded death or being alive on the
    // winning side.
    if (k > 0 || as > 0 || r.death_traded || (p.is_alive && won)) st.kast_rounds += 1;
    if (k >= 2) {
      // Two kills pick the first entry, five or more the last.
      u32* multi[] = {&st.multi_2k, &st.multi_3k, &st.multi_4k, &st.multi_5k};
      *multi[std::min<u32>(k, 5) - 2] += 1;
    }
    st.opening_kills += r.opening_kill ? 1 : 0;
    // The next round is measured from here; without the new baselines this round's kills would be
    // added again.
    a.baseline_kills = p.kills;
    a.baseline_deaths = p.deaths;
    a.baseline_assists = p.assists;
    a.baseline_flash_assists = p.flash_assists;
    // r refers into the line, so this clears the stored round, including the clutch number and the
    // tick of a nearby death.
    r = RoundAccum{};
  }
  // These belong to the whole round rather than to one player, so they are reset once, after the
  // loop.
  first_blood = false;
  recent_kills.clear();
  m_.ordnance.smokes.clear();
}

// Closes the record: builds one database row and one scoreboard line per client, asks for the
// career ratings, then sends the match and clears the lines. Without an open record it does
// nothing, so a second call is harmless.
void StatsRecorder::stats_on_match_end(Team winner) {
  if (!match_open) return;
  ServerServices& s = m_.services;
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : s.game_state().players) ids.push_back(id);
  // Reaches only players still in the state; those who left were refreshed when they disconnected.
  for (PlayerId id : ids) stats_refresh_extras(id);
  const auto now = s.now();
  const f32 duration =
      now > match_started_at ? std::chrono::duration<f32>(now - match_started_at).count() : 0.0f;
  const auto away_long = [&](const MatchAccum& a) { return a.left_at && now - *a.left_at >= kAbandonAfter; };
  bool some_abandoned = false;
  // One abandoned line is enough to withhold the win or loss of everyone who stayed.
  for (const auto& [id, a] : accums) some_abandoned |= a.abandoned || (!a.present && away_long(a));
  const bool no_result = match_void || m_.record().unranked_match;
  const bool casual = m_.settings.mode == game::GameMode::Casual;
  const std::string mode = casual ? "casual" : "comp";

  struct Pending {
    std::vector<proto::MatchStatLine> lines;
    std::vector<std::optional<stats::RankSummary>> ranks;
    std::vector<std::optional<stats::CareerSummary>> careers;
    usize answers = 0;
  };
  // Shared by the reply callbacks, which run after this function has returned.
  auto pending = std::make_shared<Pending>();
  std::vector<stats::MatchPlayerRow> rows;
  for (const auto& [client_id, a] : accums) {
    const game::PlayerMatchStats& st = a.stats;
    stats::MatchPlayerRow row;
    row.client_id = client_id;
    row.name = a.name;
    row.team = recorder_team_text(a.team);
    row.is_bot = a.is_bot;
    // The order matters: a match without a result overrides everything, and an earlier abandonment
    // counts even if the player is back. Someone who left only a short while ago fits no branch
    // and keeps the row's defaults.
    if (no_result) {
      row.won.reset();
      row.abandoned = false;
    } else if (a.abandoned) {
      row.abandoned = true;
      row.won = false;
    } else if (a.present) {
      row.abandoned = false;
      if (!some_abandoned) row.won = a.team == winner;
    } else if (away_long(a)) {
      row.abandoned = true;
      row.won = false;
    }
    row.rounds_played = st.rounds_played;
    row.rounds_won = st.rounds_won;
    row.kills = st.kills;
    row.deaths = st.deaths;
    row.assists = st.assists;
    row.headshots = st.headshots;
    row.opening_kills = st.opening_kills;
    row.first_deaths = st.first_deaths;
    row.trade_kills = st.trade_kills;
    row.trade_deaths = st.trade_deaths;
    row.bait_kills = st.bait_kills;
    row.weighted_kills = st.weighted_kills;
    row.clutch_attempts = st.clutch_attempts;
    row.clutch_wins = st.clutch_wins;
    row.kast_rounds = st.kast_rounds;
    row.plants = st.plants;
    row.defuses = st.defuses;
    row.flash_assists = st.flash_assists;
    row.damage_dealt = st.damage_dealt;
    row.utility_damage = st.utility_damage;
    row.shots_fired = recorder_sum(st.weapon_shots);
    row.shots_hit = recorder_sum(st.weapon_hits);
    const auto kills_of = [&](game::WeaponType t) {
      auto it = st.weapon_kills.find(game::weapon_index(t));
      return it == st.weapon_kills.end() ? 0u : it->second;
    };
    row.awp_kills = kills_of(game::WeaponType::Sniper);
    row.deagle_kills = kills_of(game::WeaponType::BigPistol);
    row.smg_kills = kills_of(game::WeaponType::SMG);
    row.shotgun_kills = kills_of(game::WeaponType::Shotgun);
    // Index 0 is 1 against 1 and index 4 is 1 against 5, the same slots the round's end fills.
    u32* att[] = {&row.clutch_1v1_att, &row.clutch_1v2_att, &row.clutch_1v3_att, &row.clutch_1v4_att,
                  &row.clutch_1v5_att};
    u32* won_by[] = {&row.clutch_1v1_won, &row.clutch_1v2_won, &row.clutch_1v3_won, &row.clutch_1v4_won,
                     &row.clutch_1v5_won};
    for (int i = 0; i < 5; ++i) {
      *att[i] = st.clutch_att[i];
      *won_by[i] = st.clutch_won[i];
    }
    row.multi_2k = st.multi_2k;
    row.multi_3k = st.multi_3k;
    row.multi_4k = st.multi_4k;
    row.multi_5k = st.multi_5k;
    row.score = a.score;
    row.team_flashes = a.team_flashes;
    row.enemies_flashed = a.enemies_flashed;
    // Assigning through the base reference writes only the AimColumns part and leaves the columns
    // set above untouched.
    static_cast<stats::AimColumns&>(row) = a.aim;
    row.kill_isolation_sum = a.aim.kill_isolation_sum;
    row.kill_isolation_kills = a.aim.kill_isolation_kills;
    row.duration_secs = duration;
    row.skill_rating = game::skill_rating(st, casual);
    row.weapon_stats = recorder_weapon_stats_text(st);
    rows.push_back(std::move(row));

    proto::MatchStatLine line;
    line.name = a.name;
    line.team = a.team;
    line.kills = st.kills;
    line.deaths = st.deaths;
    line.assists = st.assists;
    const f32 rounds = static_cast<f32>(st.rounds_played);
    // Averages are per round and fall back to 0 when none was played: 450 damage in 5 rounds gives
    // 90.
    line.adr = st.rounds_played ? st.damage_dealt / rounds : 0.0f;
    line.kast = st.rounds_played ? static_cast<f32>(st.kast_rounds) / rounds : 0.0f;
    line.hs_pct = st.kills ? static_cast<f32>(st.headshots) / static_cast<f32>(st.kills) : 0.0f;
    line.rating = game::skill_rating(st, casual);
    line.opening_kills = st.opening_kills;
    line.first_deaths = st.first_deaths;
    line.clutch_wins = st.clutch_wins;
    line.triple_kills = st.multi_3k;
    line.had_ace = st.multi_5k != 0;
    line.flash_assists = st.flash_assists;
    line.enemies_flashed = a.enemies_flashed;
    line.team_flashes = a.team_flashes;
    line.utility_damage = st.utility_damage;
    pending->lines.push_back(std::move(line));
  }
  // The career ratings of the scoreboard come from the store; they are asked before the match is
  // recorded (the store serves in order), and the scoreboard goes out when the last answer came.
  const usize n = pending->lines.size();
  // Sized before a query goes out, because the callbacks write by index.
  pending->ranks.resize(n);
  pending->careers.resize(n);
  // Each line waits for two answers, so 3 lines send on the sixth. An answer without a value
  // counts as well, or the scoreboard would never leave. It captures this, so the recorder must
  // outlive the queries.
  const auto finish = [this, pending, n] {
    if (++pending->answers < 2 * n) return;
    for (usize i = 0; i < n; ++i) {
      // A rating is shown only with at least one career match behind it; otherwise it is 0.
      const bool has_career = pending->careers[i] && pending->careers[i]->matches >= 1;
      pending->lines[i].career_rating = has_career && pending->ranks[i] ? pending->ranks[i]->rating : 0.0f;
    }
    m_.services.broadcast_reliable(proto::ServerMessage::MatchStats{std::move(pending->lines)});
  };
  // Walks accums unchanged since the lines were built, so index i here is line i there. The
  // callbacks copy i, as it moves on before they run.
  usize i = 0;
  for (const auto& [client_id, a] : accums) {
    auto [rank_tx, rank_rx] = stats::make_reply_channel<stats::RankSummary>();
    s.stats().send(stats::Request::QueryRank{std::move(rank_tx), client_id, mode, false});
    m_.queries.add<stats::RankSummary>(std::move(rank_rx), [pending, i, finish](std::optional<stats::RankSummary> r) {
      pending->ranks[i] = r;
      finish();
    });
    auto [career_tx, career_rx] = stats::make_reply_channel<stats::CareerSummary>();
    s.stats().send(stats::Request::QueryCareer{std::move(career_tx), client_id, mode});
    m_.queries.add<stats::CareerSummary>(std::move(career_rx),
                                         [pending, i, finish](std::optional<stats::CareerSummary> c) {
                                           pending->careers[i] = c;
                                           finish();
                                         });
    ++i;
  }
  // With no lines no callback will ever fire, so the empty scoreboard is sent directly.
  if (n == 0) s.broadcast_reliable(proto::ServerMessage::MatchStats{});
  stats::Request::MatchEnded ended;
  ended.map_name = map_display_name(s.current_map_path());
  ended.mode = mode;
  ended.winner = recorder_team_text(winner);
  ended.players = std::move(rows);
  ended.red_score = m_.record().red_score;
  ended.blue_score = m_.record().blue_score;
  ended.duration_secs = duration;
  s.stats().send(std::move(ended));
  match_open = false;
  match_void = false;
  // The pending answers hold their own copies of the lines, so the accumulators can go now.
  accums.clear();
  m_.clear_moderation_tallies();
}

void StatsRecorder::stats_on_server_stop() {
  if (!match_open) return;
  VLOG_INFO("server::match::stats_recorder",
            "stats: server stopping mid-match; recording the open match void (no result, no rank change)");
  // Has to be set before the call below: it leaves every row without a win, a loss or an
  // abandonment, whatever winner is passed.
  match_void = true;
  stats_on_match_end(Team::Spectator);
}

// Drops the record without sending anything to the database. The remaining fields, such as the
// recent kills, are reset when the next record opens.
void StatsRecorder::abandon_for_map_change() {
  if (match_open) VLOG_INFO("server::match::stats_recorder", "stats: abandoning open match record (map changed mid-match)");
  match_open = false;
  accums.clear();
}

}  // namespace varlen::server::match
