#pragma once

// The server record and every operation on it. Owned by the server thread alone; no field is
// locked. Other threads reach it only through the admission worker's result queue.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "address_buckets.hpp"
#include "admission_worker.hpp"
#include "core_services.hpp"
#include "game/character/character_manager.hpp"
#include "game/game_state.hpp"
#include "game/glass.hpp"
#include "game/log_gate.hpp"
#include "game/net_sim.hpp"
#include "game/player.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "game/scene_loader.hpp"
#include "game/weapon/inventory.hpp"
#include "server/clock.hpp"
#include "server/lag_compensation.hpp"
#include "server/match/admin_command.hpp"
#include "server/match/match.hpp"
#include "server/server_config.hpp"
#include "stats/stats_handle.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {
class ResourceManager;
}

namespace varlen::server {

using game::log::GateKey;
using game::log::held_back_note;
using game::log::LogGate;

namespace proto = game::protocol;
using game::PlayerId;
using game::Team;
using proto::RoundState;
using proto::SocketAddress;

// Frames a client may have queued; more are dropped at intake (the oldest first).
// Reliable envelopes: sent at once, then repeated blindly every 0.1 s seven more times; the
// numbers of the last 256 received from each client are remembered.
inline constexpr f32 kReliableInterval = 0.1f;
inline constexpr u8 kReliableRepeats = 7;
inline constexpr usize kReliableMemory = 256;
inline constexpr usize kMaxPendingInputs = 64;
// Datagrams read in one main-loop pass: a flood cannot hold the tick back; the rest waits.
inline constexpr usize kMaxDatagramsPerPass = 4096;
// Frames simulated per player per tick at most.
inline constexpr usize kMaxFramesPerTick = 32;
inline constexpr usize kInputTickSlots = 1024;
inline constexpr f32 kRateBucketCapacity = 400.0f;
inline constexpr f32 kRateRefillPerSecond = 800.0f;
inline constexpr std::chrono::seconds kJoiningTimeout{45};
inline constexpr std::chrono::seconds kPlayingTimeout{5};
inline constexpr std::chrono::seconds kTakeoverSilence{2};
inline constexpr usize kMaxVoicePayload = 400;
// A throw's animation, about 354 ms.
inline constexpr u64 kThrowTicks = 68;
// Stashes kept for players who left; past this the one left longest ago is given up, so that
// identities made up by the thousand cannot grow the server's memory.
inline constexpr usize kMaxStashedPlayers = 1024;
// What a MAC text of a Connect is kept to: a real one has 17 characters.
inline constexpr usize kMaxMacText = 64;
// A joining client repeats its ready every half second until the baseline comes; a baseline
// again sooner than this is a repeat nobody asked for, and it costs a whole encoded state.
inline constexpr MonoClock::duration kBaselineRepeatSpacing = std::chrono::milliseconds(250);
// Places of the gate of lines about senders by address: a flood picks as many addresses as it
// likes, so a crowd of them writes at most this many lines a second and one line counting the rest.
inline constexpr usize kSenderLinePlaces = 4;
// Grenades and dropped weapons below this height have fallen off the map.
inline constexpr f32 kKillHeight = -50.0f;

enum class ClientStage : u8 { AwaitingReady = 0, BaselineSent = 1, Playing = 2 };

struct Client {
  std::string client_id;  // the identity; never sent to other players
  std::string mac;
  std::string session_key;  // opaque, what other players see in place of the identity
  MonoClock::time_point last_heard;
  MonoClock::time_point connected_at;
  SocketAddress addr;
  proto::PlayerRanks ranks;
  PlayerId player_id;
  f32 rating = 1.0f;
  proto::CareerCard career;
  ClientStage stage = ClientStage::AwaitingReady;
  std::optional<MonoClock::time_point> baseline_sent_at;
  bool is_bot = false;  // one of the host's own bot processes (see ServerConfig::bot_client_ids)
};

struct ServerPlayer {
  game::PlayerState state;
  std::vector<proto::InputFrame> pending_inputs;  // ascending client tick
  game::WeaponInventory inventory;
  std::deque<PoseSample> pose_history;
  // The pose of the sample the full history dropped last, for the next capture to fill again.
  game::CapturedPose spare_pose;
  std::optional<proto::SpectatorView> spectator_view;
  std::vector<u64> seen_client_ticks = std::vector<u64>(kInputTickSlots, ~u64(0));
  u64 newest_client_tick = 0;
  u64 acked_client_tick = 0;
  u64 reload_end_tick = 0;
  u64 throw_end_tick = 0;
  u64 knife_attack_end_tick = 0;
  u64 hit_react_end_tick = 0;
  u8 reload_weapon = 0;
  u32 ticks_observed = 0;
  u32 starved_ticks = 0;
  u32 frames_consumed = 0;
  u32 queue_max = 0;
  u32 next_throw_id = 0;

