/*
 * Runs the map vote from reading the maps on disk to loading the winner. start_map_vote prepares a
 * ballot, at once for a small catalog or after the stats store answers for a larger one, and
 * open_vote announces it and starts the countdown. While it runs, handle_map_vote edits each
 * player's set of approved maps and tick counts down to finish_map_vote, which either swaps the
 * world through reload_map or starts a re-match on the current map. The running vote lives in
 * map_vote; while that is empty, votes and ticks do nothing.
 */
#include "server/match/voting.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <filesystem>
#include <numbers>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/player.hpp"
#include "server/match/match.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
namespace fs = std::filesystem;

namespace {

// A player's score, counters and money as a new match starts them.
void reset_match_stats(proto::NetworkPlayer& p, u32 money) {
  p.score = 0.0f;
  p.kills = 0;
  p.deaths = 0;
  p.assists = 0;
  p.flash_assists = 0;
  p.money = money;
  p.last_killer_id.reset();
  p.last_kill_type = KillType{};
}

// Where a player's movement stands on a map just loaded: nowhere yet (the rejoin puts him at a
// spawn), in the air until his first step lands, on his team and as alive as his record now
// says. The tick writes this state into his record, so whatever the last match left in it would
// come back on the new map.
game::PlayerState movement_on_a_new_map(const proto::NetworkPlayer& record) {
  game::PlayerState s;
  s.team = record.team;
  s.is_alive = record.is_alive;
  s.health = game::Hp(record.health);
  s.yaw = std::numbers::pi_v<f32>;
  s.is_grounded = false;
  s.was_grounded = false;
  // A full second off the ground, not zero, so he does not look as if he had just left it.
  s.time_since_grounded = 1.0f;
  return s;
}

}  // namespace

// This relative path is compared as text with current_map_path, both to recognise the current map
// for the ballot and to tell a re-match from a map change, so both must be spelled the same way.
std::string catalog_map_path(std::string_view name) { return fmt::format("data/maps/{}/map_baked.glb", name); }

