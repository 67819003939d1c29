/*
 * Lets match code run without a network, physics or a real clock. Queries answer from public
 * fields that a test fills in, and commands either edit those fields or add to lists the test
 * reads afterwards. A player is spread over three tables, state, players and client_table, joined
 * by PlayerId: add fills all three and disconnect_player clears all three. Nothing moves by
 * itself, so ticks, clocks, cooldowns and bodies keep their values until a test or the match
 * changes them.
 */
#pragma once

// A small stand-in for the server core: tables in memory, every send recorded, an open floor
// for ray casts (walls and zones placed by the test) and bodies that stay where they are put.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/glass.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/server_message.hpp"
#include "server/match/server_services.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server::match::testing {

namespace proto = game::protocol;

// The server's private side of a player; server_player hands out pointers to these fields. The
// money here is a second copy beside the one in the game state, and nothing in this class keeps
// the two equal after add.
struct FakeServerPlayer {
  game::PlayerState state;
  game::WeaponInventory inventory;
  u32 money = 0;
  u64 hit_react_end_tick = 0;
  u64 reload_end_tick = 0;
  u8 reload_weapon = 0;
  u64 throw_end_tick = 0;
};

// The recipient is set for ReliableOne and Direct and empty for the two kinds that go to all, so
// check the kind before dereferencing it.
struct Sent {
  enum class Kind { ReliableAll, ReliableOne, UnreliableAll, Direct } kind;
  std::optional<PlayerId> to;
  proto::ServerMessage message;
};

struct FakeBody {
  // Kept for tests to look at; no method here reads it back.
  game::WeaponType type = game::WeaponType::Knife;
  BodyPose pose;
};