  // The starting inventory: knife, a chambered pistol (12 + 48), 800 money, pistol drawn.
  static game::WeaponInventory starting_inventory();
};

struct StashedPlayer {
  game::WeaponInventory inventory;
  u32 money = 0;
  u32 team_flashes = 0;
  u32 enemies_flashed = 0;
  f32 score = 0.0f;
  Team team = Team::Spectator;
  u8 kills = 0, deaths = 0, assists = 0, flash_assists = 0;
  u64 stashed_order = 0;  // when it was stashed, in stashes made
};

// The match tallies a leaving player keeps and gets back when he returns.
template <class From, class To>
void copy_match_tallies(const From& from, To& to) {
  to.money = from.money;
  to.kills = from.kills;
  to.deaths = from.deaths;
  to.assists = from.assists;
  to.flash_assists = from.flash_assists;
  to.team_flashes = from.team_flashes;
  to.enemies_flashed = from.enemies_flashed;
  to.score = from.score;
}

struct ResendTarget {
  enum class Kind : u8 { All, AllExcept, Player, Team };
  Kind kind = Kind::All;
  PlayerId player;
  Team team = Team::Spectator;
  friend bool operator==(const ResendTarget&, const ResendTarget&) = default;
};

struct ResendEntry {
  std::vector<u8> datagram;  // the framed envelope, sent unchanged each time
  f32 timer = kReliableInterval;
  u8 sends_left = kReliableRepeats;
  ResendTarget target;
  // For a message that states the whole of one player's something (see superseded_by).
  std::optional<u64> subject;
};

// The subject of a message that states the whole of one thing of one player (his inventory, his
// money, his ready flag, his consent): a newer one to the same target retires the older one's repeats, which
// could tell nothing the newer does not, and a late repeat would put the older state back. A
// player buying and refunding as fast as he may would otherwise keep eight copies of each queued.
std::optional<u64> superseded_by(const proto::ServerMessage& message);

// The shooter as the frame that carried a shot left it. A tick may play several of its frames
// before the shot is resolved; the client drew the shot from this state, so the server's rays
// start there too, not where the later frames took the shooter.
struct ShooterAtShot {
  glm::vec3 eye{0.0f};
  f32 horizontal_speed = 0.0f;
  bool dual_wielding = false;
};

struct QueuedShot {
  proto::ShotRequest shot;
  PlayerId shooter;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  // Absent: the shooter's current state is read.
  std::optional<ShooterAtShot> at_shot;
};

// The eye a shot leaves from: the feet raised by 1.8 m less the duck, less 0.1 m.
glm::vec3 shooter_eye(const game::PlayerState& state);
ShooterAtShot shooter_at_shot(const ServerPlayer& player);

// A grenade a bullet can hit: one in flight or one lying on the ground.
struct UtilityKey {
  enum class Source : u8 { Grenade, Dropped };
  Source source = Source::Grenade;
  u32 id = 0;
  friend auto operator<=>(const UtilityKey&, const UtilityKey&) = default;
};

struct ShotUtility {
  UtilityKey key;
  glm::vec3 position{0.0f};
  game::WeaponType type = game::WeaponType::HE;
};

// What the main loop keeps between passes.
struct LoopState {
  MonoClock::time_point tick_clock;
  MonoClock::time_point window_start;
  u32 ticks_in_window = 0;
  std::chrono::nanoseconds worst_tick{0};
  u32 resyncs = 0;
  bool started = false;
};

// The map as clients are told it: relative to the data folder, never a host path.
std::string map_display_name(const ServerConfig& config);
// The map as a client names it under its working directory: "data/" and the path inside the data
// folder; the configured path as it is when the map lies outside (the client refuses it).
std::string map_client_path(const ServerConfig& config);

class ServerCore {
 public:
  ServerCore(ServerConfig config, ClockFn clock, proto::NetworkSocket socket, stats::StatsHandle stats);
  ~ServerCore();

