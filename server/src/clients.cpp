// Connections: the handshake and admission, the joining player, disconnection and team changes.
#include <algorithm>
#include <fmt/format.h>

#include "game/build_id.hpp"
#include "game/client_id.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/protocol/player_name.hpp"
#include "server/client_identity.hpp"
#include "server/match/match_flow.hpp"
#include "server/match/stats_recorder.hpp"
#include "server/spawn_selection.hpp"
#include "server_core.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::server {


proto::ServerMessage::MapInfo ServerCore::map_info() const {
  return {map_client_path, game::Tick(game_state.tick), map_sha256};
}

// Clients are keyed by player id, so a lookup by address walks them. A client's address moves when
// its identity reconnects from elsewhere, and the walk reads the current one.
std::optional<PlayerId> ServerCore::get_player_id_by_addr(const SocketAddress& addr) const {
  for (const auto& [id, c] : clients)
    if (c.addr == addr) return id;
  return std::nullopt;
}

// The pointer leads into `clients` itself, so it is good only while that entry stands.
Client* ServerCore::client_by_identity(std::string_view identity) {
  for (auto& [id, c] : clients)
    if (c.client_id == identity) return &c;
  return nullptr;
}

// Leaves out spectators, and also a client that has no entry in the game state.
u32 ServerCore::participating_client_count() const {
  u32 n = 0;
  for (const auto& [id, c] : clients) {
    const auto* np = game_state.get_player(id);
    if (np != nullptr && np->team != Team::Spectator) ++n;
  }
  return n;
}

game::SpawnPoint ServerCore::pick_spawn(Team team) const { return server::pick_spawn(game_state, team, match_record().sides_swapped); }

PlayerId ServerCore::allocate_player_id() {
  // The counter never stops; ids in use and the server's own id are skipped as it wraps.
  while (true) {
    const u32 candidate = static_cast<u32>(next_player_id++);
    const PlayerId id(candidate);
    if (candidate == 0 || id == game::kNoPlayer) continue;
    // All three tables are asked because they differ: an observer has a client and a game-state
    // entry but no ServerPlayer.
    if (clients.contains(id) || players.contains(id) || game_state.get_player(id) != nullptr) continue;
    return id;
  }
}

// Makes only the checks that need no store, then hands a job to the admission worker. Seats,
// capacity and the roster lock are judged in finish_admission, once the answer is in, because the
// roster may change while it is awaited.
void ServerCore::handle_connect(proto::ClientMessage::Connect connect, const SocketAddress& from) {
  // Every Connect may cost an answer and statistics queries: a repeat while one is answered, or
  // a flood from one address, is dropped before anything else.
  if (admissions->pending_for(from)) return;
  // Asked after the pending test, so a client that repeats its Connect while an answer is awaited
  // spends nothing of its address's allowance.
  if (!connect_buckets.take(from, clock())) return;
  if (connect.build_id != game::build_id()) {
    // A build id is a dozen characters: a longer one is not echoed or logged whole.
    constexpr usize kShownBuildId = 64;
    // A build id of 1000 characters is shown as its first 64, and an empty one as "unknown".
    const std::string reason = fmt::format(
        "Version mismatch: server {}, you have {}. Please download the new version.", game::build_id(),
        connect.build_id.empty() ? std::string("unknown") : connect.build_id.substr(0, kShownBuildId));
    VLOG_WARN_ABOUT(sender_lines, from.hash(), clock(), "server::clients", "Rejected connection from {}: {}",
                    from.to_string(), game::log::escape(reason));
    send_direct(proto::ServerMessage::ConnectRejected{reason}, from);
    return;
  }
  // Unlike a build mismatch, a malformed id gets no reply. The log carries its short hash, at most
  // eight characters however long the id was.
  if (!game::is_valid_client_id(connect.client_id)) {
    VLOG_WARN_ABOUT(sender_lines, from.hash(), clock(), "server::clients",
                    "Rejected connection from {}: invalid client_id '{}'", from.to_string(),
                    short_hash(connect.client_id));
    return;
  }
  // The job owns its data, since the worker handles it on another thread after this message is
  // gone. The ranked and casual settings are those in force at the Connect.
  AdmissionJob job;
  job.addr = from;
  job.name = proto::sanitize_player_name(connect.player_name);
  job.team_preference = connect.preferred_team;
  job.client_id = std::move(connect.client_id);
  job.mac = std::move(connect.mac);
  // Cut before the job is submitted, so the queries, the log and the Client entry all see the
  // shortened text.
  if (job.mac.size() > kMaxMacText) job.mac.resize(kMaxMacText);
  job.observer = connect.observer;
  job.ranked = ranked;
  job.casual = config.casual;
  // Reads the id from the job, because connect.client_id has been moved from by now.
  job.is_bot = is_hosted_bot(config, job.client_id, from.is_loopback());
  admissions->submit(std::move(job), clock());
}