std::vector<std::string> list_catalog_maps(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, so a missing maps folder gives an
  // empty catalog.
  fs::directory_iterator it(fs::path(root) / "data" / "maps", ec);
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // An error on one entry lands in e2 and skips that entry alone, while an error in ec ends the
    // walk with the names found so far.
    std::error_code e2;
    if (!it->is_directory(e2) || e2) continue;
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '_' || name.find("test_") != std::string::npos ||
        name.find("_test") != std::string::npos)
      continue;
    if (e2 || !fs::exists(it->path() / "map_baked.glb", e2)) continue;
    names.push_back(name);
  }
  // Directory iteration has no defined order. Sorting also settles ties later, because the stable
  // sort by rating keeps this order among equals.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MapVoting::build_vote_catalog(const std::vector<std::string>& sorted,
                                                       const std::vector<MapVoteStatsView>* history) {
  std::vector<std::string> ballot;
  if (sorted.size() <= kMaxBallotMaps || history == nullptr) {
    ballot = sorted;
  } else {
    const auto find = [&](const std::string& name) -> const MapVoteStatsView* {
      for (const MapVoteStatsView& h : *history)
        if (h.map_name == name) return &h;
      return nullptr;
    };
    const auto rating = [&](const std::string& name) {
      const MapVoteStatsView* h = find(name);
      // The added 1 and 2 hold small samples near the middle: 1 pick in 1 offer rates 2/3 rather
      // than 1, and 0 in 8 rates 0.1. A map without a record gets 0.5, the same as one with 0 of
      // 0.
      return h ? static_cast<f32>(h->times_picked + 1) / static_cast<f32>(h->times_offered + 2) : 0.5f;
    };
    std::vector<std::string> rated = sorted;
    std::stable_sort(rated.begin(), rated.end(),
                     [&](const std::string& a, const std::string& b) { return rating(a) > rating(b); });
    ballot.assign(rated.begin(), rated.begin() + kTopRatedMaps);
    std::vector<std::string> rest(rated.begin() + kTopRatedMaps, rated.end());
    const auto ns = m_.services.wall_clock_since_epoch().count();
    u32 s;
    // A negative clock gets the seed that low bits of 1 would give, since 1 + 0x9E3779B9 is
    // 0x9E3779BA. Low bits of zero are raised to 1 as well.
    if (ns < 0) {
      s = 0x9E3779BAu;
    } else {
      s = static_cast<u32>(static_cast<u64>(ns));
      if (s == 0) s = 1;
      s += 0x9E3779B9u;
    }
    s = vote_mix(s);
    const auto draw = [&] {
      s = vote_mix(s + 0x9E3779B9u);
      return s;
    };
    // Maps never picked go first, drawn at random. Once none is left, the last of rest is taken,
    // which is the lowest rated. Erasing keeps that order and stops a map from being offered
    // twice.
    for (int k = 0; k < 5 && !rest.empty(); ++k) {
      std::vector<usize> fresh;
      for (usize i = 0; i < rest.size(); ++i) {
        const MapVoteStatsView* h = find(rest[i]);
        if (h == nullptr || h->times_picked == 0) fresh.push_back(i);
      }
      const u32 r = draw();
      const usize pick = fresh.empty() ? rest.size() - 1 : fresh[r % fresh.size()];
      ballot.push_back(rest[pick]);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    // Fisher-Yates shuffle from the back, so the place on the ballot does not give away the
    // rating. The ballot holds at least one map here, so size() - 1 cannot wrap.
    for (usize i = ballot.size() - 1; i >= 1; --i) {
      const usize j = draw() % (i + 1);
      std::swap(ballot[i], ballot[j]);
    }
  }
  const std::string current = m_.services.current_map_path();
  const std::string display = map_display_name(current);
  // A current map from the catalog takes index 0, even if the draw left it out. Erasing it first
  // avoids a duplicate, and an overfull ballot loses its last entry.
  if (current == catalog_map_path(display)) {
    std::erase(ballot, display);
    ballot.insert(ballot.begin(), display);
    if (ballot.size() > kMaxBallotMaps) ballot.resize(kMaxBallotMaps);
  }
  return ballot;
}

void MapVoting::start_map_vote() {
  const std::vector<std::string> names = list_catalog_maps(m_.services.data_root());
  if (names.empty()) {
    VLOG_WARN("server::match::voting", "No maps found for vote, keeping current map");
    return;
  }
  if (names.size() <= kMaxBallotMaps) {
    open_vote(build_vote_catalog(names, nullptr));
    return;
  }
  // The pick rates come from the store; the vote opens when they arrive.
  auto [tx, rx] = stats::make_reply_channel<std::vector<stats::MapVoteStats>>();
  m_.services.stats().send(stats::Request::QueryMapVoteStats{std::move(tx)});
  // From here is_open reports true although map_vote is still empty, so the wait for the reply
  // already counts as an open vote.
  waiting_for_history_ = true;
  m_.queries.add<std::vector<stats::MapVoteStats>>(
      std::move(rx), [this, names](std::optional<std::vector<stats::MapVoteStats>> answer) {
        waiting_for_history_ = false;
        // Without an answer this stays empty but is not null, so the ballot is still drawn: every
        // map rates 0.5 and counts as never picked.
        std::vector<MapVoteStatsView> history;
        if (answer)
          for (const stats::MapVoteStats& h : *answer)
            history.push_back({h.map_name, static_cast<u32>(h.times_offered), static_cast<u32>(h.times_picked)});
        open_vote(build_vote_catalog(names, &history));
      });
}

void MapVoting::open_vote(std::vector<std::string> names) {
  if (names.empty()) {
    m_.flow.reset_match_state();
    return;
  }
  VLOG_INFO("server::match::voting", "Map vote started with {} maps, {}s timer: {}", names.size(), kMapVoteSeconds,
                        fmt::join(names, ", "));
  m_.services.stats().send(stats::Request::VoteStarted{names});
  m_.services.broadcast_reliable(proto::ServerMessage::MapVoteStart{names, kMapVoteSeconds});
  // Both messages above copy names, so the move has to come last.
  map_vote = MapVoteState{std::move(names), {}, static_cast<f32>(kMapVoteSeconds)};
}

bool MapVoting::is_open() const { return map_vote.has_value() || waiting_for_history_; }

// A player may approve several maps, and each approval counts one: ballots {0, 2} and {2} over
// three maps give 1, 0, 2.
std::vector<u32> MapVoting::compute_map_vote_counts() const {
  if (!map_vote) return {};
  std::vector<u32> counts(map_vote->maps.size(), 0);
  for (const auto& [player, set] : map_vote->ballots)
    for (u8 i : set)
      if (i < counts.size()) counts[i] += 1;
  return counts;
}

void MapVoting::handle_map_vote(PlayerId player, u8 index, bool approve) {
  ServerServices& s = m_.services;
  if (!s.game_state().get_player(player) || !map_vote || index >= map_vote->maps.size()) return;
  std::set<u8>& ballot = map_vote->ballots[player];
  // insert fails for a map already approved and erase returns 0 for one that was not, so a
  // repeated request sends neither a stat nor a tally.
  if (approve ? !ballot.insert(index).second : ballot.erase(index) == 0) return;
  if (auto c = s.client(player)) s.stats().send(stats::Request::VoteCast{c->client_id, map_vote->maps[index], approve});
  s.broadcast_reliable(proto::ServerMessage::MapVoteTally{compute_map_vote_counts()});
}

void MapVoting::tick() {
  if (!map_vote) return;
  map_vote->time_left -= game::kTickSeconds;
  if (map_vote->time_left <= 0.0f) finish_map_vote();
}

void MapVoting::finish_map_vote() {
  if (!map_vote) return;
  ServerServices& s = m_.services;
  // The counts read map_vote, so they are taken before its contents are moved out.
  const std::vector<u32> counts = compute_map_vote_counts();
  const MapVoteState vote = std::move(*map_vote);
  map_vote.reset();
  u32 total = 0;
  for (u32 c : counts) total += c;
  usize winner = 0;
  // With no approvals the clock chooses: 17 ns over 5 maps gives index 2. open_vote refuses an
  // empty list, so the divisor is not zero.
  if (total == 0) {
    const auto ns = s.wall_clock_since_epoch().count();
    winner = static_cast<usize>((ns < 0 ? 0u : static_cast<u64>(ns)) % vote.maps.size());
  } else if (vote.maps.size() > 1) {
    // The >= hands a tie to the later map: counts of 3, 1, 3 pick index 2.
    for (usize i = 0; i < counts.size(); ++i)
      if (counts[i] >= counts[winner]) winner = i;
  }
  const std::string& name = vote.maps[winner];
  const std::string path = catalog_map_path(name);
  VLOG_INFO("server::match::voting", "Map vote result: {} ({} votes)", name, counts.empty() ? 0 : counts[winner]);
  s.stats().send(stats::Request::VoteFinalized{name, total});
  s.broadcast_reliable(proto::ServerMessage::MapVoteResult{name});
  m_.flow.reset_match_state();
  if (path != s.current_map_path() && reload_map(path)) return;
  // The same map (or a map that could not be loaded): a fresh match here.
  for (auto& [id, p] : s.game_state().players) {
    reset_match_stats(p, m_.settings.per_round_money);
    p.died_this_round = true;
  }
  m_.record().ready.clear();
  VLOG_INFO("server::match::voting", "Re-match: reset all player match stats on {}, starting round 1", s.current_map_path());
  m_.flow.initialize_new_round_and_spawn_players();
}

std::expected<void, std::string> MapVoting::reload_map(const std::string& path) {
  ServerServices& s = m_.services;
  VLOG_INFO("server::match::voting", "Loading new map: {}", path);
  // The new world is loaded and checked before anything of the old one goes.
  if (auto loaded = s.replace_world(path); !loaded) {
    VLOG_ERROR("server::match::voting", "Map change to {} failed: {}; staying on {}", path, loaded.error(), s.current_map_path());
    s.send_server_chat_to_all(fmt::format("Map change to {} failed; the match goes on here.", map_display_name(path)));
    return loaded;
  }
  m_.recorder.abandon_for_map_change();
  m_.clear_moderation_tallies();
  // Each client's stats session is closed and reopened under the new map's name, though the client
  // stays connected.
  for (const ClientInfo& c : s.clients()) {
    s.stats().send(stats::Request::SessionClosed{c.client_id, true});
    s.stats().send(stats::Request::SessionOpened{c.client_id, map_display_name(path)});
  }
  for (auto& [id, p] : s.game_state().players) {
    // Anyone on neither Red nor Blue ends up not alive, with zero health and no loadout.
    const bool playing = p.team == Team::Red || p.team == Team::Blue;
    p.health = playing ? 100.0f : 0.0f;
    p.is_alive = playing;
    reset_match_stats(p, m_.settings.per_round_money);
    // Alive again in a fresh match: what the last round left him (a knife where he fell, a rifle
    // he survived with) belongs to the old one.
    if (ServerPlayerRef sp = s.server_player(id); sp && playing) MatchFlow::give_default_loadout(*sp.inventory);
  }
  m_.combat.clear_all_assist_state();
  // Runs after the loop above, which sets the health and is_alive copied here, and before the
  // rejoin, whose spawn position it would otherwise overwrite.
  for (const auto& [id, p] : s.game_state().players)
    if (ServerPlayerRef sp = s.server_player(id)) *sp.state = movement_on_a_new_map(p);
  // The bodies went with the old scene.
  m_.bomb.clear_round();
  m_.bomb.carrier.reset();
  m_.bomb.carrier_team.reset();
  m_.economy.round_purchases.clear();
  m_.ground.clear_round();
  m_.ordnance.clear_round();
  // The ids are copied first so that no iteration over players is under way during the mirror
  // calls, which follow the money reset above.
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : s.game_state().players) ids.push_back(id);
  for (PlayerId id : ids) m_.economy.mirror_player_money_from_authoritative(id);
  s.rejoin_all_clients();
  MatchRecord& r = m_.record();
  // exchange empties the stored set and hands over the old ids, so those who were ready are
  // announced as no longer ready.
  for (PlayerId id : std::exchange(r.ready, {})) s.broadcast_reliable(proto::ServerMessage::ReadyChanged{id, false});
  for (PlayerId id : std::exchange(r.short_start_consent, {}))
    s.broadcast_reliable(proto::ServerMessage::ShortStartConsentChanged{id, false});
  VLOG_INFO("server::match::voting", "Map loaded: {}", path);
  return {};
}

}  // namespace varlen::server::match