  // ---- Start-up (lib.cpp)
  std::expected<void, std::string> load_map();
  void log_match_settings();

  // ---- Main loop (lib.cpp)
  void run_iteration();
  // Runs the admin commands queued so far, in arrival order; later ones wait for the next pass.
  void run_admin_commands();
  void load_moderation_word_list();
  void receive_datagrams();
  void handle_datagram(std::span<const u8> bytes, const SocketAddress& from);
  void run_due_ticks();
  void report_diagnostics(MonoClock::time_point now);
  // Asked to stop between passes: the open match is recorded void and every player's leave is
  // recorded; the store writes both before its handle lets go.
  void stop_in_order();

  // ---- Dispatch (dispatch.cpp)
  void dispatch_client_message_to_handler(proto::ClientMessage& message, const SocketAddress& from);
  void handle_input_frames(proto::ClientMessage::InputFrames& frames, PlayerId sender);
  void handle_set_cvar(const proto::ClientMessage::SetCvar& message, PlayerId sender, const SocketAddress& from);
  void handle_ping(const proto::ClientMessage::Ping& ping, const SocketAddress& from);
  void handle_start_reload(const proto::ClientMessage::StartReload& message, PlayerId sender);
  void handle_voice(proto::ClientMessage::VoiceFrame& voice, PlayerId sender);
  void handle_client_ready(const proto::ClientMessage::ClientReady& ready, const SocketAddress& from);
  void handle_throw_grenade(const proto::ClientMessage::ThrowGrenade& message, PlayerId sender);
  void refill_rate_tokens(MonoClock::time_point now);
  bool on_red_or_blue(PlayerId id) const;
  proto::MatchState match_state() const;

  // ---- Connections (clients.cpp)
  void handle_connect(proto::ClientMessage::Connect connect, const SocketAddress& from);
  void finish_admission(AdmissionResult result);
  void create_joining_player(const AdmissionResult& result, std::optional<StashedPlayer> stash, u32 red,
                             u32 blue);
  void send_observer_accept(PlayerId id, const SocketAddress& addr);
  // Refuses the Connect, with the server-full answer, when the roster holds all a snapshot may.
  bool roster_full(const std::string& name, const SocketAddress& from);
  void send_handshake(PlayerId id, Team team, const game::SpawnPoint& spawn, const AdmissionResult& result,
                      const SocketAddress& addr);
  proto::ServerMessage::MapInfo map_info() const;
  std::optional<PlayerId> get_player_id_by_addr(const SocketAddress& addr) const;
  Client* client_by_identity(std::string_view identity);
  u32 participating_client_count() const;
  void process_player_disconnection_and_cleanup(const SocketAddress& addr);
  // The one way out for a client, whether he timed out, said goodbye or was kicked: his death
  // and drops, the stash for his return, the statistics, every record keyed by him (his body
  // too) and the match logic's share; then the others are told.
  void remove_client(PlayerId id, proto::LeaveReason reason);
  void remove_player_records(PlayerId id);
  // Keeps the stash of a leaving identity, replacing its older one, within kMaxStashedPlayers.
  void stash_player(const std::string& identity, StashedPlayer stash);
  bool apply_team_change(PlayerId id, Team team);
  PlayerId allocate_player_id();
  game::SpawnPoint pick_spawn(Team team) const;

  // ---- Delivery (delivery.cpp)
  void send_bytes(std::span<const u8> bytes, const SocketAddress& to) const;
  void send_direct(const proto::ServerMessage& message, const SocketAddress& to) const;
  void broadcast_message_to_all_clients(const proto::ServerMessage& message) const;
  void broadcast_message_to_all_except_player(PlayerId player, const proto::ServerMessage& message) const;
  void send_message_to_player(PlayerId player, const proto::ServerMessage& message) const;
  void send_message_to_team(Team team, const proto::ServerMessage& message) const;
  void send_to_target(std::span<const u8> datagram, const ResendTarget& target) const;
  void send_reliable(proto::ServerMessage message, ResendTarget target);
  void broadcast_message_with_reliability(proto::ServerMessage message);
  void broadcast_message_with_reliability_except_player(PlayerId player, proto::ServerMessage message);
  void send_message_to_player_with_reliability(PlayerId player, proto::ServerMessage message);
  void send_server_chat_to_all(std::string text);
  void send_server_chat_to_player(PlayerId player, std::string text);
  void broadcast_inventory_update(PlayerId player);
  void broadcast_money_update(PlayerId player, u32 money, game::i32 change, proto::MoneyReason reason);
  void run_resends();