class FakeServices : public ServerServices {
 public:
  game::GameState state;
  // A std::map keeps its elements in place, so pointers from server_player stay valid while other
  // players come and go. A container that moves its elements would break them.
  std::map<PlayerId, FakeServerPlayer> players;
  std::vector<ClientInfo> client_table;
  std::vector<Sent> sent;
  std::vector<std::pair<std::optional<PlayerId>, std::string>> chats;  // none: to all
  struct Money {
    PlayerId player;
    u32 money;
    i32 change;
    proto::MoneyReason reason;
    friend bool operator==(const Money&, const Money&) = default;
  };
  std::vector<Money> money_updates;
  std::vector<PlayerId> inventory_updates;
  struct Ban {
    std::string name;
    proto::BanAnnounceReason reason;
    bool flag;
  };
  std::vector<Ban> bans;
  std::vector<PlayerId> disconnected;
  // Stored as given and not counted down here. A player without an entry has no cooldown, which
  // differs from an entry of zero.
  std::map<PlayerId, f32> cooldowns;
  usize stash_clears = 0;
  // Starts above zero, so an end tick worked out from it can be told from the zero that the fields
  // of FakeServerPlayer begin with.
  u64 tick = 1000;
  // Separate from the mode in MatchSettings: setting one does not change the other.
  game::GameMode game_mode = game::GameMode::Casual;
  std::chrono::steady_clock::time_point clock{std::chrono::seconds(100)};
  game::log::LogGate lines;
  std::chrono::nanoseconds wall{std::chrono::seconds(1'700'000'000)};
  stats::StatsHandle store = stats::StatsHandle::offline();
  // Ray casts: the test's function, or an open world.
  std::function<std::optional<f32>(glm::vec3, glm::vec3, f32)> ray;
  // Zone tests: the test's function, or nowhere.
  std::function<bool(glm::vec3, u32)> zone;
  // Offsets from the point of impact, not world positions. The single zero offset by default means
  // one tile, right where the grenade lands.
  std::vector<glm::vec3> fire_tiles{glm::vec3(0.0f)};
  std::map<BodyId, FakeBody> bodies;
  BodyId next_body = 1;
  game::GlassRegistry glass_panes;
  std::vector<u16> rebuilt_panes;
  std::vector<u16> removed_panes;
  std::string map_path = "data/maps/alpha/map_baked.glb";
  std::string root = "/nonexistent-varlen-root";
  std::function<std::expected<void, std::string>(const std::string&)> world_loader;
  int rejoins = 0;
  std::vector<game::SpawnPoint> red_spawns{{glm::vec3(0.0f, 0.0f, 0.0f), 0.0f}};
  std::vector<game::SpawnPoint> blue_spawns{{glm::vec3(50.0f, 0.0f, 0.0f), 3.14f}};
  // What the core does beyond the table edits when a team changes (the death, respawn).
  std::function<void(PlayerId, Team)> on_team_change;

  // A connected player with a client record and a server record.
  void add(u32 id, Team team, std::string name = {}, bool alive = true) {
    PlayerId pid(id);
    if (name.empty()) name = "p" + std::to_string(id);
    state.add_player(pid, name, team, {glm::vec3(0.0f), 0.0f});
    // The record must exist before this lookup, whose result is used without a check.
    auto* p = state.get_player_mut(pid);
    p->is_alive = alive;
    p->health = alive ? 100.0f : 0.0f;
    FakeServerPlayer sp;
    sp.state.team = team;
    sp.state.is_alive = alive;
    // Copies the starting money the game state gave the player, so both balances begin equal.
    sp.money = p->money;
    players[pid] = sp;
    ClientInfo c;
    c.player = pid;
    c.client_id = "client-" + std::to_string(id);
    // Gives players different join times that follow their ids: with the clock at 100 s, player 3
    // joins at 103 s.
    c.joined_at = clock + std::chrono::seconds(id);
    c.playing = true;
    client_table.push_back(c);
  }
  // The id must belong to a player in the game state, since the pointer is dereferenced unchecked.
  // sp differs: for an unknown id, at() throws.
  proto::NetworkPlayer& rec(u32 id) { return *state.get_player_mut(PlayerId(id)); }
  FakeServerPlayer& sp(u32 id) { return players.at(PlayerId(id)); }

  // Every recorded message of type T, in order.
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    // Looks at the content and not at the kind of send, so a message sent separately to two
    // players is found twice.
    for (const auto& s : sent)
      if (const T* m = std::get_if<T>(&s.message.value)) out.push_back(*m);
    return out;
  }
  template <class T>
  usize count() const {
    return all<T>().size();
  }
  // Empties the message logs but keeps bans, disconnects, stash clears and pane lists, which go on
  // growing over the whole test.
  void clear_sent() {
    sent.clear();
    chats.clear();
    money_updates.clear();
    inventory_updates.clear();
  }

  // ---- ServerServices ----
  void broadcast_reliable(proto::ServerMessage m) override {
    // Copies killer and cause into the victim's record as the message passes through. It must come
    // before the move below, which may leave m without its content.
    if (auto* died = std::get_if<proto::ServerMessage::PlayerDied>(&m.value)) {
      if (auto* v = state.get_player_mut(died->victim_id)) {
        v->last_killer_id = died->killer_id;
        v->last_kill_type = died->kill_type;
      }
    }
    sent.push_back({Sent::Kind::ReliableAll, std::nullopt, std::move(m)});
  }
  void send_reliable(PlayerId p, proto::ServerMessage m) override {
    sent.push_back({Sent::Kind::ReliableOne, p, std::move(m)});
  }
  void broadcast_unreliable(const proto::ServerMessage& m) override {
    sent.push_back({Sent::Kind::UnreliableAll, std::nullopt, m});
  }
  void send_direct(PlayerId p, const proto::ServerMessage& m) override {
    sent.push_back({Sent::Kind::Direct, p, m});
  }
  void broadcast_money_update(PlayerId p, u32 money, i32 change, proto::MoneyReason reason) override {
    // Unknown players are dropped here, so a recorded update also shows that the player existed at
    // that moment.
    if (!state.get_player(p)) return;
    money_updates.push_back({p, money, change, reason});
  }
  void broadcast_inventory_update(PlayerId p) override {
    if (players.contains(p)) inventory_updates.push_back(p);
  }
  void send_server_chat_to_all(std::string_view text) override { chats.emplace_back(std::nullopt, text); }
  void send_server_chat_to_player(PlayerId p, std::string_view text) override { chats.emplace_back(p, text); }
  // Records the announcement and nothing more; the player stays connected until disconnect_player
  // is called.
  void announce_ban(std::string_view name, proto::BanAnnounceReason reason, bool flag) override {
    bans.push_back({std::string(name), reason, flag});
  }
  game::SpawnPoint pick_spawn(Team team) override {
    // Picks the first point each time, so spawns are predictable. Any team but Blue gets the red
    // list, spectators included, and the list used must not be empty.
    return team == Team::Blue ? blue_spawns.front() : red_spawns.front();
  }
  usize participating_client_count() const override {
    usize n = 0;
    for (const auto& c : client_table) {
      // Spectators, and clients without a record in the game state, do not count.
      auto t = state.get_player_team(c.player);
      if (t && (*t == Team::Red || *t == Team::Blue)) ++n;
    }
    return n;
  }
  bool apply_team_change(PlayerId p, Team team) override {
    auto* r = state.get_player_mut(p);
    // Refuses an unknown player, a move to the spectators and a move to the same team, before
    // anything has changed.
    if (!r || team == Team::Spectator || r->team == team) return false;
    r->team = team;
    if (players.contains(p)) players[p].state.team = team;
    // Runs after both records hold the new team, so a hook that respawns the player already sees
    // it.
    if (on_team_change) on_team_change(p, team);
    return true;
  }
  std::optional<PlayerId> get_player_id_by_addr(const proto::SocketAddress& a) const override {
    for (const auto& c : client_table)
      if (c.address == a) return c.player;
    return std::nullopt;
  }
  void disconnect_player(PlayerId p) override {
    // Logged before the lookups, so even a call for an id that is not connected shows up in the
    // list.
    disconnected.push_back(p);
    state.remove_player(p);
    // Pointers that server_player gave out for this player dangle from here on.
    players.erase(p);
    std::erase_if(client_table, [&](const ClientInfo& c) { return c.player == p; });
  }
  game::GameState& game_state() override { return state; }
  ServerPlayerRef server_player(PlayerId p) override {
    auto it = players.find(p);
    // An unknown player gets a default-constructed reference, not a new record, because find does
    // not insert.
    if (it == players.end()) return {};
    auto& s = it->second;
    // Filled by position, so the order must match the members of ServerPlayerRef. Three of the
    // pointers are to u64, and swapping those would still compile.
    return {&s.state, &s.inventory, &s.money, &s.hit_react_end_tick, &s.reload_end_tick, &s.reload_weapon,
            &s.throw_end_tick};
  }
  // Returns a copy, so a caller can disconnect players while looping over it.
  std::vector<ClientInfo> clients() const override { return client_table; }
  std::optional<ClientInfo> client(PlayerId p) const override {
    for (const auto& c : client_table)
      if (c.player == p) return c;
    return std::nullopt;
  }
  std::optional<f32> team_change_cooldown(PlayerId p) const override {
    auto it = cooldowns.find(p);
    if (it == cooldowns.end()) return std::nullopt;
    return it->second;
  }
  void set_team_change_cooldown(PlayerId p, f32 s) override { cooldowns[p] = s; }
  void clear_team_change_cooldowns() override { cooldowns.clear(); }
  void clear_stashed_players() override { ++stash_clears; }
  u64 current_tick() const override { return tick; }
  game::GameMode mode() const override { return game_mode; }
  std::chrono::steady_clock::time_point now() const override { return clock; }
  std::chrono::nanoseconds wall_clock_since_epoch() const override { return wall; }
  game::log::LogGate& player_lines() override { return lines; }
  stats::StatsHandle& stats() override { return store; }
  std::optional<f32> raycast(glm::vec3 o, glm::vec3 d, f32 max) const override {
    return ray ? ray(o, d, max) : std::nullopt;
  }
  bool position_on_zone(glm::vec3 feet, u32 z) const override { return zone ? zone(feet, z) : false; }
  std::vector<glm::vec3> molotov_fire_tiles(glm::vec3 impact) const override {
    std::vector<glm::vec3> out;
    for (auto t : fire_tiles) out.push_back(impact + t);
    return out;
  }
  BodyId spawn_grenade_body(game::WeaponType type, glm::vec3 pos, glm::vec3 vel) override {
    bodies[next_body] = {type, {pos, {1, 0, 0, 0}, vel}};
    // Hands out the id just used and then moves on: the first body is 1, the next 2. Ids are not
    // reused after remove_body, so an old id cannot point to a newer body.
    return next_body++;
  }
  BodyId spawn_dropped_weapon_body(const DroppedWeaponBodySpec& s) override {
    bodies[next_body] = {s.type, {s.position, s.rotation, s.velocity}};
    return next_body++;
  }
  std::optional<BodyPose> body_pose(BodyId b) const override {
    auto it = bodies.find(b);
    if (it == bodies.end()) return std::nullopt;
    return it->second.pose;
  }
  void push_body(BodyId b, glm::vec3 dv) override {
    // Changes the velocity but not the position, since no simulation step runs here. Unknown ids
    // are ignored; the check keeps operator[] from creating a body.
    if (bodies.contains(b)) bodies[b].pose.velocity += dv;
  }
  void remove_body(BodyId b) override { bodies.erase(b); }
  game::GlassRegistry& glass() override { return glass_panes; }
  // Notes the pane number and leaves the glass registry as it is.
  void rebuild_pane_collider(u16 pane) override { rebuilt_panes.push_back(pane); }
  void remove_pane_collider(u16 pane) override { removed_panes.push_back(pane); }
  std::string current_map_path() const override { return map_path; }
  std::string data_root() const override { return root; }
  std::expected<void, std::string> replace_world(const std::string& path) override {
    if (world_loader) {
      auto r = world_loader(path);
      // A failed load returns before the path below is set, so current_map_path still names the
      // old map. Without a loader any path is accepted.
      if (!r) return r;
    }
    map_path = path;
    return {};
  }
  void rejoin_all_clients() override { ++rejoins; }
};

}  // namespace varlen::server::match::testing
