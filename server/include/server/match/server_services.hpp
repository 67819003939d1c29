#pragma once

// Everything the match logic asks of the server core, and nothing more. The match components
// (round flow, economy, bomb, combat, ordnance, ground weapons, votes, moderation, the admin
// console, the statistics recorder) hold no pointer to the `GameServer`: every call gets this
// interface, which the core implements on its own tables and the tests on a small fake.
//
// All of it runs on the server thread. Pointers handed out (`game_state`, `server_player`) stay
// valid until the next call that adds or removes a player or replaces the world.
//
// Services beyond the list the core was first given are marked "added:"; the core implements them.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/game_mode.hpp"
#include "game/game_state.hpp"
#include "game/player.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/server_message.hpp"
#include "game/protocol/socket_address.hpp"
#include "game/team.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::stats {
class StatsHandle;
}

namespace varlen::game {
struct GlassRegistry;
}

namespace varlen::game::log {
class LogGate;
}

namespace varlen::server::match {

using game::f32;
using game::f64;
using game::i32;
using game::i64;
using game::PlayerId;
using game::Team;
using game::u16;
using game::u32;
using game::u64;
using game::u8;
using game::usize;

// The parts of one `ServerPlayer` that the match logic reads and writes. Empty (all null) when
// the player has no server record.
struct ServerPlayerRef {
  game::PlayerState* state = nullptr;
  game::WeaponInventory* inventory = nullptr;
  u32* money = nullptr;  // the mirror of `NetworkPlayer::money`
  u64* hit_react_end_tick = nullptr;
  u64* reload_end_tick = nullptr;  // 0: no reload running
  u8* reload_weapon = nullptr;     // the kind being reloaded (a WeaponType index)
  u64* throw_end_tick = nullptr;

  explicit operator bool() const { return state != nullptr; }
};

// One connected client as the match logic sees it (a copy).
struct ClientInfo {
  PlayerId player;
  std::string client_id;  // the persistent identity; never show it unhashed
  std::string mac;        // possibly empty
  game::protocol::SocketAddress address;
  f32 rating = 1.0f;  // in the server's mode, read from the store at connection
  std::chrono::steady_clock::time_point joined_at{};
  bool playing = false;  // confirmed the loaded map
  game::protocol::PlayerRanks ranks;
  game::protocol::CareerCard career;
  bool is_bot = false;  // one of the host's own bot processes
};

// A rigid body the core keeps in the server scene for the match logic (a thrown grenade, the
// bomb, a weapon on the ground). 0 is never a body.
using BodyId = u64;

struct BodyPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
};

struct DroppedWeaponBodySpec {
  game::WeaponType type = game::WeaponType::Knife;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec3 angular_velocity{0.0f};
};

class ServerServices {
 public:
  virtual ~ServerServices() = default;

  // ---- Sending ----
  // `broadcast_message_with_reliability`: to every client, resent blindly; a `PlayerDied` first
  // writes the victim's `last_killer_id` and `last_kill_type`.
  virtual void broadcast_reliable(game::protocol::ServerMessage message) = 0;
  // `send_message_to_player_with_reliability`.
  virtual void send_reliable(PlayerId player, game::protocol::ServerMessage message) = 0;
  // `broadcast_message_to_all_clients`: one unreliable send to every client.
  virtual void broadcast_unreliable(const game::protocol::ServerMessage& message) = 0;
  // added: `NetworkSocket::send_to` the player's client address, once, outside the resends;
  // nothing when the player has no client.
  virtual void send_direct(PlayerId player, const game::protocol::ServerMessage& message) = 0;
  // Casual: to every client; Comp: to the player's team; nothing without a record.
  virtual void broadcast_money_update(PlayerId player, u32 money, i32 change,
                                      game::protocol::MoneyReason reason) = 0;
  // The player's `ServerPlayer` inventory to all, reliably; nothing without a server record.
  // The refundable slots of the message are the economy's (`Economy::refundable_slots`).
  virtual void broadcast_inventory_update(PlayerId player) = 0;
  virtual void send_server_chat_to_all(std::string_view text) = 0;
  virtual void send_server_chat_to_player(PlayerId player, std::string_view text) = 0;
  // `BanAnnounce` to all; the core decides the second flag and schedules the match void through
  // `MatchFlow::schedule_match_void`.
  virtual void announce_ban(std::string_view name, game::protocol::BanAnnounceReason reason, bool flag) = 0;