  // ---- Tick (tick.cpp)
  void execute_game_server_tick();
  void resend_handshakes(MonoClock::time_point now);
  void drop_timed_out_clients(MonoClock::time_point now);
  void tick_countdowns();
  void warmup_respawns();
  void send_snapshots();
  void respawn_player(PlayerId id);

  // ---- Player simulation (physics.cpp)
  void execute_physics_simulation_for_all_players();
  void simulate_player(PlayerId id, ServerPlayer& player, std::vector<QueuedShot>& shots);
  void write_replicated_record(PlayerId id, const ServerPlayer& player, game::i8 intent_x, game::i8 intent_z);
  void kill_player(PlayerId victim, std::optional<PlayerId> killer, proto::KillType kind);

  // ---- Characters (characters.cpp): the players' bodies that shots are traced against
  void update_character(PlayerId id, const ServerPlayer& player);
  void remove_dead_characters();
  // The bones of the player's body as they stand now; none without a body.
  game::CapturedPose capture_character_pose(PlayerId id, game::CapturedPose spare = nullptr);
  // Puts the body at a placement and pose and recomputes its transforms at once, so that a ray
  // cast right after sees it there. Nothing without a body.
  void place_character(PlayerId id, glm::vec3 position, const game::CapturedPose& pose, f32 body_yaw, f32 pitch);
  // The same placement and pose, its transforms left to the next refresh (a body put back after
  // a rewound shot); the body, or null without one.
  game::CharacterInstance* pose_character(PlayerId id, glm::vec3 position, const game::CapturedPose& pose,
                                          f32 body_yaw, f32 pitch);
  // Right before the scene update that finish_character_poses follows: the update leaves the
  // bodies' transforms to finish_character_poses and to the hit tests.
  void defer_character_transforms();
  // After the scene update: the spines turned toward the aim, the heads toward the look, and the
  // newest pose sample holding that pose. Only the transforms those turns read are recomputed:
  // the rest of every body waits for refresh_character_transforms.
  void finish_character_poses();
  // Every body's transforms as its bones and placement stand now, for the hit tests; nothing for
  // a body whose pose and placement did not change since its last refresh.
  void refresh_character_transforms();
  // The same for the bodies, other than `excluded`, that rays from `origin` along `directions`
  // can reach (the hitbox casts' broad phase, from each body's current placement); the others
  // get only their root's transform, all those casts read of them.
  void refresh_character_transforms_along(std::span<const PlayerId> excluded, glm::vec3 origin,
                                          std::span<const glm::vec3> directions);
  f32 character_body_yaw(PlayerId id, f32 fallback) const;

  // ---- Shots (combat.cpp)
  void resolve_shots(const std::vector<QueuedShot>& shots);
  void resolve_shot(const QueuedShot& shot);
  // Whether this shot writes the bone trace (at most one shot a second, with Info on), and how
  // many shots' traces were held back since the last.
  std::optional<u32> hitbox_trace_due();
  // The world position of the first hit bone of the other bodies, as the shot sees it: one line.
  void trace_hitbox_bones(PlayerId shooter, u32 held);
  std::vector<ShotUtility> shootable_utilities() const;
  // Grenades shot hard enough go off, credited to the shooter.
  void detonate_shot_utilities(PlayerId shooter, const std::vector<ShotUtility>& list);
  void apply_player_damage(PlayerId attacker, PlayerId victim, proto::Hitbox hitbox, proto::KillType kind,
                           glm::vec3 direction, f32 damage, f32 impulse, bool wallbang = false);

  // ---- Player collisions (collisions.cpp)
  void apply_player_collisions();

