/*
 * Carries out operator commands on a running match and reports each outcome as text through the
 * replaceable print callback. A command enters through execute_admin_command, whose visitor either
 * does the work inline or passes it to a method such as admin_kick or change_level. Commands that
 * name a player first go through resolve_player_arg, and its error text is printed instead of
 * acting when the name or id does not lead to exactly one player. State is changed directly in the
 * shared match record, settings and game state, while round flow, combat, map reload and the stats
 * database are reached through the match and its services. Database answers come back later
 * through the query queue.
 */
#include "server/match/admin_console.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "server/match/match.hpp"
#include "stats/stats_handle.hpp"
#include "log_text.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
namespace fs = std::filesystem;

namespace {

// Uses the error_code overload, so an unreadable path counts as absent instead of throwing.
bool console_exists(const std::string& root, const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(root) / path, ec);
}

// Appends the name of each direct subfolder that holds a baked or plain map file, with the prefix
// in front. A folder that cannot be opened adds nothing, and an error halfway keeps the names
// found so far.
void console_scan_folder(const fs::path& folder, const std::string& prefix, bool skip_underscore,
                         std::vector<std::string>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    // A separate error code per entry, so one unreadable entry is skipped and does not end the
    // loop through the iterator's own code.
    std::error_code e2;
    if (!it->is_directory(e2) || e2) continue;
    const std::string name = it->path().filename().string();
    // Names that are not valid UTF-8 are left out before they can reach console text. The
    // underscore rule keeps the _tests folder itself from being listed as a map.
    if (!torvu::utf8::is_valid(name) || (skip_underscore && name.starts_with("_"))) continue;
    if (fs::exists(it->path() / "map_baked.glb", e2) || fs::exists(it->path() / "map.glb", e2))
      out.push_back(prefix + name);
  }
}

// The name cut to 20 characters: 19 and an ellipsis.
std::string console_cut_name(const std::string& name) {
  // Collects the byte offset of each character, because cutting at a plain byte count could split
  // a multi-byte character and yield broken UTF-8.
  std::vector<usize> starts;
  for (usize i = 0; i < name.size();) {
    starts.push_back(i);
    const usize n = torvu::utf8::sequence_length(name, i);
    // An invalid byte reports length 0 and is counted as one character, which also keeps the loop
    // moving forward.
    i += n == 0 ? 1 : n;
  }
  if (starts.size() <= 20) return name;
  // With 25 characters, starts[19] is the offset of the twentieth, so 19 are kept and the ellipsis
  // makes 20. A name of exactly 20 is returned whole above.
  return name.substr(0, starts[19]) + "\u2026";
}

}  // namespace

// Lowers Latin, Greek and Cyrillic capitals by fixed code point ranges, independent of the process
// locale. Both sides of a name search must pass through it. Characters outside the ranges are
// copied unchanged.
std::string lower_case_name(std::string_view text) {
  std::string out;
  for (usize i = 0; i < text.size();) {
    char32_t c = 0;
    usize n = torvu::utf8::decode(text, i, c);
    // Undecodable bytes are copied as they are, so broken input still compares equal to itself.
    if (n == 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    i += n;
    if (c >= U'A' && c <= U'Z') {
      c += 32;
    } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
      c += 32;
    } else if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
      if (c % 2 == 0) c += 1;
    } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      if (c % 2 == 1) c += 1;
    } else if (c == 0x178) {
      c = 0xFF;
    } else if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
      c += 32;
    } else if (c >= 0x410 && c <= 0x42F) {
      c += 32;
    } else if (c >= 0x400 && c <= 0x40F) {
      c += 80;
    }
    torvu::utf8::append(out, c);
  }
  return out;
}

// Test maps carry the _tests/ prefix, which change_level accepts as part of a map name. Sorting is
// by byte value, since directory order is unspecified.
std::vector<std::string> scan_available_maps(const std::string& root) {
  std::vector<std::string> names;
  console_scan_folder(fs::path(root) / "data" / "maps", "", true, names);
  console_scan_folder(fs::path(root) / "data" / "maps" / "_tests", "_tests/", false, names);
  std::sort(names.begin(), names.end());
  return names;
}

AdminConsole::AdminConsole(Match& match) : m_(match) {
  // The default sink writes to stderr with an explicit length, because a string_view need not end
  // in a zero byte.
  print = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  };
}