// Serves new and reconnecting observers alike. The Red spawn only gives the message a position to
// carry, the ranks and career go out empty, and no weapon career follows.
void ServerCore::send_observer_accept(PlayerId id, const SocketAddress& addr) {
  const game::SpawnPoint spawn = pick_spawn(Team::Red);
  send_direct(proto::ServerMessage::ConnectAccepted{id, Team::Spectator, spawn.position, spawn.yaw, map_client_path, {}, {},
                                                    ranked},
              addr);
  send_direct(map_info(), addr);
}

// Used for a new player and for one who reconnects to a seat he still holds. The first passes his
// spawn point, the second the place where his body stands now.
void ServerCore::send_handshake(PlayerId id, Team team, const game::SpawnPoint& spawn, const AdmissionResult& r,
                                const SocketAddress& addr) {
  send_direct(proto::ServerMessage::ConnectAccepted{id, team, spawn.position, spawn.yaw, map_client_path, r.ranks, r.career,
                                                    ranked},
              addr);
  send_direct(proto::ServerMessage::WeaponCareerUpdate{r.weapons}, addr);
  send_direct(map_info(), addr);
}

// Sends the rejection itself, so on true the caller only has to return. This is the limit on all
// entries; the limit of two teams is tested separately in finish_admission and counts Red and Blue
// alone.
bool ServerCore::roster_full(const std::string& name, const SocketAddress& from) {
  // Observers do not count against the teams' capacity, but every player and observer is an
  // entry of the snapshot: past what a client takes, no client would take a snapshot again.
  constexpr usize kMaxRoster = proto::list_limits::kMaxPlayers;
  const usize roster = game_state.players.size();
  if (roster < kMaxRoster) return false;
  VLOG_WARN_ABOUT(sender_lines, from.hash(), clock(), "server::clients", "Server at hard cap {}/{}; refusing {}", roster,
                  kMaxRoster, name);
  send_direct(proto::ServerMessage::ConnectRejected{fmt::format("Server full ({}/{}).", roster, kMaxRoster)}, from);
  return true;
}