  // ---- World (world.cpp)
  game::NodeHandle spawn_dropped_weapon_body(game::WeaponType type, glm::vec3 position, glm::quat rotation,
                                             glm::vec3 velocity, glm::vec3 angular_velocity);
  std::expected<void, std::string> replace_world(const std::string& path);
  void rejoin_all_clients();

  // ---- Match logic (the round flow and every rule of subsystem 15 live there)
  // The match owns the record; the core reads it here rather than keeping a copy.
  const match::MatchRecord& match_record() const;
  void roster_changed();

  // ---- Ordnance (ordnance.cpp): the match logic's grenades in flight
  void tick_grenades();
  std::vector<proto::NetworkGrenade> collect_in_flight_grenades() const;

  // ---- State (Part of the record; field order is release order)
  ServerConfig config;
  ClockFn clock;
  proto::NetworkSocket socket;
  stats::StatsHandle stats;
  std::unique_ptr<torvu::ResourceManager> resource_manager;
  torvu::Scene scene = torvu::Scene::make_new();
  game::LoadedMapHandles map_handles;
  std::optional<game::CharacterManager> characters;  // bodies live in `scene`
  // The bodies whose transforms lag behind their bones or placement (see finish_character_poses).
  std::vector<PlayerId> stale_characters;
  game::GlassRegistry glass;
  game::GameState game_state;
  std::map<PlayerId, Client> clients;
  std::map<PlayerId, ServerPlayer> players;
  std::string map_name;  // relative to the data folder: what the browser and the stats are told
  std::string map_client_path;  // with its "data/" prefix: the file a joining client loads and hashes
  std::map<std::string, StashedPlayer> stashed_players;
  u64 stashes_made = 0;
  std::deque<ResendEntry> resend_queue;
  std::unordered_map<SocketAddress, std::deque<u32>> reliable_seen;  // admitted clients only
  std::map<PlayerId, f32> warmup_respawn_timers;
  std::map<PlayerId, f32> rate_tokens;
  std::map<PlayerId, f32> team_change_cooldown;
  std::map<std::pair<PlayerId, PlayerId>, u32> collision_cooldowns;  // (smaller id, larger id)
  std::optional<game::NetSim> net_sim;
  std::optional<std::pair<std::vector<proto::PosFrameEntry>, u64>> prev_pos_frames;
  // The snapshot and its encodings, kept from tick to tick for their capacity (send_snapshots).
  proto::ServerMessage snapshot_message{proto::ServerMessage::GameState{}};
  std::vector<u8> snapshot_encoded;
  std::vector<u8> snapshot_datagram;
  // The last datagram's message, decoded into for the room of its frames (handle_datagram); a
  // datagram handled while another is gets a message of its own.
  proto::ClientMessage received_message;
  bool handling_datagram = false;
  // The addresses of one send to many, kept for their capacity (send_to_target).
  mutable std::vector<SocketAddress> send_addresses;
  std::unique_ptr<AdmissionWorker> admissions;
  std::shared_ptr<match::AdminChannel> admin_commands;  // from the stdin reader, when enabled
  bool weapon_extents_loaded = false;
  AddressBuckets connect_buckets{4.0f, 2.0f};  // Connects per address: a burst of 4, 2 per second
  AddressBuckets pong_buckets{8.0f, 4.0f};     // Pongs to addresses of no client
  // Lines about a datagram's sender by its address, which a peer may pick at will.
  LogGate sender_lines{kSenderLinePlaces, "server::lib"};
  // Lines a player's messages cause, once a second per player and line.
  LogGate player_lines{LogGate::kDefaultKeys, "server::dispatch"};

  std::array<u8, 32> map_sha256{};
  u64 map_file_len = 0;
  std::string server_name;
  u32 team_size = 5;
  u64 next_player_id = 1;  // 64-bit: handed out ids wrap past the u32 range, skipping live ones
  u32 next_reliable_seq = 0;
  u64 next_session_key = 0;
  bool ranked = false;
  MonoClock::time_point last_handshake_resend;
  MonoClock::time_point last_token_refill;
  f32 match_state_timer = 0.0f;
  LoopState loop;

  // Last: they refer to everything above.
  std::unique_ptr<CoreServices> services;
  std::unique_ptr<match::Match> match;
};

}  // namespace varlen::server