  // ---- Core operations ----
  virtual game::SpawnPoint pick_spawn(Team team) = 0;
  // Connected clients whose player is on Red or Blue.
  virtual usize participating_client_count() const = 0;
  // Moves the player (kills a living one with `TeamSwitch` through `Combat`, respawns in the
  // pauses, runs `on_roster_changed` and the kick-vote re-evaluation); false for Spectator or
  // the current team.
  virtual bool apply_team_change(PlayerId player, Team team) = 0;
  virtual std::optional<PlayerId> get_player_id_by_addr(const game::protocol::SocketAddress& address) const = 0;
  // added: `process_player_disconnection_and_cleanup` for the player's client (the whole leave
  // path, `PlayerLeft` to the others included); nothing when it has no client.
  virtual void disconnect_player(PlayerId player) = 0;

  // ---- Tables ----
  virtual game::GameState& game_state() = 0;
  virtual ServerPlayerRef server_player(PlayerId player) = 0;
  // The client table in its own order.
  virtual std::vector<ClientInfo> clients() const = 0;
  virtual std::optional<ClientInfo> client(PlayerId player) const = 0;
  // added: the team-change cooldowns (seconds left), which the core lowers every tick.
  virtual std::optional<f32> team_change_cooldown(PlayerId player) const = 0;
  virtual void set_team_change_cooldown(PlayerId player, f32 seconds) = 0;
  virtual void clear_team_change_cooldowns() = 0;
  // Forgets what the core keeps for reconnecting identities: a finished match owes them nothing.
  virtual void clear_stashed_players() = 0;

  // ---- Time, mode, store ----
  virtual u64 current_tick() const = 0;
  virtual game::GameMode mode() const = 0;
  // added: the monotonic clock of abandonment times, and seconds since 1970 (store times, seeds).
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual std::chrono::nanoseconds wall_clock_since_epoch() const = 0;
  virtual stats::StatsHandle& stats() = 0;
  // added: the gate of the lines a player's messages cause (once a second per player and line,
  // against `now`), shared with the core's own.
  virtual game::log::LogGate& player_lines() = 0;

  // ---- World (the server scene) ----
  // added: the nearest hit of a ray (unit direction) within `max_distance`.
  virtual std::optional<f32> raycast(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const = 0;
  // added: whether the feet stand on the map's zone collider `zone` (the bomb zones); false for
  // an index the map lacks.
  virtual bool position_on_zone(glm::vec3 feet, u32 zone) const = 0;
  // added: `compute_molotov_fire_tiles` on the scene.
  virtual std::vector<glm::vec3> molotov_fire_tiles(glm::vec3 impact) const = 0;
  // added: bodies. A grenade or bomb body (`spawn_grenade_body`); a weapon lying on the ground
  // (a cuboid of the weapon's model extents).
  virtual BodyId spawn_grenade_body(game::WeaponType type, glm::vec3 position, glm::vec3 velocity) = 0;
  virtual BodyId spawn_dropped_weapon_body(const DroppedWeaponBodySpec& spec) = 0;
  virtual std::optional<BodyPose> body_pose(BodyId body) const = 0;
  // Adds to the body's linear velocity and wakes it.
  virtual void push_body(BodyId body, glm::vec3 delta_velocity) = 0;
  virtual void remove_body(BodyId body) = 0;
  // added: the glass panes of the loaded map; `rebuild_pane_collider` for one pane.
  virtual game::GlassRegistry& glass() = 0;
  virtual void rebuild_pane_collider(u16 pane) = 0;
  // added: the collider of a pane goes (a pane broken by a blast).
  virtual void remove_pane_collider(u16 pane) = 0;

  // ---- Map ----
  virtual std::string current_map_path() const = 0;
  // added: the folder that holds "data/maps" (the map catalogue).
  virtual std::string data_root() const = 0;
  // added: loads `path` into a fresh scene and checks it (scene, handles, game state, glass, map
  // file fingerprint); only when all of it succeeded replaces the old world, rebuilds the spawn
  // pools and the character manager, resets every `ServerPlayer` state and input queue and moves
  // the old player records unchanged into the new game state. On an error nothing changed.
  virtual std::expected<void, std::string> replace_world(const std::string& path) = 0;
  // added: every client, in table order, gets a fresh spawn of its team, `ConnectAccepted` and
  // `MapInfo` directly, and goes back to joining until it confirms the map.
  virtual void rejoin_all_clients() = 0;
};

// Client ids and MAC texts in log and console lines: a short stable hash ("c:1a2b3c4d"), never
// the text itself, which is enough to take over a player's slot.
std::string short_hash(std::string_view secret);

}  // namespace varlen::server::match