// Takes up an answered job on the main loop. The refusals for a ban and for a seat in use come
// first, then the observer's path, then a reconnect to a held seat, and last the checks for a new
// player. Game state is read afresh here, since it may have changed while the store was answering.
void ServerCore::finish_admission(AdmissionResult r) {
  const AdmissionJob& job = r.job;
  const SocketAddress& from = job.addr;
  const auto now = clock();
  if (r.unanswered)
    VLOG_WARN_ABOUT(
        sender_lines, from.hash(), now, "server::clients",
        "The statistics store gave no answer for the Connect from {} ({}) within {:.0f}s; admitting it "
        "without its ban check, ranks and career",
        from.to_string(), job.name, std::chrono::duration<double>(admissions->limit()).count());
  // Tested before the identity is looked up, so a ban also stops a reconnect to a seat the client
  // still holds.
  if (r.banned) {
    VLOG_WARN_ABOUT(sender_lines, from.hash(), now, "server::clients",
                    "Rejecting Connect from {}: banned (client_id '{}', mac '{}')", from.to_string(),
                    short_hash(job.client_id), short_hash(job.mac));
    send_direct(proto::ServerMessage::ConnectRejected{"You are banned from this server."}, from);
    return;
  }
  // The identity is the client id the client proved it holds; a MAC it reports never moves it
  // onto another identity's slot or stash.
  const std::string& identity = job.client_id;

  // An identity still heard at another address keeps its seat: a second process of the same
  // installation, observer or not, must not take over a live connection.
  Client* existing = client_by_identity(identity);
  // A Connect from the seat's own address skips this test and is treated as a reconnect, however
  // recently the client was heard.
  if (existing != nullptr && !(existing->addr == from)) {
    // Clamped to zero, so a last_heard equal to or later than `now` counts as heard this instant
    // and never gives a negative silence.
    const auto silent = now > existing->last_heard ? now - existing->last_heard : MonoClock::duration::zero();
    // Once the old address has been silent for kTakeoverSilence, control falls through and the
    // reconnect branches below move the seat to the new address.
    if (silent < kTakeoverSilence) {
      VLOG_WARN_ABOUT(sender_lines, from.hash(), now, "server::clients",
                      "Rejecting Connect from {}: client_id '{}' already in use by active client at {} (last "
                      "packet {:.2f}s ago). "
                      "Two clients sharing one client_id — fix your id minting.",
                      from.to_string(), short_hash(identity), existing->addr.to_string(),
                      std::chrono::duration<double>(silent).count());
      send_direct(proto::ServerMessage::ConnectRejected{fmt::format(
                      "client_id '{}' is already in use by another active client. Two processes are sharing the "
                      "same client_id — each client must have a unique id.",
                      identity)},
                  from);
      return;
    }
  }

  if (job.observer) {
    if (existing != nullptr) {
      existing->addr = from;
      existing->last_heard = now;
      send_observer_accept(existing->player_id, from);
      return;
    }
    // Asked only after the reconnect branch, so a full server still takes back someone who holds a
    // seat. The team capacity is not asked at all for an observer.
    if (roster_full(job.name, from)) return;
    const PlayerId id = allocate_player_id();
    game_state.add_player(id, job.name, Team::Spectator, pick_spawn(Team::Red));
    // An observer must not count as living: without a match, remove_client kills a leaver it finds
    // alive in the buy phase or in play.
    game_state.get_player_mut(id)->is_alive = false;
    Client c;
    c.client_id = identity;
    c.mac = job.mac;
    c.session_key = fmt::format("{:016x}", std::hash<std::string>{}(identity) ^ (++next_session_key * 0x9E3779B97F4A7C15ull));
    c.last_heard = c.connected_at = now;
    c.addr = from;
    c.player_id = id;
    clients.emplace(id, std::move(c));
    send_observer_accept(id, from);
    VLOG_INFO("server::clients", "Observer {} ({}) connected from {} (non-participating spectator)", job.name, id.value,
                          from.to_string());
    return;
  }

  if (existing != nullptr) {
    // From here on, lookups by address find this seat at the new address and no longer at the old
    // one.
    existing->addr = from;
    existing->last_heard = now;
    const PlayerId id = existing->player_id;
    auto sp = players.find(id);
    const auto* np = game_state.get_player(id);
    if (sp != players.end() && np != nullptr) {
      // Sends his present team, position and yaw, not a fresh spawn: his ServerPlayer has stood
      // all along and is left as it is. Only the connection's stage goes back to AwaitingReady.
      send_handshake(id, np->team, {sp->second.state.position.vec(), sp->second.state.yaw}, r, from);
      existing->stage = ClientStage::AwaitingReady;
    }
    return;
  }

  if (roster_full(job.name, from)) return;
  // Counted before he is added. The same two numbers go on to create_joining_player, whose choice
  // of team relies on the capacity test just below.
  u32 red = 0, blue = 0;
  for (const auto& [id, np] : game_state.players) {
    if (np.team == Team::Red) ++red;
    if (np.team == Team::Blue) ++blue;
  }
  // With a team_size of 5 the capacity is 10, and a server with 5 Red and 5 Blue refuses the next
  // player however many observers it has.
  const u32 capacity = 2 * team_size;
  if (red + blue >= capacity) {
    VLOG_WARN_ABOUT(sender_lines, from.hash(), now, "server::clients",
                    "Server at hard cap {}/{}; refusing {}", red + blue, capacity, job.name);
    send_direct(proto::ServerMessage::ConnectRejected{fmt::format("Server full ({}/{}).", red + blue, capacity)}, from);
    return;
  }
  // Taken out only after the capacity checks, so a player refused there still finds his stash on
  // the next try. The lock below lets a stash holder through, so no later refusal can lose it.
  std::optional<StashedPlayer> stash;
  if (auto it = stashed_players.find(identity); it != stashed_players.end()) {
    stash = std::move(it->second);
    stashed_players.erase(it);
  }
  // The roster locks only on a server that is not casual and has a warm-up configured; with
  // warmup_secs at 0, newcomers are let in during any phase. Holding a stash marks a returning
  // player, who may rejoin mid-match.
  if (!config.casual && config.warmup_secs > 0.0f && !stash && match_record().phase != RoundState::Warmup) {
    VLOG_WARN_ABOUT(sender_lines, from.hash(), now, "server::clients",
                    "Comp match in progress (state={}); refusing new connect from {}",
                    proto::round_state_name(match_record().phase), job.name);
    send_direct(proto::ServerMessage::ConnectRejected{
                    "Comp match in progress — roster is locked. Try again after the match."},
                from);
    return;
  }
  create_joining_player(r, std::move(stash), red, blue);
}