// Turns an id or part of a name into one player id, or into an error text ready for the console.
// Digits that fit in 32 bits are taken strictly as an id: "12" never falls back to a player whose
// name contains 12.
std::expected<PlayerId, std::string> AdminConsole::resolve_player_arg(std::string_view target) const {
  const game::GameState& gs = m_.services.game_state();
  std::string_view digits = target;
  // A leading plus is dropped by hand because from_chars does not accept one.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numeric) {
    u32 id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Digits too large for u32 fail here and go on to the name search below.
    if (ec == std::errc() && end == digits.data() + digits.size()) {
      if (gs.get_player(PlayerId(id))) return PlayerId(id);
      return std::unexpected(fmt::format("no player with id {}", PlayerId(id).to_string()));
    }
  }
  // The name search ignores case and matches anywhere in the name, so "ann" finds both "Anna" and
  // "Joanne" and is then reported as ambiguous with both names listed.
  const std::string needle = lower_case_name(target);
  std::vector<std::pair<PlayerId, std::string>> matches;
  for (const auto& [id, p] : gs.players)
    if (lower_case_name(p.name).find(needle) != std::string::npos) matches.emplace_back(id, p.name);
  if (matches.empty()) return std::unexpected(fmt::format("no player matching '{}'", target));
  if (matches.size() == 1) return matches.front().first;
  std::string names;
  for (const auto& [id, name] : matches) names += (names.empty() ? "" : ", ") + name;
  return std::unexpected(fmt::format("ambiguous '{}' — matches: {}", target, names));
}

// Also called by the ban command after its own announcement. Players without a client, such as
// bots, are refused here.
void AdminConsole::admin_kick(std::string_view target) {
  ServerServices& s = m_.services;
  const auto id = resolve_player_arg(target);
  if (!id) return print(fmt::format("[admin] {}", id.error()));
  const proto::NetworkPlayer* p = s.game_state().get_player(*id);
  // The name is copied before the kick, so the messages do not rely on the player's entry.
  const std::string name = p ? p->name : std::string();
  if (!s.client(*id)) return print(fmt::format("[admin] no socket for player id {}", id->to_string()));
  print(fmt::format("[admin] kicking {} ({})", name, id->to_string()));
  s.send_server_chat_to_all(fmt::format("[ADMIN] kicked {}", name));
  m_.kick_player_now(*id);
}

// Writes the capped balance, then mirrors it into the economy before broadcasting, so the game
// state and the economy agree by the time clients are told. An unknown player is ignored silently.
void AdminConsole::set_player_money(PlayerId player, u32 amount) {
  ServerServices& s = m_.services;
  const u32 money = std::min(amount, kMoneyCap);
  proto::NetworkPlayer* p = s.game_state().get_player_mut(player);
  if (p == nullptr) return;
  const u32 old = p->money;
  p->money = money;
  m_.economy.mirror_player_money_from_authoritative(player);
  // The subtraction is done in 64-bit signed arithmetic because unsigned values would wrap when
  // money is taken away: 5000 down to 800 gives -4200.
  const i32 change = static_cast<i32>(static_cast<i64>(money) - static_cast<i64>(old));
  VLOG_INFO("server::match::admin_console", "[ADMIN] set money for {}: {} → {} (Δ{})", player.to_string(), old, money, change);
  s.broadcast_money_update(player, money, change, proto::MoneyReason::Admin);
}

void AdminConsole::list_players() {
  const auto& players = m_.services.game_state().players;
  if (players.empty()) return print("[admin] no players connected");
  print(fmt::format("[admin] {} player(s):", players.size()));
  // One format for heading and rows keeps the columns aligned; the heading passes strings where
  // the rows pass numbers, so no field may use a number-only format.
  constexpr std::string_view row = " {:>4} {:<20} {:<5} {:<6} {:>6} {:>3}/{:<3}/{:<3}";
  print(fmt::format(fmt::runtime(row), "id", "name", "team", "hp", "$", "k", "d", "a"));
  for (const auto& [id, p] : players) {
    // Health is rounded to the nearest whole number, so a living player below 0.5 shows as 0, not
    // as DEAD.
    const std::string hp = p.is_alive ? std::to_string(std::lround(p.health)) : "DEAD";
    print(fmt::format(fmt::runtime(row), id.to_string(), console_cut_name(p.name), team_short_text(p.team), hp,
                      p.money, p.kills, p.deaths, p.assists));
  }
}