// Seats a player who has no client entry yet: a team, a game-state entry, a ServerPlayer and a
// Client, in that order, then the handshake and the notices to store and match. `red` and `blue`
// are the head counts without him, and their sum must be below 2 * team_size.
void ServerCore::create_joining_player(const AdmissionResult& r, std::optional<StashedPlayer> stash, u32 red,
                                       u32 blue) {
  const AdmissionJob& job = r.job;
  const auto now = clock();
  const PlayerId id = allocate_player_id();
  VLOG_INFO("server::clients", "Assigning team for {}: pref={} red={}/{} blue={}/{}", job.name,
                        game::team_name(job.team_preference), red, team_size, blue, team_size);
  // Falling back to the other team without a test holds because of that sum: with a team_size of 5
  // and Red at 5, Blue has at most 4.
  auto red_if_room = [&] { return red < team_size ? Team::Red : Team::Blue; };
  auto blue_if_room = [&] { return blue < team_size ? Team::Blue : Team::Red; };
  Team team;
  // A returning player goes back to his old team while it has room, ahead of any balance or
  // preference.
  if (stash) {
    team = stash->team == Team::Spectator ? Team::Spectator : stash->team == Team::Red ? red_if_room() : blue_if_room();
  } else if (config.casual) {
    // Casual play ignores the stated preference and fills the smaller team. Strength is weighed
    // only when the head counts are equal.
    if (red < blue) {
      team = red_if_room();
    } else if (red > blue) {
      team = blue_if_room();
    } else {
      f32 red_sum = 0.0f, blue_sum = 0.0f;
      for (const auto& [pid, np] : game_state.players) {
        auto c = clients.find(pid);
        // A player with rating 1.2 and score 5 weighs 1.2 + 0.5 = 1.7. One without a client entry
        // counts as rating 1.
        const f32 w = (c == clients.end() ? 1.0f : c->second.rating) + 0.1f * np.score;
        if (np.team == Team::Red) red_sum += w;
        if (np.team == Team::Blue) blue_sum += w;
      }
      // The newcomer joins the weaker side: at Red 3.1 and Blue 2.4 he goes to Blue. Equal sums,
      // as on an empty server, give Red.
      team = blue_sum >= red_sum ? red_if_room() : blue_if_room();
    }
  } else {
    // Outside casual play the preference decides while that team has room. Without one, the
    // smaller team is taken, and Red when they are level.
    team = job.team_preference == Team::Red    ? red_if_room()
           : job.team_preference == Team::Blue ? blue_if_room()
           : red <= blue                       ? red_if_room()
                                               : blue_if_room();
  }
  VLOG_INFO("server::clients", "Final team for {}: {}", job.name, game::team_name(team));

  const game::SpawnPoint spawn = pick_spawn(team);
  game_state.add_player(id, job.name, team, spawn);
  ServerPlayer sp;
  sp.state.position = game::WorldPos(spawn.position);
  sp.state.yaw = spawn.yaw;
  sp.state.is_grounded = false;
  sp.state.was_grounded = false;
  sp.state.time_since_grounded = 1.0f;
  sp.state.team = team;
  sp.inventory = ServerPlayer::starting_inventory();
  // Dereferenced without a test because add_player has just made the entry. The reference is used
  // down to the ranks below, so nothing in between may remove the entry.
  auto& np = *game_state.get_player_mut(id);
  if (stash) {
    copy_match_tallies(*stash, np);
    VLOG_INFO("server::clients", "Restored stashed state for {}: money={} k/d={}/{} a/fa={}/{} tf/ef={}/{} score={:.2f}",
                          job.name, np.money, np.kills, np.deaths, np.assists, np.flash_assists, np.team_flashes,
                          np.enemies_flashed, np.score);
    // The whole inventory is restored first and its money set afterwards; in the other order the
    // copy would overwrite the amount.
    sp.inventory = stash->inventory;
    sp.inventory.money = stash->money;
  } else {
    // Money is kept both in the game-state entry and in the inventory, so both get the same
    // amount: 16000 in the warm-up, otherwise the configured sum per round.
    const u32 money = match_record().phase == RoundState::Warmup ? 16000 : config.per_round_money;
    np.money = money;
    sp.inventory.money = money;
  }
  // Needs a configured warm-up: with warmup_secs at 0 a joiner is not put to death here, whatever
  // the phase.
  if (config.warmup_secs > 0.0f && match_record().phase != RoundState::Warmup) {
    // He sits the round out dead, and the next round start treats him as it treats every dead
    // player: the default loadout, not the stripped stash a survivor would keep.
    np.is_alive = false;
    np.died_this_round = true;
    // Being alive is recorded twice, in the game-state entry and in the ServerPlayer's state, and
    // the two must agree.
    sp.state.is_alive = false;
  } else if (stash && match_record().phase == RoundState::Warmup && sp.state.team != Team::Spectator) {
    // Leaving dropped his guns (or he was dead already); coming back alive in the warm-up is a
    // warm-up spawn, which carries the default loadout. His money stays the stash's.
    match::MatchFlow::give_default_loadout(sp.inventory);
  }
  players.insert_or_assign(id, std::move(sp));

  Client c;
  c.client_id = job.client_id;
  c.mac = job.mac;
  c.session_key = fmt::format("{:016x}", std::hash<std::string>{}(job.client_id) ^ (++next_session_key * 0x9E3779B97F4A7C15ull));
  c.last_heard = c.connected_at = now;
  c.addr = job.addr;
  c.ranks = r.ranks;
  // Kept on the client because the casual balance above weighs it when later players join.
  c.rating = r.rating;
  c.career = r.career;
  c.player_id = id;
  c.is_bot = job.is_bot;
  clients.insert_or_assign(id, std::move(c));
  np.ranks = r.ranks;
  VLOG_INFO("server::clients", "Player {} ({}) connected to team {} from {}", job.name, id.value, game::team_name(team),
                        job.addr.to_string());
  if (job.is_bot) VLOG_INFO("server::clients", "Player {} ({}) is a bot of this host", job.name, id.value);
  send_handshake(id, team, spawn, r, job.addr);
  // Reported for new seats only: a reconnect to a held seat returns from finish_admission earlier
  // and so opens no second session. The session is closed in remove_client.
  stats.event(stats::Request::PlayerSeen{job.client_id, game_state.get_player(id)->name, job.mac, job.is_bot});
  // The store knows a map by its folder, as the match and a map change name it.
  stats.event(stats::Request::SessionOpened{job.client_id, match::map_display_name(config.map)});
  // Comes last, when all his records stand. The recorder takes in a latecomer only while it has a
  // match open.
  if (match) {
    if (match->recorder.match_open) match->recorder.stats_seed_accum(id);
    roster_changed();
  }
}