// Accepts either a .glb path relative to the data root or a bare map name, which is looked up in a
// fixed order.
void AdminConsole::change_level(const std::string& map) {
  ServerServices& s = m_.services;
  const std::string root = s.data_root();
  std::string path;
  if (map.size() > 3 && map.ends_with(".glb")) {
    path = map;
  } else {
    // Order decides: a baked file wins over a plain one, and a regular map wins over a test map of
    // the same name.
    const std::string candidates[] = {fmt::format("data/maps/{}/map_baked.glb", map), fmt::format("data/maps/{}/map.glb", map),
                                      fmt::format("data/maps/_tests/{}/map_baked.glb", map),
                                      fmt::format("data/maps/_tests/{}/map.glb", map)};
    // If no candidate exists, the first one stays in place so the not-found message has a path to
    // show.
    path = candidates[0];
    for (const std::string& c : candidates) {
      if (console_exists(root, c)) {
        path = c;
        break;
      }
    }
  }
  if (!console_exists(root, path)) return print(fmt::format("[admin] map not found: {}", path));
  print(fmt::format("[admin] changelevel → {}", path));
  s.send_server_chat_to_all(fmt::format("[ADMIN] changing level to {}", map));
  if (auto r = m_.map_voting.reload_map(path); !r) print(fmt::format("[admin] changelevel failed, map unchanged: {}", r.error()));
}