// These tables must be cleared together. Once clients, players and the game state no longer hold
// the id, allocate_player_id may give it out again, and a leftover cooldown or respawn timer would
// fall on the newcomer.
void ServerCore::remove_player_records(PlayerId id) {
  clients.erase(id);
  game_state.remove_player(id);
  players.erase(id);
  rate_tokens.erase(id);
  team_change_cooldown.erase(id);
  warmup_respawn_timers.erase(id);
  // Keyed by a pair of players, so an entry goes when he stands on either side of it.
  std::erase_if(collision_cooldowns, [&](const auto& entry) { return entry.first.first == id || entry.first.second == id; });
  // The body goes with the player: a body without one would still stop bullets and movement
  // until the next player pass, and the match logic would meet it first.
  if (characters) characters->remove_player(scene.graph, id);
  std::erase(stale_characters, id);
}

// Keeps one stash for each identity and bounds their number, dropping the oldest.
void ServerCore::stash_player(const std::string& identity, StashedPlayer stash) {
  // The counter rises on a replacement too, so an identity that leaves again counts as the newest.
  stash.stashed_order = ++stashes_made;
  stashed_players.insert_or_assign(identity, std::move(stash));
  if (stashed_players.size() <= kMaxStashedPlayers) return;
  // One removal is enough, since a call adds at most one entry. Among orders 4, 7 and 9 the entry
  // with 4 goes.
  stashed_players.erase(std::ranges::min_element(
      stashed_players, {}, [](const auto& entry) { return entry.second.stashed_order; }));
}

// The record of reliable messages seen is dropped even when no client is found at the address.
void ServerCore::process_player_disconnection_and_cleanup(const SocketAddress& addr) {
  reliable_seen.erase(addr);
  if (const auto found = get_player_id_by_addr(addr)) remove_client(*found, proto::LeaveReason::Disconnected);
}

// The order matters: the death, then the stash, then the removal of the records, and only then the
// notices that he has left. An id without a client is ignored.
void ServerCore::remove_client(PlayerId id, proto::LeaveReason reason) {
  const auto found = clients.find(id);
  if (found == clients.end()) return;
  // Copied, not referenced, because remove_player_records erases the Client before the address is
  // used for the last time.
  const SocketAddress addr = found->second.addr;
  const std::string identity = found->second.client_id;
  if (const auto* np = game_state.get_player(id)) {
    if (reason == proto::LeaveReason::TimedOut)
      VLOG_INFO("server::tick", "Player {} ({}) timed out", np->name, id.value);
    else
      VLOG_INFO("server::clients", "Player {} ({}) disconnected", np->name, id.value);
  }
  // The death and drops first, while the player's records still stand.
  if (match) {
    // A running match settles the leaver's death itself. Without one, he is killed here, and only
    // if he is alive in the buy phase or in play.
    match->before_player_leaves(id);
  } else if (const auto* np = game_state.get_player(id);
             np != nullptr && np->is_alive && (match_record().phase == RoundState::BuyPhase || match_record().phase == RoundState::Playing)) {
    kill_player(id, std::nullopt, proto::KillType{proto::KillType::Disconnect{}});
  }
  // A returning player (the same identity) gets his money, score and weapons back.
  if (const auto* np = game_state.get_player(id)) {
    StashedPlayer s;
    auto sp = players.find(id);
    // Read after the death above, so the stash holds what he had left once his drops were made. An
    // observer has no ServerPlayer and gets the starting inventory.
    s.inventory = sp != players.end() ? sp->second.inventory : ServerPlayer::starting_inventory();
    copy_match_tallies(*np, s);
    s.team = np->team;
    stash_player(identity, std::move(s));
  }
  stats.event(stats::Request::SessionClosed{identity, false});
  remove_player_records(id);
  reliable_seen.erase(addr);
  // Sent after the records are gone, so the broadcast and after_player_left both work on a roster
  // without him.
  broadcast_message_with_reliability(proto::ServerMessage::PlayerLeft{id, reason});
  if (match) match->after_player_left(id);
}

// Returns false, with nothing changed, for a move to Spectator, an unknown player or the team he
// is already on.
bool ServerCore::apply_team_change(PlayerId id, Team team) {
  auto* np = game_state.get_player_mut(id);
  if (team == Team::Spectator || np == nullptr || np->team == team) return false;
  VLOG_INFO_ABOUT(player_lines, id.value, clock(), "server::clients", "Player {} ({}) switched team {} -> {}",
                  np->name, id.value, game::team_name(np->team), game::team_name(team));
  // The team is written to both records before the kill and the respawn, so both already run under
  // the new team.
  np->team = team;
  auto sp = players.find(id);
  if (sp != players.end()) sp->second.state.team = team;
  if (np->is_alive) kill_player(id, std::nullopt, proto::KillType{proto::KillType::TeamSwitch{}});
  // Only in these three phases is he brought back at once; in any other he stays dead after the
  // switch.
  if (match_record().phase == RoundState::Warmup || match_record().phase == RoundState::RoundEnd || match_record().phase == RoundState::MatchEnd) {
    respawn_player(id);
    if (match) {
      // Grenades being cooked and assist credit belong to the life just ended and must not carry
      // over into the new one.
      match->ordnance.active_cooks.erase(id);
      match->combat.clear_assist_state_for(id);
    }
  }
  roster_changed();
  return true;
}

}  // namespace varlen::server