// Runs one parsed command to completion, except for database replies, which are printed later.
void AdminConsole::execute_admin_command(AdminCommand command) {
  ServerServices& s = m_.services;
  MatchRecord& r = m_.record();
  using C = AdminCommand;
  const auto name_of = [&](PlayerId id) {
    const proto::NetworkPlayer* p = s.game_state().get_player(id);
    return p ? p->name : std::string();
  };
  // std::visit needs an overload for every alternative of the command, so a new command type
  // without one here does not compile.
  struct Visitor {
    AdminConsole& self;
    ServerServices& s;
    MatchRecord& r;
    Match& m;
    decltype(name_of)& display_name;

    void operator()(const C::Help&) {
      // The text already ends in a line feed.
      std::string_view help = kAdminHelp;
      help.remove_suffix(1);
      self.print(help);
    }
    void operator()(const C::ListPlayers&) { self.list_players(); }
    void operator()(const C::Status&) {
      u32 red = 0, blue = 0, spec = 0;
      // The side counts come from the player table, while players= below counts connected clients,
      // so the two need not add up when bots are present.
      for (const auto& [id, p] : s.game_state().players) (p.team == Team::Red ? red : p.team == Team::Blue ? blue : spec)++;
      self.print(fmt::format(
          "[admin] map={} phase={} round={} score={}-{} players={} (red={} blue={} spec={}) sides_swapped={}",
          s.current_map_path(), proto::round_state_name(r.phase), r.round_number, r.red_score, r.blue_score,
          s.clients().size(), red, blue, spec, r.sides_swapped));
    }
    void operator()(const C::ListMaps&) {
      const auto names = scan_available_maps(s.data_root());
      if (names.empty()) return self.print("[admin] no maps found in data/maps/");
      self.print(fmt::format("[admin] {} map(s) in data/maps/:", names.size()));
      const std::string stem = fs::path(s.current_map_path()).stem().string();
      for (const std::string& n : names) self.print(fmt::format(" {}{}", n, n == stem ? " (current)" : ""));
    }
    void operator()(const C::Say& c) {
      self.print(fmt::format("[admin] broadcast: {}", c.message));
      s.send_server_chat_to_all(fmt::format("[ADMIN] {}", c.message));
    }
    void operator()(const C::Kick& c) { self.admin_kick(c.target); }
    // The checks come first, then the ban request, the announcements and finally the kick. Client
    // data is read while the client is still connected, because the kick is what ends it.
    void operator()(const C::Ban& c) {
      const auto id = self.resolve_player_arg(c.target);
      if (!id) return self.print(fmt::format("[admin] {}", id.error()));
      const auto client = s.client(*id);
      if (!client)
        return self.print(fmt::format("[admin] no client slot for player id {} — bots can't be banned", id->to_string()));
      const std::string name = display_name(*id);
      if (client->mac.empty()) self.print(fmt::format("[admin] note: {} reported no MAC — ban holds by identity only", name));
      // Identity and MAC are enough to take over a slot: the console shows them hashed.
      self.print(fmt::format("[admin] banning {} ({}, mac '{}'): {}", name, short_hash(client->client_id),
                             client->mac.empty() ? std::string() : short_hash(client->mac), c.reason));
      // The stats side receives the real identity and MAC, as the hashed forms are for display
      // only.
      s.stats().send(stats::Request::BanPlayer{client->client_id, client->mac, name, c.reason});
      s.send_server_chat_to_all(fmt::format("[ADMIN] banned {}", name));
      s.announce_ban(name, proto::BanAnnounceReason::Admin, true);
      self.admin_kick(c.target);
    }
    void operator()(const C::Unban& c) {
      auto [tx, rx] = stats::make_reply_channel<u32>();
      s.stats().send(stats::Request::UnbanUser{std::move(tx), c.key});
      // The key is copied into the callback because the command lives only as long as this call.
      // The console is captured by reference and must outlive the query. An empty reply is shown
      // as 0 rows.
      m.queries.add<u32>(std::move(rx), [&self = self, key = c.key](std::optional<u32> n) {
        self.print(fmt::format("[admin] removed {} ban row(s) for '{}'", n.value_or(0), key));
      });
    }
    void operator()(const C::Suspicion&) {
      auto [tx, rx] = stats::make_reply_channel<std::string>();
      s.stats().send(stats::Request::SuspicionReport{std::move(tx)});
      m.queries.add<std::string>(std::move(rx),
                                 [&self = self](std::optional<std::string> text) { self.print(text.value_or("")); });
    }
    void operator()(const C::ChangeLevel& c) { self.change_level(c.map); }
    // Puts the record back to its start values before the flow sets up a round, since that call
    // works on the record as it finds it. Player money is not touched here.
    void operator()(const C::RestartMatch&) {
      self.print("[admin] restart_match");
      s.send_server_chat_to_all("[ADMIN] match restarting");
      r.is_overtime = false;
      r.ot_red_wins = r.ot_blue_wins = 0;
      r.sides_swapped = false;
      r.red_score = r.blue_score = 0;
      r.red_loss_streak = r.blue_loss_streak = 0;
      r.last_round_loser.reset();
      r.round_attacker_team.reset();
      r.unranked_match = false;
      // Without a warmup time the match goes straight to the buy phase.
      if (m.settings.warmup_secs > 0.0f) {
        r.phase = RoundState::Warmup;
        r.phase_timer = m.settings.warmup_secs;
      } else {
        r.phase = RoundState::BuyPhase;
        r.phase_timer = m.settings.buy_secs;
      }
      r.round_number = 0;
      r.post_match_countdown.reset();
      // Running votes are dropped so that none carries over from the abandoned match.
      m.map_voting.map_vote.reset();
      m.chat_votes.vote.reset();
      m.flow.initialize_new_round_and_spawn_players();
    }
    // Sets up a new round without touching the score, overtime or loss streaks here.
    void operator()(const C::RestartRound&) {
      self.print("[admin] restart_round");
      s.send_server_chat_to_all("[ADMIN] restarting round");
      m.flow.initialize_new_round_and_spawn_players();
    }
    void operator()(const C::EndRound& c) {
      // Spectators are a team value too, but cannot win a round; the same check guards end_match.
      if (c.team != Team::Red && c.team != Team::Blue) return self.print("[admin] end_round requires red or blue");
      self.print(fmt::format("[admin] end_round → {}", game::team_name(c.team)));
      s.send_server_chat_to_all(fmt::format("[ADMIN] forcing round win to {}", team_short_text(c.team)));
      m.flow.finalize_round_win_and_broadcast(c.team, RoundEndReason::Elimination);
    }
    void operator()(const C::HalfTime&) {
      self.print("[admin] halftime");
      s.send_server_chat_to_all("[ADMIN] forcing halftime");
      m.flow.execute_half_time_swap_and_reset();
    }
    void operator()(const C::EndMatch& c) {
      if (c.team != Team::Red && c.team != Team::Blue) return self.print("[admin] end_match requires red or blue");
      self.print(fmt::format("[admin] end_match → {}", game::team_name(c.team)));
      s.send_server_chat_to_all(fmt::format("[ADMIN] ending match, winner: {}", team_short_text(c.team)));
      m.flow.finalize_match_and_log_winner(c.team);
    }
    void operator()(const C::Money& c) {
      const auto id = self.resolve_player_arg(c.target);
      if (!id) return self.print(fmt::format("[admin] {}", id.error()));
      self.set_player_money(*id, c.amount);
      self.print(fmt::format("[admin] set money for {} ({}) = {}", display_name(*id), id->to_string(), c.amount));
    }
    void operator()(const C::MoneyAll& c) {
      // The ids are gathered first so that no loop over the player table is open while
      // set_player_money modifies its entries.
      std::vector<PlayerId> ids;
      for (const auto& [id, p] : s.game_state().players) ids.push_back(id);
      for (PlayerId id : ids) self.set_player_money(id, c.amount);
      self.print(fmt::format("[admin] set money for {} player(s) = {}", ids.size(), c.amount));
      s.send_server_chat_to_all(fmt::format("[ADMIN] set all money to ${}", c.amount));
    }
    void operator()(const C::Slay& c) {
      const auto id = self.resolve_player_arg(c.target);
      if (!id) return self.print(fmt::format("[admin] {}", id.error()));
      const proto::NetworkPlayer* p = s.game_state().get_player(*id);
      const std::string name = display_name(*id);
      if (p == nullptr || !p->is_alive)
        return self.print(fmt::format("[admin] {} ({}) is already dead", name, id->to_string()));
      self.print(fmt::format("[admin] slay {} ({})", name, id->to_string()));
      s.send_server_chat_to_all(fmt::format("[ADMIN] slayed {}", name));
      // Goes through the ordinary environmental damage path rather than clearing the alive flag,
      // so the death check there handles the kill.
      m.combat.apply_environmental_damage_and_check_death(*id, KillType{KillType::KillZone{}}, 9999.0f);
    }
    void operator()(const C::TeamSwitch& c) {
      const auto id = self.resolve_player_arg(c.target);
      if (!id) return self.print(fmt::format("[admin] {}", id.error()));
      const proto::NetworkPlayer* p = s.game_state().get_player(*id);
      if (p != nullptr && p->team == c.team)
        return self.print(fmt::format("[admin] {} is already on {}", id->to_string(), game::team_name(c.team)));
      const std::string name = display_name(*id);
      self.print(fmt::format("[admin] team_switch {} ({}) → {}", name, id->to_string(), game::team_name(c.team)));
      s.send_server_chat_to_all(fmt::format("[ADMIN] moved {} to {}", name, team_short_text(c.team)));
      s.apply_team_change(*id, c.team);
    }
    void operator()(const C::TeamSize& c) {
      auto [red, blue] = m.start_rules.count_total_players_per_team();
      // With 5 red and 3 blue players, size 4 is refused and 5 is accepted, as the larger team
      // sets the lower limit.
      if (c.size < std::max(red, blue))
        return self.print(fmt::format("[admin] team_size: refusing shrink to {} (current red={} blue={}); kick first",
                                      c.size, red, blue));
      // Twice the size must still be a count.
      if (c.size > std::numeric_limits<u64>::max() / 2)
        return self.print(fmt::format("[admin] team_size: refusing {} (too large)", c.size));
      const u64 old = m.settings.team_size;
      m.settings.team_size = c.size;
      self.print(fmt::format("[admin] team_size {} -> {}", old, c.size));
      s.send_server_chat_to_all(fmt::format("[ADMIN] team size is now {} (cap {} total)", c.size, 2 * c.size));
    }
    // Only phase and timer are written: the round enters its end phase with no time left, and no
    // winner or score is set here.
    void operator()(const C::SkipRound&) {
      self.print("[admin] skip_round");
      s.send_server_chat_to_all("[ADMIN] skipping round");
      r.phase = RoundState::RoundEnd;
      r.phase_timer = 0.0f;
    }
    void operator()(const C::ForceStart&) {
      if (m.settings.mode == game::GameMode::Casual)
        return self.print("[admin] force_start is comp-only (casual uses wall-clock warmup)");
      if (r.phase != RoundState::Warmup)
        return self.print(fmt::format("[admin] force_start: not in Warmup (state={})", proto::round_state_name(r.phase)));
      self.print("[admin] force_start: bypassing ready gate");
      s.send_server_chat_to_all("[ADMIN] force-starting match");
      // The ready marks are cleared first, so they do not outlast the warmup they were given in.
      r.ready.clear();
      for (auto& [id, p] : s.game_state().players) p.died_this_round = true;
      m.flow.initialize_new_round_and_spawn_players();
    }
  };
  std::visit(Visitor{*this, s, r, m_, name_of}, command.value);
}

}  // namespace varlen::server::match
